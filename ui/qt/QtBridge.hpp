#pragma once
// Conversions between the ui layer's own values and QtGui's, for the Qt-backed parts.

#include "ui/draw/DisplayList.hpp"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

namespace ui::qt {

QPainterPath toQt(const Path& path, FillRule rule = FillRule::nonZero);
Path fromQt(const QPainterPath& path);
inline QTransform toQt(const AffineTransform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }
inline QColor toQt(const Color& c) {
    auto clamp01 = [](double v) { return v > 0 ? (v < 1 ? v : 1.0) : 0.0; };
    return QColor::fromRgbF(static_cast<float>(clamp01(c.red)), static_cast<float>(clamp01(c.green)),
                            static_cast<float>(clamp01(c.blue)), static_cast<float>(clamp01(c.alpha)));
}
// A read-only view of an image's pixels; valid while the image lives.
QImage wrap(const Bitmap& bitmap);
// The brush for a paint; images give their tiled brush (stretching is drawn by the caller).
QBrush brushFor(const Paint& paint);

} // namespace ui::qt
