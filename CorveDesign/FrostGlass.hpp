#pragma once
// Frost glass: a translucent panel behind any view: the blurred backdrop, a tint, a 1-point rim
// and one soft outer shadow, per colour scheme.

#include "CorveDesign/CorveDepth.hpp"

#include "ui/view/View.hpp"

#include <vector>

namespace corve {

struct CorveFrostSpec {
    CorveRGBA fill; // the tint over the blurred backdrop
    double blur = 0;
    CorveRGBA rim;
    std::vector<CorveShadow> shadows; // outer, back to front
    friend bool operator==(const CorveFrostSpec&, const CorveFrostSpec&) = default;

    // Built on first use.
    static const CorveFrostSpec& light();
    static const CorveFrostSpec& dark();
    static constexpr double radius = 16;
};

// The Gaussian deviation, in points, of the backdrop behind a frost panel (the ultra-thin
// material); a `CorveFrostSpec`'s `blur` is not read.
inline constexpr double kFrostBackdropBlur = 12;

// The content unchanged with a frost panel of corner `radius` behind it.
ui::View frostGlass(ui::View content, double radius);

} // namespace corve
