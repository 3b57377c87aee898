#pragma once
// The gallery's sheets of the interface kit and the brand mark: icons, mark, flow.

#include "ui/view/View.hpp"

namespace corve::gallery {

ui::View iconsSheet();
ui::View markSheet();
ui::View flowSheet();

} // namespace corve::gallery
