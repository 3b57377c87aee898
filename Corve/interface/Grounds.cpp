/*
 * Composes the window backgrounds and the title row from lights, grain and plain shapes. Each
 * ground first chooses between a ready-made CorveLight and a stack of its own, by the live flag or
 * by the colour scheme. The title row uses fixed side slots around a flexible middle.
 */
#include "Corve/interface/Grounds.hpp"

#include "Corve/interface/Lights.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/OrbLayer.hpp"

#include "ui/view/Views.hpp"

namespace corve {

ui::View CanopyGround::body(ui::Context&) const {
    if (!live) return CorveLight::canopy();
    // One group, so the grain's blend acts only on the light beneath it.
    return ui::ZStack({CanopyLight{intensity, 1, !moving}, CorveGrain{CorveLightSpec::canopy().grain}})
        .compositingGroup();
}

ui::View DawnGround::body(ui::Context& ctx) const {
    if (ctx.environment().colorScheme != ui::ColorScheme::dark) return CorveLight::dawn();
    // The ember colour fades from 0.45 opacity through 0.12 to clear at 0.75; ending on the same
    // hue at zero opacity avoids a tint of another colour at the rim.
    constexpr std::uint32_t ember = 0xE5642E;
    const EllipseLight glow{{0.9, 0.7},
                            {0.5, 1.0},
                            {{ui::Style(ui::Color::hex(ember, 0.45)), 0},
                             {ui::Style(ui::Color::hex(ember, 0.12)), 0.45},
                             {ui::Style(ui::Color::hex(ember, 0)), 0.75}}};
    return ui::ZStack({ui::Rectangle().fill(CorveColors{}.nightSurface()), glow,
                       CorveGrain{CorveLightSpec::nightfall().grain}})
        .compositingGroup();
}

ui::View FullWindowTitleBar::body(ui::Context&) const {
    // Both side slots are 120 points wide and the two spacers share the rest equally, which keeps
    // the centre view in the middle whatever the trailing view holds.
    return ui::HStack(ui::VerticalAlignment::center,
                      {ui::Rectangle().fill(ui::Style(ui::Color::rgb(0, 0, 0, 0))).frame(kSideWidth, kButtonsHeight),
                       ui::Spacer(), center, ui::Spacer(),
                       trailing.frame(kSideWidth, std::nullopt, ui::Alignment::trailing())})
        .padding(ui::Edges::horizontal(), kPadding)
        .frame(std::nullopt, kHeight);
}

} // namespace corve
