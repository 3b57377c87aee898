/*
 * Checks path geometry against values worked out by hand: length, trimming, containment, area,
 * bounds, stroking, intersection, arcs and transforms. Paths are built through two helpers, one
 * for half of an arch and one for straight polylines, and resulting rectangles are compared edge
 * by edge within a tolerance. Cases that differ only in their data sit in tables that a loop runs
 * through. Coordinates have y growing downwards, so an angle of 3π/2 points to the top of a shape.
 * Each test builds its own paths, so the tests can run in any order.
 */
#include "ui/draw/Path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace ui;
constexpr double pi = std::numbers::pi;

namespace {

// One half of a doorway arch: a 16-unit leg and a quarter circle of radius 9.
Path archHalf(bool left) {
    Path p;
    if (left) {
        p.moveTo({8, 31});
        p.lineTo({8, 15});
        // The arc starts at angle π, the point (8, 15) where the leg ends, so the joining line
        // adds no length. It ends at (17, 6), the crown.
        p.addArc({17, 15}, 9, Angle{pi}, Angle{3 * pi / 2}, ArcDirection::increasingAngle);
    } else {
        p.moveTo({26, 31});
        p.lineTo({26, 15});
        // Decreasing from 0 to 3π/2 means going back to -π/2, a quarter turn over the top to the
        // same crown (17, 6). Increasing would sweep three quarters, round the bottom.
        p.addArc({17, 15}, 9, Angle{0}, Angle{3 * pi / 2}, ArcDirection::decreasingAngle);
    }
    return p;
}

// The first point becomes the move and the others lines. An empty list gives an empty path, and a
// closed polyline must not repeat its first point, since the close draws that edge.
Path polyline(std::initializer_list<Point> points, bool closed = false) {
    Path p;
    bool first = true;
    for (Point q : points) {
        if (first)
            p.moveTo(q);
        else
            p.lineTo(q);
        first = false;
    }
    if (closed) p.close();
    return p;
}

// Compares the four edges, not origin and size, so the tolerance holds for each side by itself. A
// failure is reported at these lines and carries the case's name only where the caller has set a
// scoped trace.
void expectRect(const Rect& actual, const Rect& expected, double tolerance) {
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
    EXPECT_NEAR(actual.maxX(), expected.maxX(), tolerance);
    EXPECT_NEAR(actual.maxY(), expected.maxY(), tolerance);
}

// Signed curvature of a segment at parameter 0 or 1, for continuity checks.
double cubicCurvature(Point p0, Point p1, Point p2, Point p3, double t) {
    // First derivative of the cubic: the three control point differences weighted by the quadratic
    // Bernstein terms.
    auto d = [&](double s) {
        double u = 1 - s;
        return (p1 - p0) * (3 * u * u) + (p2 - p1) * (6 * u * s) + (p3 - p2) * (3 * s * s);
    };
    // Second derivative, which runs linearly from the bend at p1 to the bend at p2.
    auto dd = [&](double s) { return (p2 - p1 * 2 + p0) * (6 * (1 - s)) + (p3 - p2 * 2 + p1) * (6 * s); };
    Point v = d(t), a = dd(t);
    // Cross product of velocity and acceleration over speed cubed. The speed must not be zero: at
    // parameter 0 the velocity is 3 (p1 - p0), so a control point lying on its end point would
    // divide by zero.
    return (v.x * a.y - v.y * a.x) / std::pow(v.length(), 3);
}

} // namespace

TEST(PathTest, LengthOfLinesCurvesAndClosedShapes) {
    Path rounded = Path::roundedRect({0, 0, 100, 40}, 10, CornerStyle::circular);
    Path quad;
    quad.moveTo({0, 0});
    quad.quadTo({5, 0}, {10, 0}); // a straight quadratic
    struct Case {
        const char* name;
        Path path;
        double length;
    };
    // The rounded rectangle loses two radii at each corner and gains a whole circle: 280 - 80 +
    // 62.83 = 262.83. The arch half is its leg plus a quarter of a circle of radius 9: 16 + 14.14.
    const Case cases[] = {
        {"line", polyline({{0, 0}, {3, 4}}), 5},
        {"closed rect counts its closing edge", Path::rect({0, 0, 10, 20}), 60},
        {"circle", Path::ellipse({0, 0, 20, 20}), 2 * pi * 10},
        {"circular rounded rect", rounded, 2 * (100 + 40) - 8 * 10 + 2 * pi * 10},
        {"arch half", archHalf(true), 16 + 4.5 * pi},
        {"two subpaths",
         [] {
             Path p = polyline({{0, 0}, {10, 0}});
             // The gap from (10, 0) to (0, 5) is not drawn and must not count: 10 + 4 = 14.
             p.addPath(polyline({{0, 5}, {0, 9}}));
             return p;
         }(),
         14},
        {"quadratic", quad, 10},
        {"empty", Path{}, 0},
    };
    // The tolerance is a thousandth of the expected length, but at least 1e-3, so that the empty
    // path with length 0 can still be compared.
    for (const auto& c : cases) EXPECT_NEAR(c.path.length(), c.length, 1e-3 * std::max(1.0, c.length)) << c.name;
}

TEST(PathTest, TrimKeepsTheRequestedStretchOfLength) {
    struct Case {
        const char* name;
        Path path;
        double from, to;
        Rect bounds;
        double length;
    };
    // The square's rows also fix the order of a rectangle's edges: from the origin along the top,
    // down the right side, back along the bottom, with the left side as the closing edge. A
    // quarter of the length is one edge of 10.
    const Case cases[] = {
        // Half of an arch half is 15.07 units of the leg from its foot, and no arc.
        {"half an arch half", archHalf(true), 0, 0.5, Rect::fromEdges(8, 31 - (8 + 2.25 * pi), 8, 31), 8 + 2.25 * pi},
        {"second edge of a square", Path::rect({0, 0, 10, 10}), 0.25, 0.5, {10, 0, 0, 10}, 10},
        {"the closing edge", Path::rect({0, 0, 10, 10}), 0.75, 1, {0, 0, 0, 10}, 10},
        {"across two subpaths",
         [] {
             Path p = polyline({{0, 0}, {10, 0}});
             // The fractions count over both subpaths together, 20 units in all: 0.25 to 0.75
             // keeps x from 5 to 10 of the first line and 0 to 5 of the second.
             p.addPath(polyline({{0, 5}, {10, 5}}));
             return p;
         }(),
         0.25,
         0.75,
         {0, 0, 10, 5},
         10},
        {"clamped fractions", polyline({{0, 0}, {10, 0}}), -1, 2, {0, 0, 10, 0}, 10},
        {"empty range", polyline({{0, 0}, {10, 0}}), 0.6, 0.6, {}, 0},
        {"reversed range", polyline({{0, 0}, {10, 0}}), 0.8, 0.2, {}, 0},
    };
    for (const auto& c : cases) {
        Path t = c.path.trimmed(c.from, c.to);
        EXPECT_NEAR(t.length(), c.length, 1e-3) << c.name;
        // Where nothing is kept there are no bounds worth comparing; the result has to be an empty
        // path, not a stretch of length zero.
        if (c.length > 0) {
            expectRect(t.bounds(), c.bounds, 1e-3);
        } else {
            EXPECT_TRUE(t.isEmpty()) << c.name;
        }
    }
    // Curves are cut, not flattened: the arc stays one cubic piece per quarter at most.
    Path upper = archHalf(false).trimmed(0.6, 1);
    // The leg takes up 16 of the 30.14 units, about 0.53, so a trim from 0.6 begins within the arc
    // and no line may be left.
    for (const auto& e : upper.elements()) EXPECT_NE(e.verb, Path::Verb::line);
    // Trimming up to 1 must end on the path's own end point, the crown of the arch.
    EXPECT_NEAR(upper.currentPoint()->x, 17, 1e-6);
    EXPECT_NEAR(upper.currentPoint()->y, 6, 1e-6);
    // A whole closed subpath stays closed.
    EXPECT_EQ(Path::rect({0, 0, 4, 4}).trimmed(0, 1).elements().back().verb, Path::Verb::close);
}

TEST(PathTest, ContainmentFollowsTheFillRule) {
    Path sameDirection = Path::rect({0, 0, 30, 30});
    // Both squares run the same way, so the inner one has winding number 2: inside by the non-zero
    // rule, outside by the even-odd rule.
    sameDirection.addRect({10, 10, 10, 10});
    Path opposite = Path::rect({0, 0, 30, 30});
    // These points go down first, against the direction of the outer rectangle, so the windings
    // cancel to 0 and the inner square is outside by both rules.
    opposite.addPath(polyline({{10, 10}, {10, 20}, {20, 20}, {20, 10}}, true));
    Path open = polyline({{0, 0}, {10, 0}, {10, 10}}); // filled as if closed
    struct Case {
        const char* name;
        const Path& path;
        Point p;
        bool nonZero, evenOdd;
    };
    const Case cases[] = {
        {"inner square, same winding", sameDirection, {15, 15}, true, false},
        {"ring, same winding", sameDirection, {5, 5}, true, true},
        {"inner square, opposite winding", opposite, {15, 15}, false, false},
        {"outside", sameDirection, {35, 5}, false, false},
        {"open path closes implicitly", open, {8, 2}, true, true},
        {"open path, other side", open, {2, 8}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path.contains(c.p, FillRule::nonZero), c.nonZero) << c.name;
        EXPECT_EQ(c.path.contains(c.p, FillRule::evenOdd), c.evenOdd) << c.name;
    }
    Path circle = Path::ellipse({0, 0, 20, 20});
    // Points a tenth inside and a tenth outside the radius of 10, on the diagonal, so the curve
    // may stray by less than 0.1 there.
    EXPECT_TRUE(circle.contains({10 + 9.9 / std::sqrt(2), 10 + 9.9 / std::sqrt(2)}));
    EXPECT_FALSE(circle.contains({10 + 10.1 / std::sqrt(2), 10 + 10.1 / std::sqrt(2)}));
}

TEST(PathTest, ContinuousRoundedRectEdgeCases) {
    const Rect r{10, 20, 100, 40};
    // Radius 0 or below is a plain rectangle.
    for (double radius : {0.0, -5.0}) {
        Path p = Path::roundedRect(r, radius);
        EXPECT_EQ(p, Path::rect(r)) << radius;
    }
    // Half the height: capsule ends; larger radii clamp to it.
    Path half = Path::roundedRect(r, 20);
    expectRect(half.bounds(), r, 1e-9);
    // A circle of radius 20 and a middle of 60 by 40, about 3656.6. The tolerance leaves room for
    // ends that are not exactly circular.
    EXPECT_NEAR(half.area(), pi * 400 + 60 * 40, 5);
    EXPECT_EQ(Path::roundedRect(r, 500), half);
    // Corners cut more than circular ones of the same radius, and stay inside the rectangle.
    Path continuous = Path::roundedRect(r, 12), circular = Path::roundedRect(r, 12, CornerStyle::circular);
    expectRect(continuous.bounds(), r, 1e-9);
    EXPECT_LT(continuous.area(), circular.area());
    // For comparison, on a circular corner of radius 12 a point 1.5 in from both edges lies 14.85
    // from the corner's centre, thus outside, and one 6 in lies 8.49 from it, thus inside.
    EXPECT_FALSE(continuous.contains({r.minX() + 1.5, r.minY() + 1.5}));
    EXPECT_TRUE(continuous.contains({r.minX() + 6, r.minY() + 6}));
}

TEST(PathTest, ContinuousCornersHaveNoCurvatureJump) {
    for (double radius : {12.0, 16.0, 19.0}) { // full easing, then less as room runs out
        Path p = Path::roundedRect({0, 0, 100, 40}, radius);
        std::vector<std::pair<double, double>> ends; // curvature at each segment's start and end
        Point current{};
        for (const auto& e : p.elements()) {
            // A straight segment has no curvature at either end, so a corner has to ease in from
            // zero where it meets one.
            if (e.verb == Path::Verb::line) ends.emplace_back(0, 0);
            if (e.verb == Path::Verb::cubic)
                ends.emplace_back(cubicCurvature(current, e.points[0], e.points[1], e.points[2], 0),
                                  cubicCurvature(current, e.points[0], e.points[1], e.points[2], 1));
            // A cubic's elements hold only its control points and its end, so its start has to be
            // carried over from the element before.
            if (e.verb != Path::Verb::close) current = e.end();
        }
        // Four sides and four single-cubic corners would make eight segments. More than that shows
        // that corners are made of several pieces, and that there are joints to compare.
        ASSERT_GT(ends.size(), 8u);
        for (size_t i = 0; i + 1 < ends.size(); ++i) {
            double jump = std::abs(ends[i].second - ends[i + 1].first);
            // A circular corner would jump by 1/radius where it meets the straight side; the
            // joints here may show at most a thousandth of that.
            EXPECT_LT(jump, 1e-3 / radius) << "radius " << radius << " joint " << i;
        }
    }
}

TEST(PathTest, StrokeOutlineBounds) {
    auto stroke = [](LineCap cap, LineJoin join, double limit = 10) {
        StrokeStyle s;
        s.width = 2;
        s.cap = cap;
        s.join = join;
        s.miterLimit = limit;
        return s;
    };
    Path line = polyline({{0, 0}, {10, 0}});
    Path corner = polyline({{0, 10}, {10, 10}, {10, 0}});
    Path spike = polyline({{0, 0}, {20, 2}, {0, 4}}); // about 11.4° between the legs
    struct Case {
        const char* name;
        const Path& path;
        StrokeStyle style;
        Rect bounds;
    };
    // With a width of 2 the outline reaches 1 to each side, and round and square caps also 1 past
    // the ends. The bevelled spike's butt ends lean with its legs, which puts their corners about
    // 0.1 left of x = 0.
    const Case cases[] = {
        {"butt cap", line, stroke(LineCap::butt, LineJoin::miter), {0, -1, 10, 2}},
        {"round cap", line, stroke(LineCap::round, LineJoin::miter), {-1, -1, 12, 2}},
        {"square cap", line, stroke(LineCap::square, LineJoin::miter), {-1, -1, 12, 2}},
        {"miter join", corner, stroke(LineCap::butt, LineJoin::miter), Rect::fromEdges(0, 0, 11, 11)},
        {"round join", corner, stroke(LineCap::butt, LineJoin::round), Rect::fromEdges(0, 0, 11, 11)},
        // The miter would reach 1/sin(5.7°) ≈ 10 half-widths past the tip: the limit of 4 bevels it.
        {"miter over the limit", spike, stroke(LineCap::butt, LineJoin::miter, 4),
         Rect::fromEdges(-0.1, -0.99, 20.1, 4.99)},
    };
    for (const auto& c : cases) expectRect(c.path.strokedOutline(c.style).bounds(), c.bounds, 0.12);
    Path spikeMiter = spike.strokedOutline(stroke(LineCap::butt, LineJoin::miter, 20));
    // With a limit of 20 the miter is kept, and its tip lies about 10 past x = 20, near 30.
    EXPECT_GT(spikeMiter.bounds().maxX(), 28);
    // The arch's round caps reach half the width below the ground line.
    StrokeStyle arch{3.6, LineCap::round, LineJoin::miter, 10, {}, 0};
    EXPECT_NEAR(archHalf(true).strokedOutline(arch).bounds().maxY(), 31 + 1.8, 1e-3);
    // Dashes leave gaps.
    StrokeStyle dashed = stroke(LineCap::butt, LineJoin::miter);
    // Two units drawn and two left out: x = 1 falls in the first dash, x = 3 in the first gap.
    dashed.dash = {2, 2};
    Path dashes = polyline({{0, 0}, {10, 0}}).strokedOutline(dashed);
    EXPECT_TRUE(dashes.contains({1, 0}));
    EXPECT_FALSE(dashes.contains({3, 0}));
    EXPECT_TRUE(line.strokedOutline(stroke(LineCap::butt, LineJoin::miter, 10)).contains({5, 0.9}));
    EXPECT_TRUE(Path{}.strokedOutline(stroke(LineCap::butt, LineJoin::miter)).isEmpty());
    StrokeStyle none;
    none.width = 0;
    EXPECT_TRUE(line.strokedOutline(none).isEmpty());
}

TEST(PathTest, IntersectionArea) {
    Path halfDisc; // a half disc of radius 5.5 sitting 2.75 below the line y = 31
    // From π up to 2π the arc passes over the top at y = 28.25, so the half disc rises 2.75 above
    // y = 31.
    halfDisc.addArc({17, 33.75}, 5.5, Angle{pi}, Angle{2 * pi}, ArcDirection::increasingAngle);
    halfDisc.close();
    Path evenOddRing = Path::rect({0, 0, 20, 20});
    evenOddRing.addRect({5, 5, 10, 10});
    struct Case {
        const char* name;
        Path a;
        Path b;
        FillRule ruleA;
        double area;
        double tolerance;
    };
    // The disc is cut through its centre, leaving half of 100π. The ring's top half is 20 by 10
    // less the 10 by 5 part of the hole that lies in it.
    const Case cases[] = {
        {"overlapping squares", Path::rect({0, 0, 10, 10}), Path::rect({5, 5, 10, 10}), FillRule::nonZero, 25, 1e-6},
        {"disjoint", Path::rect({0, 0, 10, 10}), Path::rect({20, 0, 5, 5}), FillRule::nonZero, 0, 1e-9},
        {"disc and half plane", Path::ellipse({0, 0, 20, 20}), Path::rect({-5, -5, 30, 15}), FillRule::nonZero, 50 * pi,
         0.3},
        // The part of a sunken half disc above the ground line: a segment of height 2.75.
        {"risen sun", halfDisc, Path::rect({0, 0, 34, 31}), FillRule::nonZero,
         5.5 * 5.5 * std::acos(0.5) - 2.75 * std::sqrt(5.5 * 5.5 - 2.75 * 2.75), 0.1},
        {"even-odd ring", evenOddRing, Path::rect({0, 0, 20, 10}), FillRule::evenOdd, 200 - 50, 1e-6},
    };
    for (const auto& c : cases) {
        Path i = c.a.intersection(c.b, c.ruleA);
        // A fixed allowance plus 0.2 percent of the area, so a disjoint pair must come out at
        // practically zero while curved shapes get some room.
        EXPECT_NEAR(i.area(), c.area, c.tolerance + c.area * 2e-3) << c.name;
    }
}

TEST(PathTest, EllipticalArcsInEndpointForm) {
    auto arc = [](double rx, double ry, double rotation, bool large, bool sweep, Point end) {
        Path p;
        p.moveTo({0, 0});
        p.addEllipticalArc(rx, ry, Angle::degrees(rotation), large, sweep, end);
        return p;
    };
    struct Case {
        const char* name;
        Path path;
        Rect bounds;
    };
    // Radii of 1 cannot span a chord of 10, so they grow to 5. For the large arc the centre lies
    // √(100 - 25) = 8.66 above the chord, which puts the top at -18.66. Turned by 90 degrees, the
    // ellipse's radius of 10 runs along y and exactly spans the 20 units.
    const Case cases[] = {
        {"zero radius is a line", arc(0, 5, 0, false, true, {10, 0}), {0, 0, 10, 0}},
        {"radii scaled up to a half circle, sweep on", arc(1, 1, 0, false, true, {10, 0}), {0, -5, 10, 5}},
        {"sweep off bulges the other way", arc(1, 1, 0, false, false, {10, 0}), {0, 0, 10, 5}},
        {"large arc of a bigger circle", arc(10, 10, 0, true, true, {10, 0}), Rect::fromEdges(-5, -18.66, 15, 0)},
        {"rotated ellipse, exact fit", arc(10, 5, 90, false, true, {0, 20}), Rect::fromEdges(0, 0, 5, 20)},
    };
    for (const auto& c : cases) expectRect(c.path.bounds(), c.bounds, 1e-2);
    // Two half circles of a circle path close on themselves.
    Path circle;
    circle.moveTo({2.8, 10});
    // The chord of 12.4 is the full diameter, so both arcs are half circles. The same sweep with
    // the chord reversed gives the other half.
    circle.addEllipticalArc(6.2, 6.2, Angle{}, true, false, {15.2, 10});
    circle.addEllipticalArc(6.2, 6.2, Angle{}, true, false, {2.8, 10});
    circle.close();
    expectRect(circle.bounds(), Rect::fromEdges(2.8, 3.8, 15.2, 16.2), 1e-6);
    EXPECT_NEAR(circle.length(), 2 * pi * 6.2, 1e-3);
}

// Where subpaths begin without a move of their own: a drawing verb with no current point starts at
// the origin, one after a close at the start of the closed subpath; a lone move counts; a close
// before anything is nothing. Curves reach past their end points.
TEST(PathTest, BoundsFollowWhereEachSubpathBegins) {
    struct Case {
        const char* name;
        std::function<void(Path&)> make;
        Rect bounds;
    };
    const Case cases[] = {
        {"line without a move",
         [](Path& p) {
             p.lineTo({10, 5});
         },
         Rect::fromEdges(0, 0, 10, 5)},
        {"after a close, from the closed subpath's start",
         [](Path& p) {
             p.moveTo({5, 5});
             p.lineTo({10, 5});
             p.lineTo({10, 10});
             p.close();
             p.lineTo({20, 20});
         },
         Rect::fromEdges(5, 5, 20, 20)},
        {"a lone move",
         [](Path& p) {
             p.moveTo({0, 0});
             p.lineTo({1, 1});
             p.moveTo({30, -4});
         },
         Rect::fromEdges(0, -4, 30, 1)},
        {"a close before anything",
         [](Path& p) {
             p.close();
             p.moveTo({2, 2});
             p.lineTo({4, 4});
         },
         Rect::fromEdges(2, 2, 4, 4)},
        {"a quad's bulge",
         [](Path& p) {
             p.moveTo({0, 0});
             // A quadratic reaches half the height of its control point here, 5 of 10; bounds
             // taken from the control points would be too tall.
             p.quadTo({5, 10}, {10, 0});
         },
         Rect::fromEdges(0, 0, 10, 5)},
        {"a cubic after a close",
         [](Path& p) {
             p.moveTo({0, 0});
             p.lineTo({4, 0});
             p.close();
             // Starts at (0, 0), where the closed subpath began. With both control points at y = 8
             // the curve peaks at three quarters of that, 6.
             p.cubicTo({0, 8}, {4, 8}, {4, 0});
         },
         Rect::fromEdges(0, 0, 4, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Path p;
        c.make(p);
        // The tolerance is tight enough to demand the curves' exact extremes, not those of a
        // coarse flattening.
        expectRect(p.bounds(), c.bounds, 1e-9);
    }
}

TEST(PathTest, CircularArcsFollowTheirDirection) {
    expectRect(archHalf(true).bounds(), Rect::fromEdges(8, 6, 17, 31), 1e-9);
    expectRect(archHalf(false).bounds(), Rect::fromEdges(17, 6, 26, 31), 1e-9);
    // Without a current point an arc starts its own subpath; with one it joins by a line.
    Path p;
    p.addArc({0, 0}, 10, Angle{0}, Angle{pi / 2}, ArcDirection::increasingAngle);
    EXPECT_EQ(p.elements().front().verb, Path::Verb::move);
    EXPECT_NEAR(p.currentPoint()->y, 10, 1e-12);
    // An arc with no sweep adds nothing of its own, which leaves the joining line from (0, 10) to
    // (-10, 0) as the last element.
    p.addArc({0, 0}, 10, Angle{pi}, Angle{pi}, ArcDirection::increasingAngle);
    EXPECT_EQ(p.elements().back().verb, Path::Verb::line);
}

TEST(PathTest, TransformsAndInsetShapes) {
    // A quarter turn takes (x, y) to (-y, x), so the height of 20 becomes the span from -20 to 0
    // in x.
    Path r = Path::rect({0, 0, 10, 20}).transformed(AffineTransform::rotation(Angle::degrees(90)));
    expectRect(r.bounds(), Rect::fromEdges(-20, 0, 0, 10), 1e-9);
    Path moved = Path::rect({0, 0, 10, 20}).transformed(AffineTransform::translation(5, 5).scaledBy(2, 2));
    expectRect(moved.bounds(), {5, 5, 20, 40}, 1e-9); // scaled first, then moved

    Shape rim = Shape::roundedRectangle(10).inset(0.5);
    // An inset moves every side in and takes the same amount off the radius, 10 - 0.5 = 9.5, so
    // the rim stays parallel to the outer edge.
    EXPECT_EQ(rim.path({0, 0, 100, 50}), Path::roundedRect({0.5, 0.5, 99, 49}, 9.5));
    // An inset larger than the radius leaves no rounding: the radius stops at zero and the path
    // equals a plain rectangle.
    EXPECT_EQ(Shape::roundedRectangle(2).inset(4).path({0, 0, 100, 50}), Path::rect({4, 4, 92, 42}));
    expectRect(Shape::capsule().inset(-2).path({0, 0, 40, 10}).bounds(), {-2, -2, 44, 14}, 1e-9);
    expectRect(Shape::ellipse().path({0, 0, 40, 10}).bounds(), {0, 0, 40, 10}, 1e-9);

    // Elements are kept as added, consecutive moves too; a segment after a close starts
    // from where the closed subpath began.
    Path p;
    p.moveTo({1, 2});
    p.moveTo({3, 4});
    p.lineTo({5, 4});
    p.close();
    p.lineTo({3, 9});
    // Five calls give six elements, because the line after the close is preceded by a move that
    // the path adds itself.
    ASSERT_EQ(p.elements().size(), 6u);
    EXPECT_EQ(p.elements()[1].verb, Path::Verb::move);
    EXPECT_EQ(p.elements()[4].verb, Path::Verb::move);
    // The added move goes to the start of the subpath just closed, (3, 4), not to the earlier lone
    // move at (1, 2).
    EXPECT_EQ(p.elements()[4].points[0], (Point{3, 4}));
}
