/*
 * Draws a badge's arch and sun as two shapes in one 34-unit view box, so they stay aligned at any
 * size. The caller picks the path in sun from streakSuns or focusSuns; body takes its line widths
 * from widths() and lets earned choose the fill, dashes and colours.
 */
#include "Corve/dashboard/MilestoneArch.hpp"

#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/interface/PathData.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

// The unlit colour of locked arches and suns; no design token.
ui::Style unlit() { return lightDarkColor(0xC9D2C8, 0x25322C); }

} // namespace

const std::vector<std::string>& streakSuns() {
    static const std::vector<std::string> suns{"M14 31a3 3 0 0 1 6 0z", "M12 31a5 5 0 0 1 10 0z",
                                               "M10.5 31a6.5 6.5 0 0 1 13 0z", svgCircle(17, 22, 5)};
    return suns;
}

// Half-discs rest their flat side on y = 31, where the arch's legs end; the two full circles have
// centres at 25 and 19.
const std::vector<std::string>& focusSuns() {
    static const std::vector<std::string> suns{"M14.5 31a2.5 2.5 0 0 1 5 0z",  "M13 31a4 4 0 0 1 8 0z",
                                               "M11.5 31a5.5 5.5 0 0 1 11 0z", "M10 31a7 7 0 0 1 14 0z",
                                               svgCircle(17, 25, 4.5),         svgCircle(17, 19, 5)};
    return suns;
}

MilestoneArch::Widths MilestoneArch::widths(double size) {
    const double u = size / kViewBox;
    return Widths{u, 2.6 * u, 1.2 * u, 2 * u};
}

ui::View MilestoneArch::body(ui::Context&) const {
    const Widths w = widths(size);
    const CorveColors colors;
    ui::View sunLayer = ui::View(SVGShape{sun, kViewBox});
    if (earned) {
        sunLayer = sunLayer.fill(colors.ember());
    } else {
        ui::StrokeStyle outline;
        outline.width = w.sun;
        outline.dash = {w.dash, w.dash};
        sunLayer = sunLayer.stroke(unlit(), outline);
    }
    ui::StrokeStyle archLine;
    archLine.width = w.arch;
    archLine.cap = ui::LineCap::round;
    ui::View arch =
        ui::View(SVGShape{kMilestoneArchPathData, kViewBox}).stroke(earned ? colors.primary() : unlit(), archLine);
    // The arch comes last so that its line lies over the sun.
    return ui::ZStack({sunLayer, arch}).frame(size, size);
}

} // namespace corve
