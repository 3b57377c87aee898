#include "Corve/account/SunriseMark.hpp"

#include "Corve/account/AccountViewSupport.hpp"
#include "Corve/onboarding/ColdOpen.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/OrbLayer.hpp"

#include "ui/view/Views.hpp"

namespace corve {

ui::Animation SunriseMark::motion(bool reduceMotion) {
    // Reduced motion still moves the sun, but within 0.15 instead of 1.2.
    return reduceMotion ? ui::Animation::easeInOut(0.15) : ui::Animation::timingCurve(0.45, 0, 0.2, 1, 1.2);
}

ui::View SunriseMark::body(ui::Context& ctx) const {
    ui::StrokeStyle arch = account::lineOf(6, ui::LineCap::round);
    arch.join = ui::LineJoin::miter;
    arch.miterLimit = 10;
    return ui::ZStack(ui::Alignment::bottom(),
                      {ui::View(EmberSun{rise(risen), 1, 0.55, true})
                           .frame(220, 120)
                           .animation(motion(ctx.environment().reduceMotion), risen),
                       ui::View(ColdOpenArch{1}).stroke(CorveColors{}.primary(), arch).frame(92, 150),
                       ui::Rectangle().fill(ui::Color::hex(account::kLine)).frame(220, 1)})
        .accessibility(account::hiddenFromAccessibility());
}

} // namespace corve
