#pragma once
// Painting a display list onto a QImage (an offscreen image or a window's backing store).

#include "ui/draw/RasterRenderer.hpp"

#include <QImage>

namespace ui::qt {

// Paints over the image's content; an image in another format is converted to premultiplied
// ARGB32 first (in place).
void paint(RasterRenderer& renderer, const DisplayList& list, QImage& image, double scale = 1);

} // namespace ui::qt
