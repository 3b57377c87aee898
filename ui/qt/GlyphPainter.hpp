#pragma once
// Draws a text run's shaped glyphs from their outlines.

#include "ui/draw/DisplayList.hpp"

#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace ui::qt {

// Paints the glyphs of `run` (which must have a face) under `transform`. `clips`, when given, are
// all the clips the painter draws under, as device paths: a glyph well inside them is then laid on
// from its cached coverage like an unclipped one (a rounded card's text) instead of filled.
void drawGlyphs(QPainter& painter, const TextRun& run, const AffineTransform& transform,
                const std::vector<QPainterPath>* clips = nullptr);

} // namespace ui::qt
