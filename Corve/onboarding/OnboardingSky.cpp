/*
 * Turns one SkyState into two decorative views: a stack of light, glow and tint layers, and a sun
 * cut off at the horizon. Both glows share one path: a view's body passes four numbers to
 * glowCanvas, whose canvas calls drawGlow to fill a radial gradient. The views keep no state of
 * their own, so a new sky value is the only thing that changes them, apart from the speaking flag,
 * which brightens the sun.
 */
#include "Corve/onboarding/OnboardingSky.hpp"

#include "Corve/onboarding/NightLooks.hpp"

#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/OrbLayer.hpp"
#include "ui/view/AnimatableCanvas.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <vector>

namespace corve {

namespace {

ui::AccessibilityInfo hidden() {
    ui::AccessibilityInfo info;
    info.hidden = true;
    return info;
}

// The values are matched by position: width, height, centerY, alpha. A vector of any other length
// draws nothing instead of reading past its end.
ui::View glowCanvas(std::vector<double> values, ui::Color color) {
    return ui::AnimatableCanvas<std::vector<double>>(std::move(values),
                                                     [color](ui::CanvasContext& c, const std::vector<double>& v) {
                                                         if (v.size() == 4)
                                                             drawGlow(c.list, c.size, v[0], v[1], v[2], color, v[3]);
                                                     });
}

} // namespace

void drawGlow(ui::DisplayList& list, ui::Size size, double width, double height, double centerY, ui::Color color,
              double alpha) {
    // The comparisons are written as negations so that a NaN size or alpha is turned away too,
    // along with zero and negative ones.
    if (!(size.width > 0 && size.height > 0) || !(alpha > 0)) return;
    // Alpha is capped at 1, while the outer stop keeps the same colour at alpha 0, so the glow
    // fades out without drifting to another hue.
    const ui::Color inner = color.withAlpha(std::min(1.0, alpha)), outer = color.withAlpha(0);
    // Circles of radius rx about the centre, squeezed vertically to the ellipse (radii held at
    // 0.001 so that a zero size never divides by zero).
    const ui::RadialGradient g = ellipseGradient({width, height}, {0.5, centerY}, {{inner, 0}, {outer, 1}}, size);
    list.fill(ui::Path::rect({0, 0, size.width, size.height}), g);
}

ui::View SkyWarmth::body(ui::Context&) const {
    return glowCanvas({width, height, centerY, alpha}, OnboardingPalette::ember());
}

ui::View GlowFromBelow::body(ui::Context&) const {
    // A centre of 1.0 puts the ellipse on the bottom edge, so only its upper half falls inside the
    // canvas.
    return glowCanvas({0.9, 0.45, 1.0, alpha}, ui::Color::rgb(238 / 255.0, 123 / 255.0, 68 / 255.0));
}

ui::View OnboardingSkyView::body(ui::Context&) const {
    // The lights never change: each is drawn on a surface the renderer keeps, so a transition
    // redraws only the two glows and the opacities.
    return ui::ZStack({ui::View(CorveLight::nightfall()).drawingGroup(),
                       ui::View(SkyWarmth{sky.warmthWidth, sky.warmthHeight, sky.warmthY, sky.warmthAlpha}),
                       ui::View(GlowFromBelow{sky.glow}),
                       ui::Rectangle()
                           .fill(ui::Color::rgb(5 / 255.0, 8 / 255.0, 10 / 255.0))
                           .opacity(sky.cold * SkyMetrics::kColdOpacity),
                       ui::View(CorveLight::dawn()).drawingGroup().opacity(sky.day),
                       ui::View(CorveLight::snowfield()).drawingGroup().opacity(sky.snowfield)})
        .allowsHitTesting(false)
        .accessibility(hidden());
}

// Progress 0 gives 0.7 and progress 1 gives 1.0, so the sun starts most of the way up its range.
double CompanionSun::rise(const SkyState& sky) { return 0.7 + 0.3 * sky.progress; }
double CompanionSun::intensity(const SkyState& sky, bool speaking) {
    return sky.sunIntensity * (speaking ? SkyMetrics::kSpeakingBoost : 1.0);
}
double CompanionSun::size(const SkyState& sky) { return sky.sunSize * 0.066 * 0.7071 / 192; }

ui::View CompanionSun::body(ui::Context&) const {
    using namespace SkyMetrics;
    // The offset is that of the frame's corner, so half the frame is taken off to centre it.
    // Across, that is 980 / 2 - 640 / 2 = 170; with sunY at 449 the top is 129, and the sun's
    // centre lies exactly on the horizon.
    const ui::View sun = ui::View(EmberSun{rise(sky), intensity(sky, speaking), size(sky), false})
                             .frame(kSunFrame, kSunFrame)
                             .offset(kCanvasWidth / 2 - kSunFrame / 2, sky.sunY - kSunFrame / 2)
                             .opacity(sky.sunOpacity);
    // Top-leading alignment makes the sun's offset count from the canvas corner, the same origin
    // the horizon mask is measured from.
    return ui::ZStack(ui::Alignment::topLeading(), {sun})
        .frame(kCanvasWidth, kCanvasHeight, ui::Alignment::topLeading())
        .mask(ui::Rectangle().frame(kCanvasWidth, kHorizon), ui::Alignment::top())
        .animation(ui::Animation::easeInOut(kSpeakingDuration), speaking)
        .allowsHitTesting(false)
        .accessibility(hidden());
}

} // namespace corve
