/*
 * Holds the path data for the onboarding's line drawings and draws the check mark of the answer
 * tiles. Icon layers are built once from path strings into static tables and handed out by
 * reference, so callers can keep those references. The check mark is put together on each body
 * call from its shape, state and size.
 */
#include "Corve/onboarding/OnboardingIcons.hpp"

#include "Corve/interface/PathData.hpp"
#include "Corve/onboarding/NightLooks.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <array>

namespace corve {

namespace {

using Layers = std::vector<GlyphLayer>;

// The outline icons and the sun share this one stroke width, so a change here alters them
// together.
GlyphLayer stroke(std::string d) { return {std::move(d), GlyphLayer::Style::stroke(1.5)}; }
GlyphLayer fill(std::string d) { return {std::move(d), GlyphLayer::Style::fill()}; }

// Coordinates are units of the 18-unit square, with its centre at 9, 9. The three dots, for
// example, sit at x 4.5, 9 and 13.5, evenly spaced about the centre.
Layers build(OnboardingIcon icon) {
    switch (icon) {
    case OnboardingIcon::clock: return {stroke(svgCircle(9, 9, 7)), stroke("M9 5v4l2.5 1.5")};
    // Two arcs of radius 6 join the same two points, first the short way and then the long way
    // round. The relative step 7.7, 7.7 from 6.8, 3.5 returns to the start at 14.5, 11.2.
    case OnboardingIcon::moon: return {stroke("M14.5 11.2A6 6 0 0 1 6.8 3.5a6 6 0 1 0 7.7 7.7z")};
    case OnboardingIcon::chevrons: return {stroke("M5 4.5l4 3.5 4-3.5M5 9.5l4 3.5 4-3.5")};
    case OnboardingIcon::target: return {stroke(svgCircle(9, 9, 7)), stroke(svgCircle(9, 9, 3))};
    case OnboardingIcon::person: return {stroke(svgCircle(9, 6, 2.75)), stroke("M3.75 15a5.25 5.25 0 0 1 10.5 0")};
    case OnboardingIcon::dots:
        return {fill(svgCircle(4.5, 9, 1.25)), fill(svgCircle(9, 9, 1.25)), fill(svgCircle(13.5, 9, 1.25))};
    case OnboardingIcon::student:
        return {stroke("M2 6.5L9 3l7 3.5L9 10 2 6.5z"), stroke("M5 8.2V12c1 1 2.5 1.5 4 1.5s3-.5 4-1.5V8.2")};
    case OnboardingIcon::founder: return {stroke("M4 16V3"), stroke("M4 3.5h9l-2 3 2 3H4")};
    case OnboardingIcon::engineer: return {stroke("M6 5L2 9l4 4M12 5l4 4-4 4")};
    case OnboardingIcon::creative: return {stroke("M12.5 3l2.5 2.5-8 8L3.5 14.5l1-3.5 8-8z")};
    case OnboardingIcon::remote: return {stroke("M3 8l6-5 6 5v7H3V8z"), stroke("M7.5 15v-4h3v4")};
    case OnboardingIcon::parent:
        return {stroke(svgCircle(6.5, 5.5, 2.25)), stroke(svgCircle(12.5, 8, 1.75)),
                stroke("M2.5 15a4 4 0 0 1 8 0M10.5 15a2.5 2.5 0 0 1 5 0")};
    case OnboardingIcon::bed:
        return {stroke("M2 14V5M2 11h14v3M16 11V9a2 2 0 0 0-2-2H8v4"), stroke(svgCircle(5, 8.5, 1.5))};
    case OnboardingIcon::briefcase:
        return {stroke(svgRoundedRect(2.5, 5.5, 13, 9, 2)), stroke("M6.5 5.5V4a1 1 0 0 1 1-1h3a1 1 0 0 1 1 1v1.5")};
    case OnboardingIcon::plate:
        return {stroke(svgCircle(9, 9, 4.25)), stroke("M2.25 3v3.25a1.25 1.25 0 0 0 2.5 0V3M3.5 6.5V15"),
                stroke("M15.75 15V3c-1.25.9-2 2.4-2 4.5v1h2")};
    case OnboardingIcon::door: return {stroke(svgRoundedRect(4, 2.5, 10, 13, 2)), fill(svgCircle(11, 9, 0.9))};
    }
    // Reached only by a value outside the cases above, which then has no layers. Without a default
    // label, a compiler that checks enum switches can point out an icon left out.
    return {};
}

ui::StrokeStyle markStroke(double width) {
    ui::StrokeStyle s;
    s.width = width;
    s.cap = ui::LineCap::round;
    s.join = ui::LineJoin::round;
    s.miterLimit = 10;
    return s;
}

// The mark is kept from assistive technology, so whatever shows it has to state the selection
// itself.
ui::AccessibilityInfo hiddenFromAccessibility() {
    ui::AccessibilityInfo info;
    info.hidden = true;
    return info;
}

} // namespace

const std::vector<GlyphLayer>& layers(OnboardingIcon icon) {
    // Filled on the first call and indexed by the enumerator's value, so the values must run from
    // 0 without gaps and allOnboardingIcons must list each of them. An icon missing from that list
    // would give an empty set.
    static const std::array<Layers, allOnboardingIcons.size()> table = [] {
        std::array<Layers, allOnboardingIcons.size()> t;
        for (const OnboardingIcon i : allOnboardingIcons) t[static_cast<std::size_t>(i)] = build(i);
        return t;
    }();
    return table[static_cast<std::size_t>(icon)];
}

std::string_view rawValue(OnboardingIcon icon) {
    // The position in this table is the enumerator's value, so the names must stay in the enum's
    // order; the index is not checked.
    static constexpr std::array<std::string_view, 16> names{
        "clock",    "moon",     "chevrons", "target", "person", "dots",      "student", "founder",
        "engineer", "creative", "remote",   "parent", "bed",    "briefcase", "plate",   "door"};
    return names[static_cast<std::size_t>(icon)];
}

namespace OnboardingIconSets {
const std::vector<GlyphLayer>& clockLayers() {
    static const Layers l = build(OnboardingIcon::clock);
    return l;
}
const std::vector<GlyphLayer>& sunLayers() {
    // Eight rays around a circle of radius 3.2, mirrored about 9: the top ray runs from 1.8 to 3.6
    // and the bottom one from 14.4 to 16.2.
    static const Layers l{
        stroke(svgCircle(9, 9, 3.2)),
        stroke("M9 1.8v1.8M9 14.4v1.8M1.8 9h1.8M14.4 9h1.8M3.9 3.9l1.3 1.3M12.8 12.8l1.3 1.3M3.9 14.1l1.3-1.3M12.8 "
               "5.2l1.3-1.3")};
    return l;
}
const std::vector<GlyphLayer>& briefcaseLayers() {
    static const Layers l = build(OnboardingIcon::briefcase);
    return l;
}
} // namespace OnboardingIconSets

double NightCheck::markLineWidth(double size) {
    // Smaller marks get a relatively heavier line so that the tick stays readable. Size 14 gives
    // 2.2 × 14 / 20 = 1.54 points, size 18 gives 1.8 × 18 / 20 = 1.62.
    const double k = size < 16 ? 2.2 : size < 18 ? 2.0 : 1.8;
    return k * size / kMarkViewBox;
}

ui::View NightCheck::body(ui::Context&) const {
    std::vector<ui::View> layers;
    if (isOn) {
        // The corner radius grows with the size: 5.4 points at 18, 6 at 20.
        const ui::View filled = shape == Shape::circle
                                    ? ui::Circle().fill(OnboardingPalette::nightText())
                                    : ui::RoundedRectangle(size * 6 / 20).fill(OnboardingPalette::nightText());
        layers.push_back(filled);
        // The transition plays on the tick alone as it enters or leaves: it fades and scales from
        // 0.6.
        layers.push_back(ui::View(SVGShape{kMarkPathData, kMarkViewBox})
                             .stroke(OnboardingPalette::nightBg(), markStroke(markLineWidth(size)))
                             .transition(ui::Transition::opacity().combined(ui::Transition::scale(0.6)))
                             .id("mark"));
    } else if (shape == Shape::box) {
        const double radius = size <= 16 ? 5 : 6;
        ui::StrokeStyle rim;
        rim.width = 1;
        layers.push_back(ui::RoundedRectangle(radius).fill(OnboardingPalette::nightBg()));
        layers.push_back(ui::RoundedRectangle(radius).strokeBorder(OnboardingPalette::nightLine(), rim));
        // A blurred one-point dark line held at the top edge makes the well look sunken. The outer
        // frame stretches to the full box so that the line can be pinned to its top.
        layers.push_back(ui::ZStack(ui::Alignment::top(), {ui::RoundedRectangle(5)
                                                               .fill(ui::Color::rgb(0, 0, 0, 0.5))
                                                               .frame(std::nullopt, 1)
                                                               .blur(1)
                                                               .padding(ui::Edges::horizontal(), 2)})
                             .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity,
                                                    ui::Alignment::top()}));
    }
    // The fixed frame keeps the tile's layout steady, even for a circle that is off and has no
    // layers.
    return ui::ZStack(std::move(layers))
        .frame(size, size)
        .animation(ui::Animation::spring(0.22, 1), isOn)
        .accessibility(hiddenFromAccessibility());
}

} // namespace corve
