#pragma once
// The gallery's controls sheet: every button kind in every state, the kit's keys at rest and
// pressed, wells, switches, pickers, check boxes, a field, pills, bars, a header, a figure text
// and a focus ring. The live controls on it answer the pointer and the keyboard in a window.

#include "ui/view/View.hpp"

namespace corve::gallery {

ui::View controlsSheet();

} // namespace corve::gallery
