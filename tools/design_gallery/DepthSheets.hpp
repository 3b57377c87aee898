#pragma once
// The gallery's sheets of depth: the four lights side by side, and every surface (the
// design library's looks, the kit's presets, the elevations, frost over a light).

#include "ui/view/View.hpp"

namespace corve::gallery {

// Four 400 × 300 lights in a row without gaps, the first at (16, 16) of the page.
inline constexpr double lightsSheetWidth = 1600;
inline constexpr double lightsSheetMargin = 16;
ui::View lightsSheet();
ui::View surfacesSheet();

} // namespace corve::gallery
