#pragma once
// A vector path of lines and Bézier curves, in points, y downwards. Arcs and rounded corners
// are stored as cubic curves. A path is a plain value: copy it, transform it, compare it.

#include "ui/draw/Geometry.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ui {

enum class FillRule : std::uint8_t { nonZero, evenOdd };
enum class LineCap : std::uint8_t { butt, round, square };
enum class LineJoin : std::uint8_t { miter, round, bevel };
// Circular corners are quarter circles; continuous corners ease from the straight edge into
// the curve, so curvature has no jump where edge and corner meet.
enum class CornerStyle : std::uint8_t { circular, continuous };
// Increasing angle runs clockwise on screen (from +x towards +y).
enum class ArcDirection : std::uint8_t { increasingAngle, decreasingAngle };

struct StrokeStyle {
    double width = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash; // on/off lengths in points; empty for a solid line
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

// One open or closed run of straight segments, the flattened form of a subpath.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
    friend bool operator==(const Polyline&, const Polyline&) = default;
};

class Path {
public:
    enum class Verb : std::uint8_t { move, line, quad, cubic, close };
    // move/line: points[0]; quad: control points[0], end points[1];
    // cubic: controls points[0] and points[1], end points[2]; close: none.
    struct Element {
        Verb verb = Verb::move;
        Point points[3] = {};
        friend bool operator==(const Element&, const Element&) = default;
        Point end() const;
    };

    Path() = default;

    static Path rect(const Rect& r);
    static Path ellipse(const Rect& r);
    static Path capsule(const Rect& r);
    // Corner radius is clamped to 0 … half the shorter side.
    static Path roundedRect(const Rect& r, double cornerRadius, CornerStyle style = CornerStyle::continuous);

    void moveTo(Point p);
    void lineTo(Point p); // from (0, 0) when the path has no current point
    void quadTo(Point control, Point end);
    void cubicTo(Point control1, Point control2, Point end);
    void close();

    // A circular arc from `start` to `end` angle in the given direction. It is joined to the
    // current point by a line, or starts a new subpath when there is none.
    void addArc(Point center, double radius, Angle start, Angle end, ArcDirection direction);
    // An arc of the unit circle from `start` through `delta` (positive: increasing angle),
    // mapped by `transform`, joined to the current point like addArc.
    void addRelativeArc(Point center, double radius, Angle start, Angle delta);
    void addTransformedUnitArc(Angle start, Angle delta, const AffineTransform& transform);
    // An elliptical arc from the current point to `end` in the endpoint form of path data:
    // radii, x-axis rotation, large-arc and sweep flags. Zero radii or an end equal to the
    // current point give a straight line; radii too small to reach `end` are scaled up.
    void addEllipticalArc(double rx, double ry, Angle xAxisRotation, bool largeArc, bool sweep, Point end);
    void addRect(const Rect& r);
    void addEllipse(const Rect& r);
    void addRoundedRect(const Rect& r, double cornerRadius, CornerStyle style = CornerStyle::continuous);
    void addPath(const Path& other);
    void addPath(const Path& other, const AffineTransform& transform);

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    std::optional<Point> currentPoint() const;
    friend bool operator==(const Path&, const Path&) = default;

    // Tight bounds of the drawn curve (not of the control points); empty rect for an empty path.
    Rect bounds() const;
    Path transformed(const AffineTransform& t) const;
    // Whether a fill of the path under `rule` covers p; open subpaths count as closed.
    bool contains(Point p, FillRule rule = FillRule::nonZero) const;
    // Straight-segment approximation, no point farther than `tolerance` from the curve.
    std::vector<Polyline> flattened(double tolerance = 0.05) const;
    // Total length of all subpaths, closing segments included.
    double length() const;
    // The part between two fractions of the total length (clamped to 0…1); empty when
    // from >= to. Curves are cut, not flattened.
    Path trimmed(double from, double to) const;
    // The outline a stroke of `style` covers, to be filled with the non-zero rule.
    Path strokedOutline(const StrokeStyle& style) const;
    // The area covered by both fills (each under its own rule), as a non-zero path.
    Path intersection(const Path& other, FillRule rule = FillRule::nonZero,
                      FillRule otherRule = FillRule::nonZero) const;
    // Area of the fill under `rule`, from the flattened outline (used by tests and hit slop).
    double area(FillRule rule = FillRule::nonZero) const;

private:
    void appendArc(Angle start, Angle delta, const AffineTransform& transform, double maxPiece);

    std::vector<Element> elements_;
    Point subpathStart_{};
    bool hasCurrent_ = false;
};

// A shape that can be fitted into any rectangle and inset, as views use them.
struct Shape {
    enum class Kind : std::uint8_t { rectangle, roundedRectangle, ellipse, capsule };
    Kind kind = Kind::rectangle;
    double cornerRadius = 0;
    CornerStyle cornerStyle = CornerStyle::continuous;
    double insetAmount = 0;
    friend bool operator==(const Shape&, const Shape&) = default;

    static Shape rectangle() { return {}; }
    static Shape roundedRectangle(double radius, CornerStyle style = CornerStyle::continuous) {
        return {Kind::roundedRectangle, radius, style, 0};
    }
    static Shape ellipse() { return {Kind::ellipse, 0, CornerStyle::continuous, 0}; }
    static Shape capsule() { return {Kind::capsule, 0, CornerStyle::circular, 0}; }

    // Shrinks the shape by `amount` on every side; a rounded rectangle's radius shrinks with it.
    Shape inset(double amount) const;
    Path path(const Rect& in) const;
};

} // namespace ui
