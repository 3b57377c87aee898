#pragma once
// Plain geometry values in points: y grows downwards, angles are measured from +x towards +y.

#include <cmath>
#include <numbers>

namespace ui {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    Point operator*(double s) const { return {x * s, y * s}; }
    Point operator-() const { return {-x, -y}; }
    Point& operator+=(Point o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    double length() const { return std::hypot(x, y); }
    static double distance(Point a, Point b) { return (a - b).length(); }
    static Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
};

// A rectangle by origin and size. A negative size is normalised by standardized(); the
// accessors below assume a standardised rectangle.
struct Rect {
    Point origin;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    static Rect fromEdges(double minX, double minY, double maxX, double maxY) {
        return {minX, minY, maxX - minX, maxY - minY};
    }

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

    Rect standardized() const;
    // Grows (negative) or shrinks (positive) every side by d; a rectangle shrunk past its
    // centre keeps its centre and collapses to zero size.
    Rect insetBy(double dx, double dy) const;
    Rect insetBy(double d) const { return insetBy(d, d); }
    Rect inset(const EdgeInsets& e) const;
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& o) const;
    Rect intersection(const Rect& o) const; // empty rectangle when they do not meet
    Rect united(const Rect& o) const;       // an empty operand is ignored
    Rect integral() const;                  // smallest rectangle of whole numbers containing this one
};

struct Angle {
    double radians = 0;
    friend bool operator==(const Angle&, const Angle&) = default;
    static Angle degrees(double d) { return {d * std::numbers::pi / 180.0}; }
    static Angle fromRadians(double r) { return {r}; }
    double toDegrees() const { return radians * 180.0 / std::numbers::pi; }
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(Angle angle);

    bool isIdentity() const { return *this == AffineTransform{}; }
    bool isTranslationOnly() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    // `this` first, then `next`: (p → next(this(p))).
    AffineTransform concatenating(const AffineTransform& next) const;
    // Operations applied before the existing transform, in the transform's own space.
    AffineTransform translatedBy(double x, double y) const { return translation(x, y).concatenating(*this); }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    AffineTransform rotatedBy(Angle angle) const { return rotation(angle).concatenating(*this); }
    double determinant() const { return a * d - b * c; }
    bool isInvertible() const { return std::isfinite(determinant()) && determinant() != 0; }
    AffineTransform inverted() const; // identity when not invertible
    // The larger factor by which lengths grow, used to turn point radii into pixels.
    double maxScale() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Rect apply(const Rect& r) const; // bounding box of the transformed rectangle
};

} // namespace ui
