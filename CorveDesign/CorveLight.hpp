#pragma once
// Gradient lights with grain: stacks of linear and radial gradients under a tiled film grain,
// the static backgrounds of the screens, and their four presets.

#include "CorveDesign/CorveColors.hpp"

#include "ui/draw/DisplayList.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corve {

struct CorveStop {
    CorveRGBA color;
    double location = 0; // 0 at the start of the gradient, 1 at its end
    CorveStop() = default;
    CorveStop(CorveRGBA c, double l) : color(c), location(l) {}
    friend bool operator==(const CorveStop&, const CorveStop&) = default;
};

// One gradient: linear at a CSS angle (0 up, 90 right, clockwise, in degrees), or radial, an
// ellipse whose radii are fractions of the view's width and height around a unit point.
struct CorveGradientLayer {
    enum class Kind : std::uint8_t { linear, radial };
    Kind kind = Kind::linear;
    double angle = 0; // linear
    ui::Size size;    // radial
    ui::UnitPoint at; // radial
    std::vector<CorveStop> stops;
    friend bool operator==(const CorveGradientLayer&, const CorveGradientLayer&) = default;

    static CorveGradientLayer linear(double angle, std::vector<CorveStop> stops);
    static CorveGradientLayer radial(ui::Size size, ui::UnitPoint at, std::vector<CorveStop> stops);
};

enum class CorveGrainBlend : std::uint8_t { overlay, softLight, multiply };
std::string_view rawValue(CorveGrainBlend blend);
std::optional<CorveGrainBlend> fromRawValue(std::string_view raw, std::type_identity<CorveGrainBlend>);
ui::BlendMode blendMode(CorveGrainBlend blend);

struct CorveGrainSpec {
    CorveGrainBlend blend = CorveGrainBlend::overlay;
    double opacity = 0;
    friend bool operator==(const CorveGrainSpec&, const CorveGrainSpec&) = default;
};

struct CorveLightSpec {
    std::vector<CorveGradientLayer> layers; // the first on top
    CorveGrainSpec grain;
    friend bool operator==(const CorveLightSpec&, const CorveLightSpec&) = default;

    static constexpr int grainTileSize = 256; // nominal; the grain tiles at the texture's own size
    // The presets, built on first use.
    static const CorveLightSpec& canopy();
    static const CorveLightSpec& dawn();
    static const CorveLightSpec& snowfield();
    static const CorveLightSpec& nightfall();
};

// The grain texture of the design bundle ("Textures/grain.png"), loaded once per process;
// absent when the bundle or the file is missing or unreadable (not tried again).
const std::optional<ui::Image>& corveGrainTexture();

// The gradient of a layer over a canvas of `size`, in the canvas's space: linear layers with
// the CSS geometry, radial ones as circles of radius rx scaled vertically to the ellipse.
ui::Paint gradientPaint(const CorveGradientLayer& layer, ui::Size size);
// The radial gradient of an ellipse with radii (size × canvas) around `center` × canvas; radii
// below 0.001 are held there.
ui::RadialGradient ellipseGradient(ui::Size size, ui::UnitPoint center, std::vector<ui::GradientStop> stops,
                                   ui::Size canvas);
// The tiled grain, blended: nothing without a texture.
void drawGrain(ui::DisplayList& list, ui::Size size, const CorveGrainSpec& grain,
               const std::optional<ui::Image>& texture);
// The whole light in one compositing group: layers last to first, grain over them.
void drawLight(ui::DisplayList& list, ui::Size size, const CorveLightSpec& spec,
               const std::optional<ui::Image>& texture);

// The light over its frame; no hits.
struct CorveLight {
    CorveLightSpec spec;
    explicit CorveLight(CorveLightSpec s) : spec(std::move(s)) {}
    ui::View body(ui::Context&) const;

    static const CorveLight& canopy();
    static const CorveLight& dawn();
    static const CorveLight& snowfield();
    static const CorveLight& nightfall();
};

// The grain alone, tiled one pixel per point over its frame.
struct CorveGrain {
    CorveGrainSpec spec;
    ui::View body(ui::Context&) const;
};

} // namespace corve
