#pragma once
// The kit's elliptical glow: a radial gradient stretched to an ellipse over its frame.

#include "ui/draw/Style.hpp"
#include "ui/view/View.hpp"

#include <utility>
#include <vector>

namespace corve {

struct EllipseLight {
    ui::Size size; // the ellipse's radii as fractions of the view's width and height
    ui::UnitPoint center;
    std::vector<std::pair<ui::Style, double>> stops; // colours from the centre (0) to the edge (1)
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
