/*
 * Draws a translucent panel behind a view. The panel's body picks the light or dark spec from the
 * environment, and its canvas then draws shadow, blurred backdrop, tint and rim in that order. The
 * order matters, since the tint must lie over the blur and the rim over both.
 */
#include "CorveDesign/FrostGlass.hpp"

#include "CorveDesign/DepthDrawing.hpp"
#include "CorveDesign/Shadows.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

const CorveFrostSpec& CorveFrostSpec::light() {
    static const CorveFrostSpec s{
        CorveRGBA(0xFFFFFF, 0.74), 24, CorveRGBA(0xFFFFFF, 0.7), {{0, 12, 32, 0, CorveRGBA(0x10201A, 0.18), false}}};
    return s;
}

const CorveFrostSpec& CorveFrostSpec::dark() {
    static const CorveFrostSpec s{
        CorveRGBA(0x16211C, 0.74), 24, CorveRGBA(0x25322C, 1), {{0, 12, 32, 0, CorveRGBA(0x000000, 0.5), false}}};
    return s;
}

namespace {

// Corner radius comes from the caller; colours and shadows come from the spec for the current
// scheme.
struct FrostPanel {
    double radius = 0;
    ui::View body(ui::Context& ctx) const {
        const CorveFrostSpec& spec =
            ctx.environment().colorScheme == ui::ColorScheme::dark ? CorveFrostSpec::dark() : CorveFrostSpec::light();
        std::vector<DepthShadowLayer> shadows;
        // Inset layers are left out, because drawOuterShadows would draw them as shadows cast
        // outside the panel.
        for (const auto& s : spec.shadows)
            if (!s.inset) shadows.push_back(depthShadowLayer(s));
        // Captures copies, since the canvas may draw after this body has returned and its local
        // list is gone.
        return ui::Canvas([spec, shadows, r = radius](ui::CanvasContext& c) {
                   // drawOuterShadows tests its own numbers, but the material, tint and rim below
                   // rely on this test.
                   if (!std::isfinite(r) || !std::isfinite(c.size.width) || !std::isfinite(c.size.height)) return;
                   const ui::Rect frame{0, 0, c.size.width, c.size.height};
                   if (frame.isEmpty()) return;
                   const double corner = std::max(0.0, r);
                   const ui::Path shape = ui::Path::roundedRect(frame, corner, ui::CornerStyle::continuous);
                   // The shadow is cut out under the panel's own shape, so it isn't laid directly
                   // beneath the see-through tint.
                   drawOuterShadows(c.list, c.size, corner, shadows);
                   ui::Layer material; // what lies behind, blurred, inside the panel
                   material.backdropBlurRadius = kFrostBackdropBlur;
                   material.clip = ui::ClipPath{shape, ui::FillRule::nonZero};
                   c.list.add(std::move(material));
                   // At opacity 0.74 the tint lets about a quarter of the blurred backdrop
                   // through.
                   c.list.fill(shape, spec.fill.color());
                   ui::StrokeStyle stroke;
                   // Insetting by 0.5 keeps a 1-point stroke wholly inside the panel's edge.
                   c.list.stroke(ui::Shape::roundedRectangle(corner).inset(0.5).path(frame), spec.rim.color(), stroke);
               })
            .allowsHitTesting(false);
    }
};

} // namespace

ui::View frostGlass(ui::View content, double radius) { return content.background(FrostPanel{radius}); }

} // namespace corve
