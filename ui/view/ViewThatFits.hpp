#pragma once
// The first of several arrangements that fits: each child is measured at its ideal length along
// the axis (the other axis as proposed), and the first whose length fits the proposed one is the
// only child laid out, drawn, hit and read; when none fits, the last. An unspecified or infinite
// proposal fits the first.

#include "ui/view/View.hpp"

#include <vector>

namespace ui {

View ViewThatFits(std::vector<View> children, Axis axis = Axis::horizontal);

} // namespace ui
