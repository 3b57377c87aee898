// The plan scene and its closed look.
#include "Corve/onboarding/OnboardingFlowScenes.hpp"
#include "Corve/onboarding/PlanView.hpp"

namespace corve {

ui::View onboardingPlanScene(const std::shared_ptr<OnboardingModel>& model) { return ui::View(PlanView(model)); }

} // namespace corve
