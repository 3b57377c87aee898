#include "Corve/onboarding/OnboardingFlowScenes.hpp"

#include "Corve/account/AllSet.hpp"
#include "Corve/account/SignInSheet.hpp"
#include "Corve/account/WelcomeBack.hpp"

#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/shell/ShellEnvironment.hpp"

#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <string>
#include <utility>

namespace corve {

namespace {

using Move = std::function<void(OnboardingModel&, MacModel*)>;

ui::View key(std::string title, std::function<void()> action) {
    return ui::Button(ui::Text(std::move(title)), std::move(action), SnowKeyStyle{48, 22, false});
}

// A scene that is not built yet: its title, and a key that makes the model's move.
struct StandInScene {
    std::shared_ptr<OnboardingModel> model;
    std::string title;
    Move move;
    bool day = false;

    ui::View body(ui::Context& ctx) const {
        std::weak_ptr<OnboardingModel> weak = model;
        MacModel* app = ctx.env<ModelKey>();
        const Move act = move;
        const ui::View heading =
            corveText(ui::Text(title), CorveTextSpec(CorveTypeface::sans, 28, 34, 0, CorveWeight::bold))
                .foregroundStyle(day ? OnboardingPalette::ink() : OnboardingPalette::nightText());
        return ui::VStack(ui::HorizontalAlignment::center, 24,
                          {heading, key("Continue",
                                        [weak, act, app] {
                                            if (const auto m = weak.lock()) act(*m, app);
                                        })})
            .frame(
                ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, ui::Alignment::center()});
    }
};

} // namespace

ui::View onboardingSignInOverlay(const std::shared_ptr<OnboardingModel>& model, std::function<void()> onSignedIn) {
    return ui::View(SignInOverlay{&model->signIn(), [onSignedIn](SignInMode) {
                                      if (onSignedIn) onSignedIn();
                                  }});
}

ui::View onboardingAllSetScene(const std::shared_ptr<OnboardingModel>& model) { return ui::View(AllSetView{model}); }

ui::View onboardingWelcomeBackScene(const std::shared_ptr<OnboardingModel>& model) {
    return ui::View(WelcomeBackView{model});
}

ui::View onboardingPrimerScene(const std::shared_ptr<OnboardingModel>& model, const OnboardingPermission& permission) {
    const std::string title = permission.kind() == OnboardingPermission::Kind::accessibility   ? "Accessibility"
                              : permission.kind() == OnboardingPermission::Kind::notifications ? "Notifications"
                                                                                               : "Open at login";
    return ui::View(StandInScene{model, title, [](OnboardingModel& m, MacModel*) { m.skipPrimer(); }});
}

ui::View onboardingHardNewsScene(const std::shared_ptr<OnboardingModel>& model) {
    return ui::View(StandInScene{model, "The hard news", [](OnboardingModel& m, MacModel*) { m.advance(); }});
}

ui::View onboardingRevealScene(const std::shared_ptr<OnboardingModel>& model, bool good) {
    return ui::View(StandInScene{model, good ? "The good news" : "What it adds up to",
                                 [](OnboardingModel& m, MacModel*) { m.advance(); }});
}

ui::View onboardingPlanScene(const std::shared_ptr<OnboardingModel>& model) {
    return ui::View(StandInScene{model,
                                 model->currentStep().is(OnboardingStep::Case::closed) ? "Door closed" : "Your plan",
                                 [](OnboardingModel& m, MacModel* app) { m.closeDoor(app); }, true});
}

} // namespace corve
