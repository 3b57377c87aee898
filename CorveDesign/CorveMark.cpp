/*
 * Builds the arch and the half sun as filled paths in the design box and maps them into the target
 * rectangle. Both shapes go through fitting(), so they get the same scale and offset and stay
 * aligned when CorveMark stacks them. The view conversions hand the animated fraction to
 * ui::PathShape as data and rebuild the shape from whatever value comes back.
 */
#include "CorveDesign/CorveMark.hpp"

#include "CorveDesign/CorveColors.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corve {

namespace {

constexpr double kBox = 34;
constexpr double kGround = 31;
constexpr double kStroke = 3.6;
constexpr double kSunRadius = 5.5;
constexpr double pi = std::numbers::pi;

// Scales the design box to the shorter side of `in` and centres it.
ui::AffineTransform fitting(const ui::Rect& in, double& unit) {
    // A 68 × 100 rectangle gives a unit of 2 and a drawing 68 on each side, moved 0 across and 16
    // down.
    unit = std::min(in.width(), in.height()) / kBox;
    return {unit, 0, 0, unit, in.minX() + (in.width() - kBox * unit) / 2, in.minY() + (in.height() - kBox * unit) / 2};
}

double clampedUnit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

struct ArchHalves {
    ui::Path left, right;
};

// Each half: a 16-unit leg from the ground, then a quarter circle of radius 9 over to the apex.
const ArchHalves& halves() {
    static const ArchHalves built = [] {
        ArchHalves h;
        h.left.moveTo({8, kGround});
        h.left.lineTo({8, 15});
        // With y down, angle π is the arc's left end at (8, 15) and 3π/2 its top at (17, 6). The
        // right half turns the other way to the same apex, so both halves are equally long and
        // their tips climb level.
        h.left.addArc({17, 15}, 9, ui::Angle{pi}, ui::Angle{3 * pi / 2}, ui::ArcDirection::increasingAngle);
        h.right.moveTo({26, kGround});
        h.right.lineTo({26, 15});
        h.right.addArc({17, 15}, 9, ui::Angle{0}, ui::Angle{3 * pi / 2}, ui::ArcDirection::decreasingAngle);
        return h;
    }();
    return built;
}

} // namespace

ui::Path CorveArchShape::path(const ui::Rect& in) const {
    const double d = clampedUnit(drawn);
    if (d <= 0) return {};
    double unit = 0;
    const ui::AffineTransform t = fitting(in, unit);
    ui::StrokeStyle stroke;
    stroke.width = kStroke * unit;
    stroke.cap = ui::LineCap::round;
    stroke.join = ui::LineJoin::miter;
    stroke.miterLimit = 10;
    ui::Path result;
    // Trimming comes before stroking, so a partly drawn half still ends in a round cap. The
    // outline is made after the transform, which is why the stroke width was multiplied by the
    // unit.
    for (const ui::Path* half : {&halves().left, &halves().right})
        result.addPath(half->trimmed(0, d).transformed(t).strokedOutline(stroke));
    return result;
}

CorveArchShape::operator ui::View() const {
    return ui::PathShape({drawn}, [](const ui::Rect& r, const std::vector<double>& data) {
        return CorveArchShape{data.empty() ? 0.0 : data[0]}.path(r);
    });
}

ui::Path CorveSunShape::path(const ui::Rect& in) const {
    const double r = std::isfinite(rise) ? rise : 0.0;
    // At 0 the centre is 36.5 and the disc only touches the ground line; at 0.5 it is 33.75; at 1
    // it is 31, with the whole half disc above ground.
    const double centreY = r <= 0 ? kGround + kSunRadius : kGround + kSunRadius * (1 - std::min(1.0, r));
    ui::Path disc;
    disc.addArc({17, centreY}, kSunRadius, ui::Angle{pi}, ui::Angle{2 * pi}, ui::ArcDirection::increasingAngle);
    disc.close();
    double unit = 0;
    const ui::AffineTransform t = fitting(in, unit);
    return disc.intersection(ui::Path::rect({0, 0, kBox, kGround})).transformed(t);
}

CorveSunShape::operator ui::View() const {
    return ui::PathShape({rise}, [](const ui::Rect& r, const std::vector<double>& data) {
        return CorveSunShape{data.empty() ? 0.0 : data[0]}.path(r);
    });
}

ui::View CorveMark::body(ui::Context&) const {
    ui::AccessibilityInfo info;
    info.label = "Stillwend";
    return ui::ZStack({ui::View(CorveSunShape{rise}).fill(CorvePalette::ember.color()),
                       ui::View(CorveArchShape{drawn}).fill(CorvePalette::primary.color())})
        .aspectRatio(1, ui::ContentMode::fit)
        .accessibility(info);
}

} // namespace corve
