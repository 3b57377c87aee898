#pragma once
// The gallery's figures sheet (large numbers with their units, reserved widths, equal-width
// digits, tints) and hold sheet (the press-and-hold key idle, held half way, completed, closed).

#include "ui/view/View.hpp"

namespace corve::gallery {

ui::View figuresSheet();
ui::View holdSheet();

} // namespace corve::gallery
