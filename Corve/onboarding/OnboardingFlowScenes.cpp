#include "Corve/onboarding/OnboardingFlowScenes.hpp"

#include "Corve/account/AllSet.hpp"
#include "Corve/account/SignInSheet.hpp"
#include "Corve/account/WelcomeBack.hpp"

namespace corve {

ui::View onboardingSignInOverlay(const std::shared_ptr<OnboardingModel>& model, std::function<void()> onSignedIn) {
    return ui::View(SignInOverlay{&model->signIn(), [onSignedIn](SignInMode) {
                                      if (onSignedIn) onSignedIn();
                                  }});
}

ui::View onboardingAllSetScene(const std::shared_ptr<OnboardingModel>& model) { return ui::View(AllSetView{model}); }

ui::View onboardingWelcomeBackScene(const std::shared_ptr<OnboardingModel>& model) {
    return ui::View(WelcomeBackView{model});
}

} // namespace corve
