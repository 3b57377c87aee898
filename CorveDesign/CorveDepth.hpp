#pragma once
// Controls drawn as small physical objects: a surface in one state (face, rim, label colour,
// inner and outer shadows, scale, offset, opacity), the per-state bundles, and the fixed
// tables of looks for the button kinds, the input well and the toggle knob.

#include "CorveDesign/CorveColors.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corve {

// One shadow in points; blur is drawn as a Gaussian blur of half that radius.
struct CorveShadow {
    double x = 0, y = 0; // y positive downwards
    double blur = 0;
    double spread = 0; // growth (positive) or shrinkage of the shape before blurring
    CorveRGBA color;
    bool inset = false; // inside the shape's edge
    friend bool operator==(const CorveShadow&, const CorveShadow&) = default;
};

struct CorveDepthLook {
    std::vector<CorveRGBA> fill;   // top to bottom
    std::optional<CorveRGBA> rim;  // 1-point border just inside the edge
    std::optional<CorveRGBA> text; // absent: the palette's text colour
    std::optional<CorveShadow> textShadow;
    std::vector<CorveShadow> shadows;
    double scale = 1;
    double offsetY = 0;
    double opacity = 1;
    friend bool operator==(const CorveDepthLook&, const CorveDepthLook&) = default;

    // No stop: clear; one: that colour; more: evenly spaced from the top centre to the bottom centre.
    ui::Style fillStyle() const;
};

enum class CorveControlState : std::uint8_t { rest, hover, pressed, focused, disabled };
inline constexpr std::array<CorveControlState, 5> allCorveControlStates{
    CorveControlState::rest, CorveControlState::hover, CorveControlState::pressed, CorveControlState::focused,
    CorveControlState::disabled};
std::string_view rawValue(CorveControlState state);
std::optional<CorveControlState> fromRawValue(std::string_view raw, std::type_identity<CorveControlState>);

struct CorveButtonLooks {
    CorveDepthLook rest, hover, pressed, focused, disabled;
    friend bool operator==(const CorveButtonLooks&, const CorveButtonLooks&) = default;
    const CorveDepthLook& look(CorveControlState state) const;
};

struct CorveWellLooks {
    CorveDepthLook rest, focused;
    friend bool operator==(const CorveWellLooks&, const CorveWellLooks&) = default;
};

// One elevation level: its corner radius, rim and shadows per scheme.
struct CorveElevationSpec {
    double radius = 0;
    std::optional<CorveColorPair> rim;
    CorveSchemed<std::vector<CorveShadow>> shadows;

    // The four levels (CorveDesign/Elevation.hpp), built on first use.
    static const CorveElevationSpec& flat();
    static const CorveElevationSpec& card();
    static const CorveElevationSpec& popover();
    static const CorveElevationSpec& sheet();
};

// The fixed tables, built on first use.
namespace CorveDepth {

const CorveSchemed<CorveButtonLooks>& primary();
const CorveSchemed<CorveButtonLooks>& ink();
const CorveSchemed<CorveButtonLooks>& secondary();
const CorveSchemed<CorveButtonLooks>& quiet();
const CorveSchemed<CorveButtonLooks>& destructive();
const CorveSchemed<CorveWellLooks>& well();
const CorveSchemed<CorveDepthLook>& knob();

} // namespace CorveDepth

} // namespace corve
