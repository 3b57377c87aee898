// Image files read through QImage (PNG, XPM) and Qt SVG; PNG written through QImage.
#include "ui/draw/ImageCodec.hpp"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace ui::backend {

namespace {

// Each pixel becomes one premultiplied 32-bit word, the layout writePng assumes when it wraps a
// Bitmap.
Bitmap bitmapOf(QImage img) {
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Bitmap out(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        // Copied row by row because QImage sets its own stride, while Bitmap rows lie exactly one
        // width apart.
        std::copy(row, row + img.width(), out.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width()));
    }
    return out;
}

// The name decides first, then the leading 512 bytes; a file that cannot be opened counts as not
// SVG.
bool looksLikeSvg(const QString& path) {
    if (path.endsWith(".svg", Qt::CaseInsensitive) || path.endsWith(".svgz", Qt::CaseInsensitive)) return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(512);
    return head.contains("<svg") || head.startsWith("\x1f\x8b");
}

} // namespace

std::optional<Bitmap> readImage(const std::string& path, int pixels) {
    const QString name = QString::fromStdString(path);
    if (looksLikeSvg(name)) {
        // Icons are small and drawn often: an SVG file larger than this is not an icon.
        constexpr qint64 kMaxSvgBytes = 4 << 20;
        // The bounds on `pixels` hold for SVG alone: at 4096 the square surface already takes 64
        // MiB.
        if (QFile(name).size() > kMaxSvgBytes || pixels <= 0 || pixels > 4096) return std::nullopt;
        QSvgRenderer svg(name);
        if (!svg.isValid()) return std::nullopt;
        QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fitted whole and centred: a 48×24 default size at 96 pixels scales to 96×48, drawn from
        // (0, 24).
        QSizeF size = svg.defaultSize().isEmpty() ? QSizeF(pixels, pixels) : QSizeF(svg.defaultSize());
        size.scale(pixels, pixels, Qt::KeepAspectRatio);
        svg.render(&painter,
                   QRectF((pixels - size.width()) / 2, (pixels - size.height()) / 2, size.width(), size.height()));
        // Painting must end before the image under the painter is moved away.
        painter.end();
        return bitmapOf(std::move(img));
    }
    // Other formats keep their own size; `pixels` is not used.
    QImage img;
    if (!img.load(name) || img.isNull()) return std::nullopt;
    return bitmapOf(std::move(img));
}

std::optional<Bitmap> readPng(const std::string& path) {
    QImage img;
    if (!img.load(QString::fromStdString(path), "PNG")) return std::nullopt;
    return bitmapOf(std::move(img));
}

bool writePng(const Bitmap& bitmap, const std::string& path) {
    // Wraps the bitmap's memory without copying; the conversion below makes new pixels with
    // straight alpha, as PNG stores it.
    QImage img(reinterpret_cast<const uchar*>(bitmap.data()), bitmap.width(), bitmap.height(), bitmap.width() * 4,
               QImage::Format_ARGB32_Premultiplied);
    return img.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path), "PNG");
}

} // namespace ui::backend
