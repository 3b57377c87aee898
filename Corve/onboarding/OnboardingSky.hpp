#pragma once
// The sky behind every onboarding scene (night light, warm glow, ember glow from below, cold tint,
// dawn and snowfield) and the companion sun in front of it, masked at the horizon. Decoration
// only: no hits, hidden from accessibility. The flow animates every change of the sky state.

#include "Corve/onboarding/OnboardingLines.hpp"

#include "ui/draw/DisplayList.hpp"
#include "ui/view/View.hpp"

namespace corve {

namespace SkyMetrics {
inline constexpr double kCanvasWidth = 980;
inline constexpr double kCanvasHeight = 680;
inline constexpr double kHorizon = 449;  // nothing of the sun shows below this line
inline constexpr double kSunFrame = 640; // the sun's square frame
inline constexpr double kMinRadius = 0.001;
inline constexpr double kColdOpacity = 0.35; // of the cold tint at full strength
inline constexpr double kSpeakingBoost = 1.12;
inline constexpr double kSpeakingDuration = 0.42;
} // namespace SkyMetrics

// One radial glow: an ellipse of radii (width × W, height × H) around (W / 2, centerY × H) filled
// from `color` at `alpha` to clear, drawn as one path fill with one radial gradient.
void drawGlow(ui::DisplayList& list, ui::Size size, double width, double height, double centerY, ui::Color color,
              double alpha);

struct SkyWarmth {
    double width = 0, height = 0, centerY = 0, alpha = 0;
    ui::View body(ui::Context& ctx) const;
};

struct GlowFromBelow {
    double alpha = 0;
    ui::View body(ui::Context& ctx) const;
};

struct OnboardingSkyView {
    SkyState sky;
    ui::View body(ui::Context& ctx) const;
};

struct CompanionSun {
    SkyState sky;
    bool speaking = false;

    // The sun's values for a sky: rise, intensity and size.
    static double rise(const SkyState& sky);
    static double intensity(const SkyState& sky, bool speaking);
    static double size(const SkyState& sky);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
