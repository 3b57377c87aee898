#include "Corve/onboarding/OnboardingFlow.hpp"

#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

namespace corve {

ui::View OnboardingFlow::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const CorveColors colors;
    ui::View finish = ui::Button(corveText(ui::Text(std::string("Finish setting up")),
                                           CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::bold))
                                     .foregroundStyle(colors.onPrimary())
                                     .padding(ui::Edges::horizontal(), 20)
                                     .frame(std::nullopt, 44)
                                     .background(ui::Capsule().fill(colors.text())),
                                 [model, platform] {
                                     if (model) model->commit(model->state());
                                     if (platform) platform->defaults.setBool(MacModel::kOnboardedKey, true);
                                 });
    return ui::VStack(
               ui::HorizontalAlignment::center, 24.0,
               {corveText(ui::Text(std::string("Onboarding")), CorveTextRole::display).foregroundStyle(colors.text()),
                finish})
        .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity});
}

} // namespace corve
