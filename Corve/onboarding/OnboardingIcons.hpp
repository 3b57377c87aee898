#pragma once
// The onboarding's small line drawings: the sixteen icons answer options carry, the three layer
// sets of the plan scene, and the round or square check mark of the answer tiles. Icons are
// path data drawn by the interface kit's Glyph, not images.

#include "Corve/interface/Icons.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"

#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corve {

// The icons themselves (`OnboardingIcon`) are named with the catalogue's options. Every path lies in
// an 18-unit square; the answer tiles draw them at 18 points.
inline constexpr std::array<OnboardingIcon, 16> allOnboardingIcons{
    OnboardingIcon::clock,    OnboardingIcon::moon,      OnboardingIcon::chevrons, OnboardingIcon::target,
    OnboardingIcon::person,   OnboardingIcon::dots,      OnboardingIcon::student,  OnboardingIcon::founder,
    OnboardingIcon::engineer, OnboardingIcon::creative,  OnboardingIcon::remote,   OnboardingIcon::parent,
    OnboardingIcon::bed,      OnboardingIcon::briefcase, OnboardingIcon::plate,    OnboardingIcon::door};

inline constexpr double kOnboardingIconViewBox = 18;

// The icon's layers, first drawn first; built once per icon.
const std::vector<GlyphLayer>& layers(OnboardingIcon icon);
std::string_view rawValue(OnboardingIcon icon);

// The plan scene's shared sets, each built once on first use.
namespace OnboardingIconSets {
const std::vector<GlyphLayer>& clockLayers();
const std::vector<GlyphLayer>& sunLayers();
const std::vector<GlyphLayer>& briefcaseLayers();
} // namespace OnboardingIconSets

// The answer tiles' check mark: a filled circle or rounded square with a tick when on; when off a
// circle shows nothing and a box shows an empty dark well.
struct NightCheck {
    enum class Shape : std::uint8_t { circle, box };
    Shape shape = Shape::circle;
    bool isOn = false;
    double size = 18;

    static constexpr const char* kMarkPathData = "M6 10.3l2.6 2.6 5.4-5.6";
    static constexpr double kMarkViewBox = 20;
    // The tick's line width at a side of `size` points: 2.2, 2.0 or 1.8 units of the 20-unit box.
    static double markLineWidth(double size);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
