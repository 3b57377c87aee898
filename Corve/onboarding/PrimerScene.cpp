// The permission primers.
#include "Corve/onboarding/OnboardingFlowScenes.hpp"
#include "Corve/onboarding/PrimerView.hpp"

namespace corve {

// Wraps a model and one permission in a PrimerView, so the flow gets a plain view.
ui::View onboardingPrimerScene(const std::shared_ptr<OnboardingModel>& model, const OnboardingPermission& permission) {
    return ui::View(PrimerView{model, permission});
}

} // namespace corve
