/*
 * Turns design-library shadows and looks into the face that the drawing core paints. Each surface
 * body builds a DepthFace and hands it to depthFaceView, with hit testing off so that the
 * decoration takes no pointer input. Outer and inset shadows travel in one list until layersOf
 * splits them by their flag, keeping their order.
 */
#include "CorveDesign/Shadows.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

std::vector<DepthShadowLayer> layersOf(const std::vector<CorveShadow>& shadows, bool inset) {
    std::vector<DepthShadowLayer> out;
    for (const auto& s : shadows)
        if (s.inset == inset) out.push_back(depthShadowLayer(s));
    return out;
}

} // namespace

DepthShadowLayer depthShadowLayer(const CorveShadow& s) { return {s.color.color(), s.x, s.y, s.blur, s.spread}; }

DepthFace depthFace(const CorveDepthLook& look, double radius, const std::vector<CorveShadow>& extraShadows) {
    // Works on a copy, so the look stays as it was; extras of either kind follow the look's own.
    std::vector<CorveShadow> all = look.shadows;
    all.insert(all.end(), extraShadows.begin(), extraShadows.end());
    std::vector<ui::Color> colors;
    for (const auto& c : look.fill) colors.push_back(c.color());
    DepthFace face;
    face.fill = evenStops(colors);
    // Without a rim, the rim and border fields keep the defaults of DepthFace.
    if (look.rim) {
        face.rim = look.rim->color();
        face.rimWidth = 1;
        face.border = 1;
    }
    face.radius = radius;
    face.outer = layersOf(all, false);
    face.inset = layersOf(all, true);
    return face;
}

ui::View CorveOuterShadows::body(ui::Context&) const {
    DepthFace face;
    face.radius = radius;
    face.outer = layersOf(shadows, false);
    return depthFaceView(std::move(face)).allowsHitTesting(false);
}

ui::View CorveInsetShadows::body(ui::Context&) const {
    DepthFace face;
    face.radius = radius;
    face.border = border;
    face.inset = layersOf(shadows, true);
    return depthFaceView(std::move(face)).allowsHitTesting(false);
}

ui::View CorveDepthSurface::body(ui::Context&) const {
    return depthFaceView(depthFace(look, radius, extraShadows)).allowsHitTesting(false);
}

// Both branches wrap the content in a shadow, so adding or removing one keeps the same view
// structure. A blur of 24 gives a radius of 12.
ui::View corveShadow(ui::View content, const std::optional<CorveShadow>& shadow) {
    if (!shadow) return content.shadow(ui::Color::clear(), 0, 0, 0);
    return content.shadow(shadow->color.color(), shadow->blur / 2, shadow->x, shadow->y);
}

} // namespace corve
