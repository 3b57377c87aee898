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

// What the glyphs of `run` (which must have a face) may cover, in the run's own space: the box of
// their outlines' control points, which holds the curves. Empty when no glyph has an outline.
QRectF glyphsBox(const TextRun& run);

// Fills `path`, placed by `transform`, with the solid `color` from the coverage kept when the same
// outline was filled at the same place within a pixel before (the tint of a pill drawn again with
// each frame of a light beneath it): Qt's rasteriser would hand such a fill to its worker thread
// and wait for it, a wake-up of two threads per fill. True when filled; false when the painter's
// state does not allow it or the outline is new there, and the caller fills it as always: the
// pixels are the same either way.
bool fillFromKeptCoverage(QPainter& painter, const QPainterPath& path, const AffineTransform& transform,
                          const QColor& color);

} // namespace ui::qt
