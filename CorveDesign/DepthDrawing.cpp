/*
 * Turns a surface given as plain numbers into display list entries. drawDepthFace adds a fill and
 * a rim of its own around calls to the two shadow functions, and depthFaceView runs it for
 * whatever face is on screen at the moment. Each drawing function tests its numbers before it
 * appends, then holds offsets, spreads and blurs to bounds, so one bad value leaves the list as it
 * was. Nothing is remembered between calls.
 */
#include "CorveDesign/DepthDrawing.hpp"

#include "ui/view/AnimatableCanvas.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

namespace {

// Offsets and spreads past this many points lie far outside anything drawn (the outer mask
// reaches 200 points, a held blur about 3000); holding them here keeps paths and margins finite.
constexpr double kFarthest = 1e5;

// std::clamp hands NaN back unchanged, so callers must have passed the finite checks first.
double held(double v) { return std::clamp(v, -kFarthest, kFarthest); }
// The blur length whose Gaussian the renderer still draws differently from a flat one.
double heldBlur(double blur) { return std::clamp(blur, 0.0, 2 * ui::maxBlurRadius); }

bool finite(const ui::Color& c) {
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue) && std::isfinite(c.alpha);
}
bool finite(const DepthShadowLayer& s) {
    return finite(s.color) && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.blur) &&
           std::isfinite(s.spread);
}
bool drawable(ui::Size size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}
bool drawable(const std::vector<DepthShadowLayer>& shadows) {
    return std::all_of(shadows.begin(), shadows.end(), [](const DepthShadowLayer& s) { return finite(s); });
}
// Tests the same flat numbers the animation uses, so stops, rim, widths and both shadow lists are
// covered at once. A field left out of Animatable<DepthFace>::write would go untested here.
bool drawable(const DepthFace& f) {
    const auto data = ui::animatableDataOf(f);
    return std::all_of(data.begin(), data.end(), [](double v) { return std::isfinite(v); });
}

// Fill, shadows and mask share this corner shape, so their edges coincide; a negative radius gives
// square corners.
ui::Path rounded(const ui::Rect& r, double radius) {
    return ui::Path::roundedRect(r, std::max(0.0, radius), ui::CornerStyle::continuous);
}

} // namespace

std::vector<ui::GradientStop> evenStops(const std::vector<ui::Color>& colors) {
    std::vector<ui::GradientStop> stops;
    stops.reserve(colors.size());
    // A lone colour would divide by zero, hence 1. Three colours divide by 2 and land at 0, 0.5
    // and 1.
    const double last = colors.size() > 1 ? static_cast<double>(colors.size() - 1) : 1.0;
    for (std::size_t i = 0; i < colors.size(); ++i) stops.push_back({colors[i], static_cast<double>(i) / last});
    return stops;
}

// Blurs each shadow in a layer of its own, gathers them in one group, and masks the group once so
// the surface's own shape stays clear.
void drawOuterShadows(ui::DisplayList& list, ui::Size size, double radius,
                      const std::vector<DepthShadowLayer>& shadows) {
    if (shadows.empty() || !drawable(size) || !std::isfinite(radius) || !drawable(shadows)) return;
    const ui::Rect frame{0, 0, size.width, size.height};
    const ui::Rect reach = frame.insetBy(-kOuterShadowReach);
    ui::Layer group;
    for (const auto& s : shadows) {
        const double spread = held(s.spread);
        // A shape shrunk past nothing casts nothing (not an inverted rectangle).
        const ui::Rect grown = frame.insetBy(-spread);
        // A spread of -25 on a surface 40 high takes 50 from the height and leaves nothing to
        // draw.
        if (grown.isEmpty()) continue;
        const ui::Rect shape = grown.offsetBy(held(s.x), held(s.y));
        const double sigma = heldBlur(s.blur) / 2;
        const double spill = ui::blurReach(sigma);
        // Whatever lies outside the reach is masked away later, so a shadow whose blurred edge
        // doesn't touch it is skipped.
        if (!shape.insetBy(-spill).intersects(reach)) continue;
        ui::Layer layer;
        layer.blurRadius = sigma;
        // The corner follows the spread: radius 16 with spread -4 gives 12.
        layer.content.fill(rounded(shape, radius + spread), s.color);
        group.content.add(std::move(layer));
    }
    if (group.content.empty()) return;
    // Everything within the reach except the surface itself, so no shadow darkens its face.
    ui::Layer cut;
    // Erases the white beneath it, so the mask is open around the surface and closed over it.
    cut.blendMode = ui::BlendMode::destinationOut;
    cut.content.fill(rounded(frame, radius), ui::Color::white());
    ui::Layer mask;
    // Keeps the erasing within the mask's own white.
    mask.compositingGroup = true;
    mask.content.fill(ui::Path::rect(reach), ui::Color::white());
    mask.content.add(std::move(cut));
    group.mask = ui::DisplayList{};
    group.mask->add(std::move(mask));
    list.add(std::move(group));
}

// Draws each shadow as a large rectangle with a hole, blurred and clipped to the area inside the
// border; what shows is the blurred rim of the hole.
void drawInsetShadows(ui::DisplayList& list, ui::Size size, double radius, double border,
                      const std::vector<DepthShadowLayer>& shadows) {
    if (shadows.empty() || !drawable(size) || !std::isfinite(radius) || !std::isfinite(border) || !drawable(shadows))
        return;
    const ui::Rect area = ui::Rect{0, 0, size.width, size.height}.insetBy(std::max(0.0, border));
    if (area.isEmpty()) return;
    // Radius 16 with border 1 leaves 15, which keeps the inner corner concentric with the outer
    // one.
    const double inner = std::max(0.0, radius - std::max(0.0, border));
    ui::Layer group;
    group.clip = ui::ClipPath{rounded(area, inner), ui::FillRule::nonZero};
    for (const auto& s : shadows) {
        const double x = held(s.x), y = held(s.y), spread = held(s.spread), blur = heldBlur(s.blur);
        // Keeps the rectangle's own blurred edge out of sight and the shifted hole inside it. With
        // y 2, blur 4 and no spread it is 2 + 8 + 4 = 14 points.
        const double margin = std::abs(x) + std::abs(y) + std::abs(spread) + 2 * blur + 4;
        ui::Path path;
        path.addRect(area.insetBy(-margin));
        // A positive spread shrinks the hole and thickens the shadow; a positive y moves the hole
        // down and bares a band along the top.
        const ui::Rect hole = area.insetBy(spread).offsetBy(x, y);
        // With no hole left the rectangle stays whole, and the shadow covers the entire area.
        if (!hole.isEmpty()) path.addRoundedRect(hole, std::max(0.0, inner - spread), ui::CornerStyle::continuous);
        ui::Layer layer;
        layer.blurRadius = blur / 2;
        // Even-odd counts the hole twice and so leaves it unpainted, whichever way the two
        // outlines run.
        layer.content.fill(std::move(path), s.color, ui::FillRule::evenOdd);
        group.content.add(std::move(layer));
    }
    list.add(std::move(group));
}

// The whole face is tested up front: one non-finite number drops all four parts, where the shadow
// functions' own tests would drop just their part.
void drawDepthFace(ui::DisplayList& list, ui::Size size, const DepthFace& face) {
    if (!drawable(size) || !drawable(face)) return;
    const ui::Rect frame{0, 0, size.width, size.height};
    drawOuterShadows(list, size, face.radius, face.outer);
    if (face.fill.size() == 1) {
        list.fill(rounded(frame, face.radius), face.fill.front().color);
    } else if (face.fill.size() > 1) {
        list.fill(rounded(frame, face.radius),
                  ui::LinearGradient{{size.width / 2, 0}, {size.width / 2, size.height}, face.fill});
    }
    drawInsetShadows(list, size, face.radius, face.border, face.inset);
    if (face.rimWidth > 0) {
        // A border lying inside the edge: the shape inset by half the width, stroked.
        const ui::Shape shape = ui::Shape::roundedRectangle(std::max(0.0, face.radius)).inset(face.rimWidth / 2);
        ui::StrokeStyle stroke;
        // A stroke lies half on each side of its path: width 2 on a path 1 point in covers 0 to 2
        // points from the edge.
        stroke.width = face.rimWidth;
        list.stroke(shape.path(frame), face.rim, stroke);
    }
}

// The canvas passes in the in-between face during a change, so the drawing must use `shown` and
// not the target.
ui::View depthFaceView(DepthFace face) {
    return ui::AnimatableCanvas<DepthFace>(std::move(face), [](ui::CanvasContext& ctx, const DepthFace& shown) {
        drawDepthFace(ctx.list, ctx.size, shown);
    });
}

} // namespace corve
