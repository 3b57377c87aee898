/*
 * Builds the arch from two mirrored halves and stands it on a horizon line. `ColdOpenArch::path`
 * cuts both halves to the same fraction and maps them from the design space into the given
 * rectangle; the view conversion hands `drawn` to the shape as a number and calls `path` again
 * with the number it gets back. `ColdOpenView::body` turns `stage` into a drawn value of 0 or 1
 * and lets `rising` fade the whole box.
 */
#include "Corve/onboarding/ColdOpen.hpp"

#include "Corve/onboarding/NightLooks.hpp"

#include "CorveDesign/CorveMotion.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <numbers>

namespace corve {

namespace {

// One half of the arch in the 132 × 216 design space: the leg up from the foot, then the quarter
// circle of radius 54 around (66, 66) to the apex.
ui::Path half(bool left) {
    // The feet lie 54 to either side of the center x of 66, so the legs end at (12, 66) and (120,
    // 66), exactly where the arcs begin.
    const double footX = left ? 12 : 120;
    ui::Path p;
    p.moveTo({footX, 212});
    p.lineTo({footX, 66});
    // Angles run from +x towards +y (down): the left half turns up from π to 3π/2, the right one
    // from 0 back to −π/2.
    if (left)
        p.addArc({66, 66}, 54, ui::Angle::fromRadians(std::numbers::pi), ui::Angle::fromRadians(1.5 * std::numbers::pi),
                 ui::ArcDirection::increasingAngle);
    else
        p.addArc({66, 66}, 54, ui::Angle::fromRadians(0), ui::Angle::fromRadians(-0.5 * std::numbers::pi),
                 ui::ArcDirection::decreasingAngle);
    return p;
}

} // namespace

ui::Path ColdOpenArch::path(const ui::Rect& r) const {
    using namespace ColdOpenMetrics;
    // The negated comparison also turns NaN into an empty path.
    if (!(drawn > 0)) return {};
    static const ui::Path left = half(true), right = half(false);
    // A value past 1, as from an overshooting animation, counts as fully drawn.
    const double fraction = std::min(1.0, drawn);
    ui::Path out = left.trimmed(0, fraction);
    out.addPath(right.trimmed(0, fraction));
    // A rectangle 264 wide and 216 high doubles x and keeps y: the foot at (12, 212) lands at (24,
    // 212) from its corner.
    return out.transformed(
        ui::AffineTransform{r.width() / kArchWidth, 0, 0, r.height() / kArchHeight, r.minX(), r.minY()});
}

ColdOpenArch::operator ui::View() const {
    return ui::PathShape({drawn}, [](const ui::Rect& r, const std::vector<double>& v) {
        return ColdOpenArch{v.empty() ? 0 : v[0]}.path(r);
    });
}

ui::View ColdOpenView::body(ui::Context& ctx) const {
    using namespace ColdOpenMetrics;
    const bool reduceMotion = ctx.environment().reduceMotion;
    const bool standing = stage >= 1;
    ui::StrokeStyle stroke;
    stroke.width = kLineWidth;
    stroke.cap = ui::LineCap::round;
    stroke.join = ui::LineJoin::miter;
    stroke.miterLimit = 10;
    const ui::View arch =
        ui::View(ColdOpenArch{standing ? 1.0 : 0.0})
            .stroke(OnboardingPalette::nightPrimary(), stroke)
            .frame(kArchWidth, kArchHeight)
            .animation(reduceMotion ? CorveAnimations{}.reduced() : CorveAnimations{}.stillhold(), standing);
    const ui::Color line = OnboardingPalette::nightLine();
    const ui::View horizon =
        ui::Rectangle()
            .fill(ui::Style::linearGradient(
                {{line.withAlpha(0), 0}, {line, 0.25}, {line, 0.75}, {line.withAlpha(0), 1}}, {0, 0.5}, {1, 0.5}))
            .frame(kBoxWidth, 1)
            .opacity(standing ? 1 : 0);
    const ui::View box = ui::ZStack(ui::Alignment::bottom(), {arch, horizon})
                             .frame(kBoxWidth, kBoxHeight)
                             .opacity(rising ? 0 : 1)
                             .animation(ui::Animation::easeInOut(kRisingDuration), rising);
    ui::AccessibilityInfo info;
    info.hidden = true;
    // The offset puts the top left of the box at x = 490 − 180 = 310 and y = 339 − 110 = 229.
    return ui::ZStack(ui::Alignment::topLeading(),
                      {box.offset(kBoxCenterX - kBoxWidth / 2, kBoxCenterY - kBoxHeight / 2)})
        .frame(980, 680, ui::Alignment::topLeading())
        .accessibility(info);
}

} // namespace corve
