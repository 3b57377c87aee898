/*
 * Paints a radial gradient over the view's whole rectangle. body resolves the stops for the
 * current scheme first, and the canvas callback then builds the gradient from the size it is
 * really given.
 */
#include "Corve/interface/Lights.hpp"

#include "CorveDesign/CorveLight.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <cmath>

namespace corve {

ui::View EllipseLight::body(ui::Context& ctx) const {
    std::vector<ui::GradientStop> resolved;
    for (const auto& [style, location] : stops)
        resolved.push_back({style.color(ctx.environment().colorScheme), location});
    // The callback can run after body has returned, so it owns copies of all it needs.
    return ui::Canvas([size = size, center = center, resolved = std::move(resolved)](ui::CanvasContext& c) {
               const ui::Size canvas = c.size;
               // Written as a negated "greater than zero" so that a NaN size is refused along with
               // zero and negative ones. Nothing is drawn in these cases.
               if (!(canvas.width > 0 && canvas.height > 0) || !std::isfinite(canvas.width) ||
                   !std::isfinite(canvas.height) || !std::isfinite(size.width) || !std::isfinite(size.height) ||
                   !std::isfinite(center.x) || !std::isfinite(center.y))
                   return;
               c.list.fill(ui::Path::rect({0, 0, canvas.width, canvas.height}),
                           ellipseGradient(size, center, resolved, canvas));
           })
        .allowsHitTesting(false);
}

} // namespace corve
