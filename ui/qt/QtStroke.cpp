// Stroking and boolean operations on paths, done by QtGui's sound algorithms.
#include "ui/draw/PathBackend.hpp"
#include "ui/qt/QtBridge.hpp"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace ui::backend {

Path strokeOutline(const Path& path, const StrokeStyle& style) {
    QPainterPathStroker stroker;
    stroker.setWidth(style.width);
    stroker.setCapStyle(style.cap == LineCap::round    ? Qt::RoundCap
                        : style.cap == LineCap::square ? Qt::SquareCap
                                                       : Qt::FlatCap);
    // Past the limit a miter falls back to a bevel, as in SVG.
    stroker.setJoinStyle(style.join == LineJoin::round   ? Qt::RoundJoin
                         : style.join == LineJoin::bevel ? Qt::BevelJoin
                                                         : Qt::SvgMiterJoin);
    stroker.setMiterLimit(std::max(1.0, style.miterLimit));
    bool dashed = !style.dash.empty() && std::all_of(style.dash.begin(), style.dash.end(), [](double d) {
        return d >= 0 && std::isfinite(d);
    }) && std::any_of(style.dash.begin(), style.dash.end(), [](double d) { return d > 0; });
    if (dashed) {
        QList<qreal> pattern; // in line widths; an odd list repeats to make on/off pairs
        for (int rep = 0; rep < (style.dash.size() % 2 ? 2 : 1); ++rep)
            for (double d : style.dash) pattern.append(d / style.width);
        stroker.setDashPattern(pattern);
        stroker.setDashOffset(style.dashPhase / style.width);
    }
    return qt::fromQt(stroker.createStroke(qt::toQt(path)));
}

Path intersect(const Path& a, FillRule aRule, const Path& b, FillRule bRule) {
    return qt::fromQt(qt::toQt(a, aRule).intersected(qt::toQt(b, bRule)));
}

} // namespace ui::backend
