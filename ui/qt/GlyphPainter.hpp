#pragma once
// Draws a text run's shaped glyphs from their outlines.

#include "ui/draw/DisplayList.hpp"

#include <QPainter>

namespace ui::qt {

// Paints the glyphs of `run` (which must have a face) under `transform`.
void drawGlyphs(QPainter& painter, const TextRun& run, const AffineTransform& transform);

} // namespace ui::qt
