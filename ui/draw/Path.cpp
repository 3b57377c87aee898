#include "ui/draw/Path.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ui {
namespace {

constexpr double pi = std::numbers::pi;

Point cubicAt(const Point p[4], double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

Point quadAt(const Point p[3], double t) {
    double u = 1 - t;
    return {u * u * p[0].x + 2 * u * t * p[1].x + t * t * p[2].x, u * u * p[0].y + 2 * u * t * p[1].y + t * t * p[2].y};
}

// Number of straight pieces that keep a curve within `tolerance` (Wang's bound).
int pieceCount(double deviation, double factor, double tolerance) {
    double n = std::ceil(std::sqrt(factor * deviation / tolerance));
    if (!(n >= 1)) return 1; // also catches NaN
    return static_cast<int>(std::min(n, 2048.0));
}

int cubicPieces(const Point p[4], double tolerance) {
    double d1 = (p[0] - p[1] * 2 + p[2]).length();
    double d2 = (p[1] - p[2] * 2 + p[3]).length();
    return pieceCount(std::max(d1, d2), 0.75, tolerance);
}

int quadPieces(const Point p[3], double tolerance) {
    return pieceCount((p[0] - p[1] * 2 + p[2]).length(), 0.25, tolerance);
}

// One drawn segment with its start point; lines, quads and cubics in a uniform form.
struct Segment {
    Path::Verb verb = Path::Verb::line; // line, quad or cubic
    Point p[4] = {};                    // start, then the element's points
    int order() const { return verb == Path::Verb::line ? 1 : verb == Path::Verb::quad ? 2 : 3; }
    Point end() const { return p[order()]; }
    Point at(double t) const {
        if (verb == Path::Verb::line) return Point::lerp(p[0], p[1], t);
        if (verb == Path::Verb::quad) return quadAt(p, t);
        return cubicAt(p, t);
    }
    int pieces(double tolerance) const {
        if (verb == Path::Verb::line) return 1;
        return verb == Path::Verb::quad ? quadPieces(p, tolerance) : cubicPieces(p, tolerance);
    }
    // The part between parameters t0 and t1 (de Casteljau).
    Segment sub(double t0, double t1) const;
};

Segment splitBefore(const Segment& s, double t) { // part [0, t]
    Segment r = s;
    if (s.verb == Path::Verb::line) {
        r.p[1] = Point::lerp(s.p[0], s.p[1], t);
    } else if (s.verb == Path::Verb::quad) {
        Point a = Point::lerp(s.p[0], s.p[1], t), b = Point::lerp(s.p[1], s.p[2], t);
        r.p[1] = a;
        r.p[2] = Point::lerp(a, b, t);
    } else {
        Point a = Point::lerp(s.p[0], s.p[1], t), b = Point::lerp(s.p[1], s.p[2], t),
              c = Point::lerp(s.p[2], s.p[3], t);
        Point ab = Point::lerp(a, b, t), bc = Point::lerp(b, c, t);
        r.p[1] = a;
        r.p[2] = ab;
        r.p[3] = Point::lerp(ab, bc, t);
    }
    return r;
}

Segment splitAfter(const Segment& s, double t) { // part [t, 1]
    Segment rev = s;
    int n = s.order();
    for (int i = 0; i <= n; ++i) rev.p[i] = s.p[n - i];
    Segment part = splitBefore(rev, 1 - t);
    Segment r = part;
    for (int i = 0; i <= n; ++i) r.p[i] = part.p[n - i];
    return r;
}

Segment Segment::sub(double t0, double t1) const {
    if (t0 <= 0 && t1 >= 1) return *this;
    Segment head = t1 >= 1 ? *this : splitBefore(*this, t1);
    if (t0 <= 0) return head;
    return splitAfter(head, t1 > 0 ? t0 / t1 : 0);
}

struct Subpath {
    Point start;
    std::vector<Segment> segments; // the closing line included when closed and not degenerate
    bool closed = false;
};

std::vector<Subpath> subpathsOf(const std::vector<Path::Element>& elements) {
    std::vector<Subpath> out;
    Point current{};
    for (const auto& e : elements) {
        switch (e.verb) {
        case Path::Verb::move:
            out.push_back({e.points[0], {}, false});
            current = e.points[0];
            break;
        case Path::Verb::close:
            if (!out.empty()) {
                auto& sp = out.back();
                if (!sp.closed && current != sp.start) sp.segments.push_back({Path::Verb::line, {current, sp.start}});
                sp.closed = true;
                current = sp.start;
            }
            break;
        default: {
            if (out.empty() || out.back().closed) out.push_back({current, {}, false});
            Segment s;
            s.verb = e.verb;
            s.p[0] = current;
            int n = s.order();
            for (int i = 0; i < n; ++i) s.p[i + 1] = e.points[i];
            out.back().segments.push_back(s);
            current = s.end();
        }
        }
    }
    return out;
}

// Cumulative length at uniform parameter steps: table[i] is the length up to t = i / (size - 1).
std::vector<double> lengthTable(const Segment& s) {
    const int n = s.verb == Path::Verb::line ? 1 : std::max(16, s.pieces(0.0005));
    std::vector<double> table(static_cast<size_t>(n) + 1, 0.0);
    Point prev = s.p[0];
    for (size_t i = 1; i < table.size(); ++i) {
        Point q = s.at(static_cast<double>(i) / n);
        table[i] = table[i - 1] + Point::distance(prev, q);
        prev = q;
    }
    return table;
}

double parameterAtLength(const std::vector<double>& table, double length) {
    const size_t n = table.size() - 1;
    if (length <= 0) return 0;
    if (length >= table[n]) return 1;
    auto it = std::upper_bound(table.begin(), table.end(), length);
    const auto i = static_cast<size_t>(it - table.begin()); // table[i-1] <= length < table[i]
    double span = table[i] - table[i - 1];
    double f = span > 0 ? (length - table[i - 1]) / span : 0;
    return (static_cast<double>(i - 1) + f) / static_cast<double>(n);
}

void appendSegment(Path& path, const Segment& s) {
    if (s.verb == Path::Verb::line)
        path.lineTo(s.p[1]);
    else if (s.verb == Path::Verb::quad)
        path.quadTo(s.p[1], s.p[2]);
    else
        path.cubicTo(s.p[1], s.p[2], s.p[3]);
}

void includeExtrema(double p0, double p1, double p2, double p3, const Segment& s, bool xAxis, double& lo, double& hi) {
    // Roots of the derivative a·t² + b·t + c of one coordinate of a cubic.
    double a = p3 - 3 * p2 + 3 * p1 - p0, b = 2 * (p2 - 2 * p1 + p0), c = p1 - p0;
    std::array<double, 2> roots{};
    size_t count = 0;
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) roots[count++] = -c / b;
    } else {
        double disc = b * b - 4 * a * c;
        if (disc >= 0) {
            double sq = std::sqrt(disc);
            roots[count++] = (-b + sq) / (2 * a);
            roots[count++] = (-b - sq) / (2 * a);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        double t = roots[i];
        if (t > 0 && t < 1) {
            Point q = s.at(t);
            double v = xAxis ? q.x : q.y;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
}

// A cubic segment of the unit circle from angle t0 through dt (|dt| ≤ π/2).
std::array<Point, 4> unitArcCubic(double t0, double dt) {
    double k = 4.0 / 3.0 * std::tan(dt / 4);
    double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t0 + dt), s1 = std::sin(t0 + dt);
    return {Point{c0, s0}, Point{c0 - k * s0, s0 + k * c0}, Point{c1 + k * s1, s1 - k * c1}, Point{c1, s1}};
}

bool nearlyEqual(Point a, Point b) {
    double scale = std::max({1.0, std::abs(a.x), std::abs(a.y)});
    return Point::distance(a, b) <= 1e-9 * scale;
}

// Geometry of one continuous corner, in distances from the corner point along the two edges:
// a cubic eases from the edge (curvature 0) into a circular arc of the corner radius (curvature
// 1 / r), turning by `alpha`, and a mirrored cubic leaves it.
struct CornerShape {
    double r = 0, alpha = 0, b = 0, a = 0, c = 0;
    double extent() const { return r - r * std::sin(alpha) + b * std::cos(alpha) + a + c; }
};

CornerShape cornerShape(double r, double alpha, double c) {
    CornerShape k{r, alpha, 0, 0, c};
    if (alpha > 0) {
        k.b = r * std::tan(alpha / 2);
        k.a = 3 * k.b * k.b / (2 * r * std::sin(alpha));
    }
    return k;
}

CornerShape continuousCorner(double r, double limit) {
    constexpr double fullAlpha = pi / 6; // turn of each easing curve
    constexpr double fullExtent = 1.528; // how far the corner reaches along each edge, in radii
    double fullC = fullExtent * r - cornerShape(r, fullAlpha, 0).extent();
    auto at = [&](double s) { return cornerShape(r, s * fullAlpha, s * fullC); };
    if (at(1).extent() <= limit) return at(1);
    // Too little room: ease less, down to a plain quarter circle, so the corners never overlap.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        double mid = (lo + hi) / 2;
        (at(mid).extent() <= limit ? lo : hi) = mid;
    }
    return at(lo);
}

} // namespace

Point Path::Element::end() const {
    switch (verb) {
    case Verb::move:
    case Verb::line: return points[0];
    case Verb::quad: return points[1];
    case Verb::cubic: return points[2];
    case Verb::close: break;
    }
    return {};
}

void Path::moveTo(Point p) {
    elements_.push_back({Verb::move, {p}});
    subpathStart_ = p;
    hasCurrent_ = true;
}

static void ensureSubpath(std::vector<Path::Element>& elements, bool& hasCurrent, Point& start) {
    if (!hasCurrent) {
        elements.push_back({Path::Verb::move, {Point{}}});
        start = {};
        hasCurrent = true;
    } else if (!elements.empty() && elements.back().verb == Path::Verb::close) {
        elements.push_back({Path::Verb::move, {start}});
    }
}

void Path::lineTo(Point p) {
    ensureSubpath(elements_, hasCurrent_, subpathStart_);
    elements_.push_back({Verb::line, {p}});
}

void Path::quadTo(Point control, Point end) {
    ensureSubpath(elements_, hasCurrent_, subpathStart_);
    elements_.push_back({Verb::quad, {control, end}});
}

void Path::cubicTo(Point control1, Point control2, Point end) {
    ensureSubpath(elements_, hasCurrent_, subpathStart_);
    elements_.push_back({Verb::cubic, {control1, control2, end}});
}

void Path::close() {
    if (elements_.empty() || elements_.back().verb == Verb::close || elements_.back().verb == Verb::move) return;
    elements_.push_back({Verb::close, {}});
}

std::optional<Point> Path::currentPoint() const {
    if (!hasCurrent_ || elements_.empty()) return std::nullopt;
    const auto& last = elements_.back();
    return last.verb == Verb::close ? subpathStart_ : last.end();
}

void Path::addTransformedUnitArc(Angle start, Angle delta, const AffineTransform& t) {
    appendArc(start, delta, t, pi / 2);
}

namespace {

// The pieces of one arc of the unit circle. Rounded rectangles and capsules ask for the same few
// arcs over and over (a corner's depends only on its turn, not on its radius or place), so the
// last ones made on a thread are kept rather than taking their sines again.
struct UnitArc {
    double theta = 0, sweep = 0, maxPiece = 0;
    bool made = false;
    Point first;
    std::vector<std::array<Point, 4>> pieces;
};

const UnitArc& unitArc(double theta, double sweep, double maxPiece) {
    thread_local std::array<UnitArc, 32> kept;
    std::uint64_t h = 0x243F6A8885A308D3ull;
    for (double v : {theta, sweep, maxPiece}) {
        h ^= std::bit_cast<std::uint64_t>(v);
        h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
    }
    UnitArc& arc = kept[(h ^ (h >> 32)) % kept.size()];
    if (arc.made && std::bit_cast<std::uint64_t>(arc.theta) == std::bit_cast<std::uint64_t>(theta) &&
        std::bit_cast<std::uint64_t>(arc.sweep) == std::bit_cast<std::uint64_t>(sweep) &&
        std::bit_cast<std::uint64_t>(arc.maxPiece) == std::bit_cast<std::uint64_t>(maxPiece))
        return arc;
    arc.theta = theta;
    arc.sweep = sweep;
    arc.maxPiece = maxPiece;
    arc.made = true;
    arc.first = Point{std::cos(theta), std::sin(theta)};
    arc.pieces.clear();
    const int n = static_cast<int>(std::ceil(std::abs(sweep) / maxPiece - 1e-9));
    const double step = n > 0 ? sweep / n : 0;
    for (int i = 0; i < n; ++i) arc.pieces.push_back(unitArcCubic(theta + i * step, step));
    return arc;
}

} // namespace

void Path::appendArc(Angle start, Angle delta, const AffineTransform& t, double maxPiece) {
    double theta = start.radians, sweep = delta.radians;
    if (!std::isfinite(theta) || !std::isfinite(sweep)) return;
    sweep = std::clamp(sweep, -2 * pi, 2 * pi);
    const UnitArc& arc = unitArc(theta, sweep, maxPiece);
    Point first = t.apply(arc.first);
    auto current = currentPoint();
    if (!current)
        moveTo(first);
    else if (!nearlyEqual(*current, first))
        lineTo(first);
    for (const auto& c : arc.pieces) cubicTo(t.apply(c[1]), t.apply(c[2]), t.apply(c[3]));
}

void Path::addRelativeArc(Point center, double radius, Angle start, Angle delta) {
    addTransformedUnitArc(start, delta, AffineTransform{radius, 0, 0, radius, center.x, center.y});
}

void Path::addArc(Point center, double radius, Angle start, Angle end, ArcDirection direction) {
    double delta = end.radians - start.radians;
    if (direction == ArcDirection::increasingAngle) {
        if (delta < 0) delta = std::fmod(delta, 2 * pi) + 2 * pi;
        delta = std::min(delta, 2 * pi);
    } else {
        if (delta > 0) delta = std::fmod(delta, 2 * pi) - 2 * pi;
        delta = std::max(delta, -2 * pi);
    }
    addRelativeArc(center, radius, start, Angle{delta});
}

void Path::addEllipticalArc(double rx, double ry, Angle xAxisRotation, bool largeArc, bool sweep, Point end) {
    Point p1 = currentPoint().value_or(Point{});
    if (rx == 0 || ry == 0 || p1 == end) {
        lineTo(end);
        return;
    }
    double phi = xAxisRotation.radians;
    rx = std::abs(rx);
    ry = std::abs(ry);
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    double dx = (p1.x - end.x) / 2, dy = (p1.y - end.y) / 2;
    double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
    double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    double rx2 = rx * rx, ry2 = ry * ry;
    double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    double c = den > 0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den)) : 0;
    if (largeArc == sweep) c = -c;
    double cxp = c * rx * y1 / ry, cyp = -c * ry * x1 / rx;
    Point center{cosPhi * cxp - sinPhi * cyp + (p1.x + end.x) / 2, sinPhi * cxp + cosPhi * cyp + (p1.y + end.y) / 2};
    Point u{(x1 - cxp) / rx, (y1 - cyp) / ry}, v{(-x1 - cxp) / rx, (-y1 - cyp) / ry};
    double theta1 = std::atan2(u.y, u.x);
    double dtheta = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
    if (sweep && dtheta < 0) dtheta += 2 * pi;
    if (!sweep && dtheta > 0) dtheta -= 2 * pi;
    auto t = AffineTransform::scale(rx, ry)
                 .concatenating(AffineTransform::rotation(Angle{phi}))
                 .concatenating(AffineTransform::translation(center.x, center.y));
    addTransformedUnitArc(Angle{theta1}, Angle{dtheta}, t);
}

void Path::addRect(const Rect& rect) {
    Rect r = rect.standardized();
    moveTo(r.origin);
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addEllipse(const Rect& rect) {
    Rect r = rect.standardized();
    auto t = AffineTransform{r.width() / 2, 0, 0, r.height() / 2, r.midX(), r.midY()};
    moveTo(t.apply(Point{1, 0}));
    addTransformedUnitArc(Angle{0}, Angle{2 * pi}, t);
    close();
}

void Path::addRoundedRect(const Rect& rect, double cornerRadius, CornerStyle style) {
    Rect r = rect.standardized();
    double limit = std::min(r.width(), r.height()) / 2;
    double radius = std::clamp(std::isfinite(cornerRadius) ? cornerRadius : 0.0, 0.0, limit);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    // At most a move, a close and, at each corner, a line, two easing curves and six pieces of arc.
    constexpr std::size_t most = 2 + 4 * 9;
    if (elements_.capacity() < elements_.size() + most)
        elements_.reserve(std::max(elements_.size() + most, 2 * elements_.capacity()));
    CornerShape k = style == CornerStyle::continuous ? continuousCorner(radius, limit) : CornerShape{radius};
    double e = k.extent();
    double sA = std::sin(k.alpha), cA = std::cos(k.alpha);
    double s2 = radius - radius * sA + k.b * cA;
    struct Corner {
        Point corner, in, out;
    };
    const Corner corners[4] = {{{r.maxX(), r.minY()}, {1, 0}, {0, 1}},
                               {{r.maxX(), r.maxY()}, {0, 1}, {-1, 0}},
                               {{r.minX(), r.maxY()}, {-1, 0}, {0, -1}},
                               {{r.minX(), r.minY()}, {0, -1}, {1, 0}}};
    bool first = true;
    for (const auto& cr : corners) {
        auto pt = [&](double s, double t) { return cr.corner - cr.in * s + cr.out * t; };
        Point p0 = pt(e, 0);
        if (first)
            moveTo(p0);
        else if (!nearlyEqual(*currentPoint(), p0))
            lineTo(p0);
        first = false;
        if (k.alpha > 0) cubicTo(pt(e - k.c, 0), pt(s2, 0), pt(radius - radius * sA, radius - radius * cA));
        Point center = pt(radius, radius);
        Point arcStart = pt(radius - radius * sA, radius - radius * cA) - center;
        double startAngle = std::atan2(arcStart.y, arcStart.x);
        // Short pieces: a cubic's curvature at its ends matches the circle's closely only then,
        // and the easing curves meet the arc there.
        appendArc(Angle{startAngle}, Angle{pi / 2 - 2 * k.alpha},
                  AffineTransform{radius, 0, 0, radius, center.x, center.y}, pi / 12);
        if (k.alpha > 0) cubicTo(pt(0, s2), pt(0, s2 + k.a), pt(0, e));
    }
    close();
}

void Path::addPath(const Path& other) {
    for (const auto& e : other.elements_) elements_.push_back(e);
    if (other.hasCurrent_) {
        hasCurrent_ = true;
        subpathStart_ = other.subpathStart_;
    }
}

void Path::addPath(const Path& other, const AffineTransform& t) { addPath(other.transformed(t)); }

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}
Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}
Path Path::roundedRect(const Rect& r, double radius, CornerStyle style) {
    Path p;
    p.addRoundedRect(r, radius, style);
    return p;
}
Path Path::capsule(const Rect& rect) {
    Rect r = rect.standardized();
    return roundedRect(r, std::min(r.width(), r.height()) / 2, CornerStyle::circular);
}

Rect Path::bounds() const {
    if (elements_.empty()) return {};
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
    auto include = [&](Point p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    // The subpaths walked as subpathsOf() makes them, without making them: bounds are asked for on
    // every frame of every drawn path. A closing line joins points already included.
    Point current{}, start{};
    bool begun = false, closed = false;
    for (const auto& e : elements_) {
        switch (e.verb) {
        case Verb::move:
            include(e.points[0]);
            start = current = e.points[0];
            begun = true;
            closed = false;
            break;
        case Verb::close:
            if (begun) {
                closed = true;
                current = start;
            }
            break;
        default: {
            if (!begun || closed) {
                include(current);
                start = current;
                begun = true;
                closed = false;
            }
            Segment s;
            s.verb = e.verb;
            s.p[0] = current;
            const int n = s.order();
            for (int i = 0; i < n; ++i) s.p[i + 1] = e.points[static_cast<size_t>(i)];
            current = s.end();
            include(current);
            if (s.verb == Verb::line) break;
            Segment c = s;
            if (s.verb == Verb::quad) { // raise to a cubic for one extrema routine
                c.verb = Verb::cubic;
                c.p[3] = s.p[2];
                c.p[1] = s.p[0] + (s.p[1] - s.p[0]) * (2.0 / 3.0);
                c.p[2] = s.p[2] + (s.p[1] - s.p[2]) * (2.0 / 3.0);
            }
            includeExtrema(c.p[0].x, c.p[1].x, c.p[2].x, c.p[3].x, c, true, x0, x1);
            includeExtrema(c.p[0].y, c.p[1].y, c.p[2].y, c.p[3].y, c, false, y0, y1);
        }
        }
    }
    if (!(x1 >= x0) || !(y1 >= y0)) return {};
    return Rect::fromEdges(x0, y0, x1, y1);
}

Path Path::transformed(const AffineTransform& t) const {
    Path out = *this;
    for (auto& e : out.elements_) {
        for (auto& p : e.points) p = t.apply(p);
    }
    out.subpathStart_ = t.apply(subpathStart_);
    return out;
}

std::vector<Polyline> Path::flattened(double tolerance) const {
    if (!(tolerance > 0)) tolerance = 0.05;
    std::vector<Polyline> out;
    for (const auto& sp : subpathsOf(elements_)) {
        Polyline line;
        line.closed = sp.closed;
        line.points.push_back(sp.start);
        for (const auto& s : sp.segments) {
            int n = s.pieces(tolerance);
            for (int i = 1; i <= n; ++i) line.points.push_back(i == n ? s.end() : s.at(static_cast<double>(i) / n));
        }
        if (sp.closed && line.points.size() > 1 && line.points.back() == line.points.front()) line.points.pop_back();
        out.push_back(std::move(line));
    }
    return out;
}

static int windingAt(const std::vector<Polyline>& polys, Point p) {
    int winding = 0;
    for (const auto& poly : polys) {
        size_t n = poly.points.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            Point a = poly.points[i], b = poly.points[(i + 1) % n];
            double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y) {
                if (b.y > p.y && side > 0) ++winding;
            } else if (b.y <= p.y && side < 0) {
                --winding;
            }
        }
    }
    return winding;
}

bool Path::contains(Point p, FillRule rule) const {
    if (elements_.empty()) return false;
    int w = windingAt(flattened(0.01), p);
    return rule == FillRule::nonZero ? w != 0 : (w & 1) != 0;
}

double Path::area(FillRule rule) const {
    auto polys = flattened(0.005);
    Rect b = bounds();
    if (b.isEmpty()) return 0;
    // Exact covered length along many horizontal scanlines, summed (midpoint rule).
    constexpr int lines = 4000;
    double dy = b.height() / lines, total = 0;
    std::vector<std::pair<double, int>> crossings;
    for (int i = 0; i < lines; ++i) {
        double y = b.minY() + (i + 0.5) * dy;
        crossings.clear();
        for (const auto& poly : polys) {
            size_t n = poly.points.size();
            if (n < 2) continue;
            for (size_t k = 0; k < n; ++k) {
                Point a = poly.points[k], c = poly.points[(k + 1) % n];
                if ((a.y <= y) == (c.y <= y)) continue;
                double x = a.x + (y - a.y) * (c.x - a.x) / (c.y - a.y);
                crossings.emplace_back(x, c.y > a.y ? 1 : -1);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        int w = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            w += crossings[k].second;
            bool inside = rule == FillRule::nonZero ? w != 0 : (w & 1) != 0;
            if (inside) total += (crossings[k + 1].first - crossings[k].first) * dy;
        }
    }
    return total;
}

double Path::length() const {
    double total = 0;
    for (const auto& sp : subpathsOf(elements_)) {
        for (const auto& s : sp.segments) total += lengthTable(s).back();
    }
    return total;
}

Path Path::trimmed(double from, double to) const {
    if (!std::isfinite(from) || !std::isfinite(to)) return {};
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    if (!(to > from)) return {};
    auto subpaths = subpathsOf(elements_);
    struct Measured {
        const Segment* segment;
        std::vector<double> table;
        double start;
    };
    std::vector<std::vector<Measured>> measured;
    double total = 0;
    for (const auto& sp : subpaths) {
        auto& list = measured.emplace_back();
        for (const auto& s : sp.segments) {
            auto table = lengthTable(s);
            double len = table.back();
            list.push_back({&s, std::move(table), total});
            total += len;
        }
    }
    if (from <= 0 && to >= 1) return *this;
    double a = from * total, b = to * total;
    Path out;
    for (size_t i = 0; i < subpaths.size(); ++i) {
        const auto& list = measured[i];
        if (list.empty()) continue;
        double spStart = list.front().start;
        double spEnd = list.back().start + list.back().table.back();
        bool whole = subpaths[i].closed && a <= spStart && b >= spEnd;
        bool open = false; // whether `out` has a run going in this subpath
        for (const auto& m : list) {
            double len = m.table.back();
            double s0 = m.start, s1 = m.start + len;
            if (s1 < a || s0 > b || (s1 == a && len > 0) || (s0 == b && len > 0)) {
                open = false;
                continue;
            }
            double t0 = parameterAtLength(m.table, a - s0);
            double t1 = parameterAtLength(m.table, b - s0);
            Segment piece = m.segment->sub(t0, t1);
            if (!open) out.moveTo(piece.p[0]);
            open = true;
            if (whole && m.segment == &subpaths[i].segments.back() && subpaths[i].closed &&
                m.segment->verb == Verb::line && m.segment->end() == subpaths[i].start) {
                break; // the closing line is drawn by close()
            }
            appendSegment(out, piece);
        }
        if (whole) out.close();
    }
    return out;
}

Shape Shape::inset(double amount) const {
    Shape s = *this;
    s.insetAmount += amount;
    return s;
}

Path Shape::path(const Rect& in) const {
    Rect r = in.standardized().insetBy(insetAmount);
    switch (kind) {
    case Kind::rectangle: return Path::rect(r);
    case Kind::roundedRectangle: return Path::roundedRect(r, std::max(0.0, cornerRadius - insetAmount), cornerStyle);
    case Kind::ellipse: return Path::ellipse(r);
    case Kind::capsule: return Path::capsule(r);
    }
    return {};
}

} // namespace ui
