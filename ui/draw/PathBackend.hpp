#pragma once
// Path operations the library hands to its Qt-backed part (ui/qt/QtStroke.cpp); Path's own
// members check their input and tidy the results.

#include "ui/draw/Path.hpp"

namespace ui::backend {

// The outline a stroke of `style` covers, for a non-empty path and a finite width above zero.
Path strokeOutline(const Path& path, const StrokeStyle& style);
// The area both fills cover, as contours that never cross, meant for the even-odd rule.
Path intersect(const Path& a, FillRule aRule, const Path& b, FillRule bRule);

} // namespace ui::backend
