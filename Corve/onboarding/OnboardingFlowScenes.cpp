/*
 * Wraps each onboarding scene in one function that returns a finished ui::View, so a caller needs
 * the model type but none of the scene types. The scene views are built with the caller's shared
 * model, and the functions keep no state between calls.
 */
#include "Corve/onboarding/OnboardingFlowScenes.hpp"

#include "Corve/account/AllSet.hpp"
#include "Corve/account/SignInSheet.hpp"
#include "Corve/account/WelcomeBack.hpp"
#include "Corve/onboarding/PlanView.hpp"
#include "Corve/onboarding/PrimerView.hpp"
#include "Corve/onboarding/RevealViews.hpp"

namespace corve {

ui::View onboardingSignInOverlay(const std::shared_ptr<OnboardingModel>& model, std::function<void()> onSignedIn) {
    // The overlay is given the address of the presenter, not the shared model, so the model has to
    // outlive it. The reported mode is dropped, and an empty onSignedIn is allowed.
    return ui::View(SignInOverlay{&model->signIn(), [onSignedIn](SignInMode) {
                                      if (onSignedIn) onSignedIn();
                                  }});
}

ui::View onboardingAllSetScene(const std::shared_ptr<OnboardingModel>& model) { return ui::View(AllSetView{model}); }

ui::View onboardingWelcomeBackScene(const std::shared_ptr<OnboardingModel>& model) {
    return ui::View(WelcomeBackView{model});
}

ui::View onboardingPrimerScene(const std::shared_ptr<OnboardingModel>& model, const OnboardingPermission& permission) {
    return ui::View(PrimerView{model, permission});
}

ui::View onboardingPlanScene(const std::shared_ptr<OnboardingModel>& model) { return ui::View(PlanView(model)); }

ui::View onboardingHardNewsScene(const std::shared_ptr<OnboardingModel>& model) {
    return ui::View(HardNewsView{model});
}

ui::View onboardingRevealScene(const std::shared_ptr<OnboardingModel>& model, bool good) {
    return ui::View(RevealView{model, good ? RevealView::Kind::good : RevealView::Kind::hard});
}

} // namespace corve
