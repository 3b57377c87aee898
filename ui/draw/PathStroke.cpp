// Stroking and boolean operations on paths: the geometry is done by the Qt-backed part
// (ui/qt/QtStroke.cpp); boolean results are turned to fill under either rule here.
#include "ui/draw/Path.hpp"
#include "ui/draw/PathBackend.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace ui {

Path Path::strokedOutline(const StrokeStyle& style) const {
    if (isEmpty() || !(style.width > 0) || !std::isfinite(style.width)) return {};
    return backend::strokeOutline(*this, style);
}

namespace {

std::vector<Path> splitSubpaths(const Path& p) {
    std::vector<Path> out;
    for (const auto& e : p.elements()) {
        if (e.verb == Path::Verb::move || out.empty()) out.emplace_back();
        Path& last = out.back();
        switch (e.verb) {
        case Path::Verb::move: last.moveTo(e.points[0]); break;
        case Path::Verb::line: last.lineTo(e.points[0]); break;
        case Path::Verb::quad: last.quadTo(e.points[0], e.points[1]); break;
        case Path::Verb::cubic: last.cubicTo(e.points[0], e.points[1], e.points[2]); break;
        case Path::Verb::close: last.close(); break;
        }
    }
    return out;
}

Path reversedSubpath(const Path& p) {
    const auto& el = p.elements();
    Path out;
    if (el.empty()) return out;
    Point current = el.front().points[0];
    std::vector<std::pair<Path::Element, Point>> withStart; // each segment with its start point
    bool closed = false;
    for (size_t i = 1; i < el.size(); ++i) {
        if (el[i].verb == Path::Verb::close) {
            closed = true;
            continue;
        }
        withStart.emplace_back(el[i], current);
        current = el[i].end();
    }
    out.moveTo(current);
    for (auto it = withStart.rbegin(); it != withStart.rend(); ++it) {
        const auto& [e, start] = *it;
        if (e.verb == Path::Verb::line)
            out.lineTo(start);
        else if (e.verb == Path::Verb::quad)
            out.quadTo(e.points[0], start);
        else
            out.cubicTo(e.points[1], e.points[0], start);
    }
    if (closed) out.close();
    return out;
}

double signedArea(const Path& p) {
    double a = 0;
    for (const auto& poly : p.flattened(0.05)) {
        size_t n = poly.points.size();
        for (size_t i = 0; i < n; ++i) {
            Point u = poly.points[i], v = poly.points[(i + 1) % n];
            a += u.x * v.y - v.x * u.y;
        }
    }
    return a / 2;
}

// Boolean results come as contours that never cross, meant for the even-odd rule. Turning
// holes against their outlines makes the same area fill under the non-zero rule as well.
Path orientedForNonZero(const Path& p) {
    auto parts = splitSubpaths(p);
    Path out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].elements().empty()) continue;
        Point probe = parts[i].elements().front().points[0];
        int depth = 0;
        for (size_t j = 0; j < parts.size(); ++j)
            if (j != i && parts[j].contains(probe, FillRule::evenOdd)) ++depth;
        bool positive = signedArea(parts[i]) >= 0;
        bool wantPositive = depth % 2 == 0;
        out.addPath(positive == wantPositive ? parts[i] : reversedSubpath(parts[i]));
    }
    return out;
}

} // namespace

Path Path::intersection(const Path& other, FillRule rule, FillRule otherRule) const {
    if (isEmpty() || other.isEmpty()) return {};
    return orientedForNonZero(backend::intersect(*this, rule, other, otherRule));
}

} // namespace ui
