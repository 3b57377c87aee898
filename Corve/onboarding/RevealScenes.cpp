// The hard news and the two reveals.
#include "Corve/onboarding/OnboardingFlowScenes.hpp"
#include "Corve/onboarding/RevealViews.hpp"

namespace corve {

ui::View onboardingHardNewsScene(const std::shared_ptr<OnboardingModel>& model) {
    return ui::View(HardNewsView{model});
}

ui::View onboardingRevealScene(const std::shared_ptr<OnboardingModel>& model, bool good) {
    return ui::View(RevealView{model, good ? RevealView::Kind::good : RevealView::Kind::hard});
}

} // namespace corve
