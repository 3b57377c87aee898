#pragma once
// Depth surfaces of the design library: a look drawn as a rounded surface with its fill, rim
// and layered outer and inset shadows, and the single shadow of a label.

#include "CorveDesign/CorveDepth.hpp"
#include "CorveDesign/DepthDrawing.hpp"

#include "ui/view/View.hpp"

#include <optional>
#include <vector>

namespace corve {

// The outer shadows of `shadows` (inset ones are left out), shown only outside a surface of
// corner `radius` that fills the frame, and never farther than 200 points from it.
struct CorveOuterShadows {
    std::vector<CorveShadow> shadows;
    double radius = 0;
    ui::View body(ui::Context&) const;
};

// The inset shadows of `shadows`, inside the surface's edge less `border` (1 under a rim).
struct CorveInsetShadows {
    std::vector<CorveShadow> shadows;
    double radius = 0;
    double border = 0;
    ui::View body(ui::Context&) const;
};

// A look drawn over the frame it is given, usually as a background: outer shadows, fill,
// inset shadows, then the 1-point rim. Label colour, scale, offset and opacity are the
// control's to apply. A change of look animates fill stops, rim and shadows.
struct CorveDepthSurface {
    CorveDepthLook look;
    double radius = 0;
    std::vector<CorveShadow> extraShadows; // drawn after the look's own
    ui::View body(ui::Context&) const;
};

// The face of a look as the drawing core takes it.
DepthFace depthFace(const CorveDepthLook& look, double radius, const std::vector<CorveShadow>& extraShadows = {});
DepthShadowLayer depthShadowLayer(const CorveShadow& shadow);

// The content with the shadow applied as a drop shadow (radius blur / 2, offset x and y);
// spread and inset are not used. No shadow: a clear one, which changes nothing visible.
ui::View corveShadow(ui::View content, const std::optional<CorveShadow>& shadow);

} // namespace corve
