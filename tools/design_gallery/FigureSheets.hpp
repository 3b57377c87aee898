#pragma once
// The gallery's figures sheet (large numbers with their units, reserved widths, equal-width
// digits, tints), hold sheet (the press-and-hold key idle, held half way, completed, closed) and
// the showcase page.

#include "ui/view/View.hpp"

namespace corve::gallery {

ui::View figuresSheet();
ui::View holdSheet();
// The design library's showcase page, at its own 1240-point width.
ui::View showcaseSheet();

} // namespace corve::gallery
