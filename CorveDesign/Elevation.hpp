#pragma once
// Elevation: a rounded surface behind any view at one of four heights above the window.

#include "CorveDesign/CorveDepth.hpp"

#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace corve {

enum class CorveElevation : std::uint8_t { flat, card, popover, sheet };
inline constexpr std::array<CorveElevation, 4> allCorveElevations{CorveElevation::flat, CorveElevation::card,
                                                                  CorveElevation::popover, CorveElevation::sheet};
std::string_view rawValue(CorveElevation level);
std::optional<CorveElevation> fromRawValue(std::string_view raw, std::type_identity<CorveElevation>);

// The level's corner radius, rim and shadows.
const CorveElevationSpec& spec(CorveElevation level);

// The content unchanged (neither padded nor clipped) with the level's surface behind it: its
// outer shadows, an opaque face (white, or the night surface in the dark scheme) and its rim.
ui::View elevation(ui::View content, CorveElevation level);

} // namespace corve
