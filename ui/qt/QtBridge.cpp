/*
 * Translates paths, bitmaps and paints into their Qt counterparts, and Qt paths back. Paths are
 * rebuilt element by element, while bitmaps are wrapped around their existing pixels. Brushes draw
 * on these conversions: gradients get their stops sorted and padded first, and those without
 * usable geometry fall back to a solid colour.
 */
#include "ui/qt/QtBridge.hpp"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>

namespace ui::qt {

QPainterPath toQt(const Path& path, FillRule rule) {
    QPainterPath q;
    q.setFillRule(rule == FillRule::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const auto& e : path.elements()) {
        const auto& p = e.points;
        switch (e.verb) {
        case Path::Verb::move: q.moveTo(p[0].x, p[0].y); break;
        case Path::Verb::line: q.lineTo(p[0].x, p[0].y); break;
        case Path::Verb::quad: q.quadTo(p[0].x, p[0].y, p[1].x, p[1].y); break;
        case Path::Verb::cubic: q.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
        case Path::Verb::close: q.closeSubpath(); break;
        }
    }
    return q;
}

Path fromQt(const QPainterPath& q) {
    Path out;
    Point start{};
    int count = q.elementCount();
    int segmentsInSubpath = 0;
    Point last{};
    // Qt stores no close element, only a line back to the start, so closing is inferred from the
    // end point. A triangle of two lines and a close comes back as three lines and a close; a lone
    // segment stays open even if it ends where it began.
    auto finishSubpath = [&] {
        if (segmentsInSubpath > 1 && last == start) out.close();
    };
    for (int i = 0; i < count; ++i) {
        const auto e = q.elementAt(i);
        Point p{e.x, e.y};
        switch (e.type) {
        case QPainterPath::MoveToElement:
            finishSubpath();
            out.moveTo(p);
            start = last = p;
            segmentsInSubpath = 0;
            break;
        case QPainterPath::LineToElement:
            out.lineTo(p);
            last = p;
            ++segmentsInSubpath;
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const auto c2 = q.elementAt(i + 1);
                const auto end = q.elementAt(i + 2);
                out.cubicTo(p, {c2.x, c2.y}, {end.x, end.y});
                last = {end.x, end.y};
                ++segmentsInSubpath;
            }
            // A curve spans three elements, two control points and the end. The two data elements
            // are skipped here, even when a truncated curve was dropped.
            i += 2;
            break;
        case QPainterPath::CurveToDataElement: break;
        }
    }
    finishSubpath();
    return out;
}

QImage wrap(const Bitmap& b) {
    if (b.isEmpty()) return {};
    // The image borrows the pixels without copying, so the bitmap's storage must outlive it and
    // its shallow copies.
    return QImage(reinterpret_cast<const uchar*>(b.data()), b.width(), b.height(), b.width() * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

static QGradientStops stopsFor(const std::vector<GradientStop>& stops) {
    std::vector<GradientStop> sorted = stops;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
    QGradientStops out;
    for (const auto& s : sorted) {
        double at = std::isfinite(s.location) ? std::clamp(s.location, 0.0, 1.0) : 0.0;
        out.append({at, toQt(s.color)});
    }
    // Padding makes the stops span 0 to 1: stops at 0.25 and 0.75 gain copies of their end colours
    // at 0 and 1.
    if (out.size() == 1) out.append({1.0, out.front().second});
    if (!out.isEmpty() && out.front().first > 0) out.prepend({0.0, out.front().second});
    if (!out.isEmpty() && out.back().first < 1) out.append({1.0, out.back().second});
    return out;
}

QBrush brushFor(const Paint& paint) {
    if (const auto* c = std::get_if<Color>(&paint)) return QBrush(toQt(*c));
    if (const auto* g = std::get_if<LinearGradient>(&paint)) {
        if (g->stops.empty()) return QBrush(Qt::transparent);
        // Without a direction the last stop as given decides, not the one with the highest
        // location.
        if (g->start == g->end) return QBrush(toQt(g->stops.back().color));
        QLinearGradient q(g->start.x, g->start.y, g->end.x, g->end.y);
        q.setStops(stopsFor(g->stops));
        return QBrush(q);
    }
    if (const auto* g = std::get_if<RadialGradient>(&paint)) {
        if (g->stops.empty()) return QBrush(Qt::transparent);
        double r0 = std::max(0.0, g->startRadius), r1 = std::max(0.0, g->endRadius);
        if (!(r1 > r0)) return QBrush(toQt(g->stops.back().color));
        // Location 0 falls on the inner circle and 1 on the outer: with radii 10 and 30, a stop at
        // 0.5 lies 20 from the centre.
        QRadialGradient q(QPointF(g->center.x, g->center.y), r1, QPointF(g->center.x, g->center.y), r0);
        q.setStops(stopsFor(g->stops));
        QBrush brush(q);
        brush.setTransform(toQt(g->transform));
        return brush;
    }
    // Only an image paint may reach this point; std::get throws for any other alternative.
    const auto& img = std::get<ImagePaint>(paint);
    if (img.image.isNull()) return QBrush(Qt::transparent);
    QBrush brush(wrap(*img.image.bitmap()));
    brush.setTransform(QTransform::fromTranslate(img.origin.x, img.origin.y));
    return brush;
}

} // namespace ui::qt
