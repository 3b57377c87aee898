#include "ui/draw/Geometry.hpp"

#include <algorithm>

namespace ui {

Rect Rect::standardized() const {
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

Rect Rect::insetBy(double dx, double dy) const {
    Rect r{origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    if (r.size.width < 0) {
        r.origin.x = midX();
        r.size.width = 0;
    }
    if (r.size.height < 0) {
        r.origin.y = midY();
        r.size.height = 0;
    }
    return r;
}

Rect Rect::inset(const EdgeInsets& e) const {
    return {origin.x + e.leading, origin.y + e.top, std::max(0.0, size.width - e.leading - e.trailing),
            std::max(0.0, size.height - e.top - e.bottom)};
}

bool Rect::intersects(const Rect& o) const { return !intersection(o).isEmpty(); }

Rect Rect::intersection(const Rect& o) const {
    double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
    double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return fromEdges(x0, y0, x1, y1);
}

Rect Rect::united(const Rect& o) const {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return o;
    return fromEdges(std::min(minX(), o.minX()), std::min(minY(), o.minY()), std::max(maxX(), o.maxX()),
                     std::max(maxY(), o.maxY()));
}

Rect Rect::integral() const {
    if (isEmpty()) return {};
    return fromEdges(std::floor(minX()), std::floor(minY()), std::ceil(maxX()), std::ceil(maxY()));
}

AffineTransform AffineTransform::rotation(Angle angle) {
    double s = std::sin(angle.radians), c = std::cos(angle.radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
            c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = determinant();
    if (!isInvertible()) return {};
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

double AffineTransform::maxScale() const { return std::max(std::hypot(a, b), std::hypot(c, d)); }

Rect AffineTransform::apply(const Rect& r) const {
    if (isTranslationOnly()) return r.offsetBy(tx, ty);
    Point p[4] = {apply(r.origin), apply(Point{r.maxX(), r.minY()}), apply(Point{r.maxX(), r.maxY()}),
                  apply(Point{r.minX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect::fromEdges(x0, y0, x1, y1);
}

} // namespace ui
