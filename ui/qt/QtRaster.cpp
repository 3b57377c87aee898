/*
 * Lends a QImage's pixels to the raster renderer, converting the format beforehand where needed; a
 * null image is left alone.
 */
#include "ui/qt/QtRaster.hpp"

namespace ui::qt {

void paint(RasterRenderer& renderer, const DisplayList& list, QImage& image, double scale) {
    if (image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Taken after the conversion, which may move the pixels.
    renderer.render(list, reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                    static_cast<int>(image.bytesPerLine()), scale);
}

} // namespace ui::qt
