// PNG reading and writing through QImage.
#include "ui/draw/ImageCodec.hpp"

#include <QImage>

#include <algorithm>

namespace ui::backend {

std::optional<Bitmap> readPng(const std::string& path) {
    QImage img;
    if (!img.load(QString::fromStdString(path), "PNG")) return std::nullopt;
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Bitmap out(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        std::copy(row, row + img.width(), out.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width()));
    }
    return out;
}

bool writePng(const Bitmap& bitmap, const std::string& path) {
    QImage img(reinterpret_cast<const uchar*>(bitmap.data()), bitmap.width(), bitmap.height(), bitmap.width() * 4,
               QImage::Format_ARGB32_Premultiplied);
    return img.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path), "PNG");
}

} // namespace ui::backend
