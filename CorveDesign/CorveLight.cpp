/*
 * Paints gradient backgrounds with a grain texture blended over them. A spec lists its gradient
 * layers from top to bottom plus one grain setting; drawLight turns each layer into a paint sized
 * to the canvas, fills them from the bottom up and adds the grain last. The four built-in lights
 * are constants wrapped around such specs. The grain can also be drawn alone, through the same
 * drawGrain and the same texture, which is loaded once on first use.
 */
#include "CorveDesign/CorveLight.hpp"

#include "CorveDesign/resource_bundle_accessor.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corve {

namespace {

std::vector<ui::GradientStop> stopsOf(const std::vector<CorveStop>& stops) {
    std::vector<ui::GradientStop> out;
    out.reserve(stops.size());
    for (const auto& s : stops) out.push_back({s.color.color(), s.location});
    return out;
}

// Alpha defaults to opaque; only the highlight in canopy passes its own.
CorveStop hex(std::uint32_t rgb, double location, double alpha = 1) { return {CorveRGBA(rgb, alpha), location}; }

// Rejects empty, negative, infinite and NaN sizes before any gradient geometry is computed from
// them.
bool drawable(ui::Size size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

} // namespace

// Sets the angle and leaves size and centre at their defaults, as gradientPaint does not read
// those for a linear layer.
CorveGradientLayer CorveGradientLayer::linear(double angle, std::vector<CorveStop> stops) {
    CorveGradientLayer l;
    l.kind = Kind::linear;
    l.angle = angle;
    l.stops = std::move(stops);
    return l;
}

// Size and centre are fractions of the canvas, so one spec scales to any view. The angle is not
// read for this kind.
CorveGradientLayer CorveGradientLayer::radial(ui::Size size, ui::UnitPoint at, std::vector<CorveStop> stops) {
    CorveGradientLayer l;
    l.kind = Kind::radial;
    l.size = size;
    l.at = at;
    l.stops = std::move(stops);
    return l;
}

std::string_view rawValue(CorveGrainBlend blend) {
    switch (blend) {
    case CorveGrainBlend::overlay: return "overlay";
    case CorveGrainBlend::softLight: return "softLight";
    case CorveGrainBlend::multiply: return "multiply";
    }
    // Reached only by a value outside the enum; blendMode falls back to overlay as well, so name
    // and drawing agree.
    return "overlay";
}

// Searches through rawValue, so the two directions cannot disagree on spelling. The match is exact
// and case-sensitive, and a new blend has to be added to this list too. The unused tag argument
// selects the overload by enum type.
std::optional<CorveGrainBlend> fromRawValue(std::string_view raw, std::type_identity<CorveGrainBlend>) {
    for (auto b : {CorveGrainBlend::overlay, CorveGrainBlend::softLight, CorveGrainBlend::multiply})
        if (rawValue(b) == raw) return b;
    return std::nullopt;
}

ui::BlendMode blendMode(CorveGrainBlend blend) {
    switch (blend) {
    case CorveGrainBlend::overlay: return ui::BlendMode::overlay;
    case CorveGrainBlend::softLight: return ui::BlendMode::softLight;
    case CorveGrainBlend::multiply: return ui::BlendMode::multiply;
    }
    return ui::BlendMode::overlay;
}

// The first layer lies on top: a faint white highlight, 16% at its centre on the top edge and gone
// at 0.55 of the radius, over an opaque green gradient. In the reverse order the green would hide
// it.
const CorveLightSpec& CorveLightSpec::canopy() {
    static const CorveLightSpec s{
        {CorveGradientLayer::radial({1.2, 0.8}, {0.18, 0}, {hex(0xFFFFFF, 0, 0.16), hex(0xFFFFFF, 0.55, 0)}),
         CorveGradientLayer::linear(165, {hex(0x2A7356, 0), hex(0x1E5B43, 0.4), hex(0x123A2B, 1)})},
        {CorveGrainBlend::overlay, 0.35}};
    return s;
}

// Centred on the bottom edge, so the orange sits low and fades to white upwards. On a 266 by 220
// tile the radii are 252.7 and 154 points.
const CorveLightSpec& CorveLightSpec::dawn() {
    static const CorveLightSpec s{
        {CorveGradientLayer::radial(
            {0.95, 0.7}, {0.5, 1},
            {hex(0xEE7B44, 0), hex(0xF5A87F, 0.24), hex(0xFBDCCB, 0.52), hex(0xFFF7F2, 0.8), hex(0xFFFFFF, 1)})},
        {CorveGrainBlend::overlay, 0.3}};
    return s;
}

// An angle of 180 runs straight from top to bottom.
const CorveLightSpec& CorveLightSpec::snowfield() {
    static const CorveLightSpec s{
        {CorveGradientLayer::linear(180, {hex(0xFFFFFF, 0), hex(0xF7F9F6, 0.55), hex(0xEBF0EA, 1)})},
        {CorveGrainBlend::softLight, 0.05}};
    return s;
}

const CorveLightSpec& CorveLightSpec::nightfall() {
    static const CorveLightSpec s{
        {CorveGradientLayer::radial({1.1, 0.75}, {0.5, 0}, {hex(0x22382E, 0), hex(0x142019, 0.48), hex(0x0B110E, 1)})},
        {CorveGrainBlend::overlay, 0.28}};
    return s;
}

// The lookup runs once and its outcome is kept, including a failure: a missing bundle, file or
// readable image leaves the texture absent until the program ends. Lights are then drawn without
// grain.
const std::optional<ui::Image>& corveGrainTexture() {
    static const std::optional<ui::Image> texture = []() -> std::optional<ui::Image> {
        const DesignBundle* bundle = designResourceBundle();
        if (!bundle) return std::nullopt;
        const auto file = bundle->url("grain", "png", "Textures");
        if (!file) return std::nullopt;
        auto bitmap = ui::Bitmap::loadPng(file->string());
        if (!bitmap || bitmap->isEmpty()) return std::nullopt;
        return ui::Image(std::move(*bitmap));
    }();
    return texture;
}

ui::RadialGradient ellipseGradient(ui::Size size, ui::UnitPoint center, std::vector<ui::GradientStop> stops,
                                   ui::Size canvas) {
    // The lower limit keeps rx above zero, since the transform divides by it.
    const double rx = std::max(0.001, size.width * canvas.width);
    const double ry = std::max(0.001, size.height * canvas.height);
    ui::RadialGradient g;
    g.center = {0, 0};
    g.startRadius = 0;
    g.endRadius = rx;
    g.stops = std::move(stops);
    // Circles of radius rx about the origin, squeezed to the ellipse and moved to its centre.
    g.transform = ui::AffineTransform{1, 0, 0, ry / rx, center.x * canvas.width, center.y * canvas.height};
    return g;
}

// An angle of 0 points up and 90 to the right. At 165 degrees on 266 by 220, the length is 68.9 +
// 212.5 = 281.4, so the line runs from about (96.6, -25.9) to (169.4, 245.9). The ends may lie
// outside the canvas; that is what puts the first and last colours exactly in the corners.
ui::Paint gradientPaint(const CorveGradientLayer& layer, ui::Size size) {
    if (layer.kind == CorveGradientLayer::Kind::radial)
        return ellipseGradient(layer.size, layer.at, stopsOf(layer.stops), size);
    // CSS geometry: the corners lie on the lines through the start and the end.
    const double theta = layer.angle * std::numbers::pi / 180;
    const double length = std::abs(size.width * std::sin(theta)) + std::abs(size.height * std::cos(theta));
    const ui::Point c{size.width / 2, size.height / 2};
    const ui::Point d{std::sin(theta) * length / 2, -std::cos(theta) * length / 2};
    return ui::LinearGradient{{c.x - d.x, c.y - d.y}, {c.x + d.x, c.y + d.y}, stopsOf(layer.stops)};
}

void drawGrain(ui::DisplayList& list, ui::Size size, const CorveGrainSpec& grain,
               const std::optional<ui::Image>& texture) {
    // Writing the test as !(opacity > 0) covers zero and negative values, and the finite check
    // before it stops NaN and infinity. An opacity above 1 passes and is capped below.
    if (!texture || texture->isNull() || !drawable(size) || !std::isfinite(grain.opacity) || !(grain.opacity > 0))
        return;
    ui::Layer layer;
    layer.blendMode = blendMode(grain.blend);
    layer.opacity = std::min(1.0, grain.opacity);
    layer.content.fill(ui::Path::rect({0, 0, size.width, size.height}), ui::ImagePaint{*texture, {0, 0}, {}, 1});
    list.add(std::move(layer));
}

void drawLight(ui::DisplayList& list, ui::Size size, const CorveLightSpec& spec,
               const std::optional<ui::Image>& texture) {
    if (!drawable(size)) return;
    ui::Layer group; // the grain blends with the light's own colours, not with what lies behind
    group.compositingGroup = true;
    group.cachesContent = true; // a static background: its pixels are kept per light, size and scale
    const ui::Path canvas = ui::Path::rect({0, 0, size.width, size.height});
    // Walks backwards because the spec lists the top layer first, while each fill covers the ones
    // before it.
    for (auto it = spec.layers.rbegin(); it != spec.layers.rend(); ++it)
        group.content.fill(canvas, gradientPaint(*it, size));
    // Comes after the fills, since the blend needs the finished colours beneath it in the group.
    drawGrain(group.content, size, spec.grain, texture);
    if (!group.content.empty()) list.add(std::move(group));
}

// The closure holds its own copy of the spec and can be run after this view value is gone. Hit
// testing is off so that a light used as a background does not take clicks meant for other views.
ui::View CorveLight::body(ui::Context&) const {
    return ui::Canvas([spec = spec](ui::CanvasContext& c) { drawLight(c.list, c.size, spec, corveGrainTexture()); })
        .allowsHitTesting(false);
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const CorveLight& CorveLight::canopy() {
    static const CorveLight l(CorveLightSpec::canopy());
    return l;
}
const CorveLight& CorveLight::dawn() {
    static const CorveLight l(CorveLightSpec::dawn());
    return l;
}
const CorveLight& CorveLight::snowfield() {
    static const CorveLight l(CorveLightSpec::snowfield());
    return l;
}
const CorveLight& CorveLight::nightfall() {
    static const CorveLight l(CorveLightSpec::nightfall());
    return l;
}

// Adds the grain straight to the canvas's list, without the compositing group that drawLight puts
// around it.
ui::View CorveGrain::body(ui::Context&) const {
    return ui::Canvas([spec = spec](ui::CanvasContext& c) { drawGrain(c.list, c.size, spec, corveGrainTexture()); })
        .allowsHitTesting(false);
}

} // namespace corve
