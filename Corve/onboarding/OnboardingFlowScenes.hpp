#pragma once
// The scenes of the onboarding the flow shows, each behind one function: the sign-in sheet over
// the cold open, the all-set and welcome-back scenes, the permission primers, the hard news and
// the reveals, and the plan.

#include "Corve/onboarding/OnboardingModel.hpp"

#include "ui/view/View.hpp"

#include <functional>
#include <memory>

namespace corve {

// Over the cold open while the model's sign-in presenter has a mode; nothing otherwise.
// `onSignedIn` runs when the sheet reports a completed sign-in.
ui::View onboardingSignInOverlay(const std::shared_ptr<OnboardingModel>& model, std::function<void()> onSignedIn);
// The last scene of a conversation path; reads the application model from the environment.
ui::View onboardingAllSetScene(const std::shared_ptr<OnboardingModel>& model);
// The first scene of a returning user with a saved plan; reads the application model too.
ui::View onboardingWelcomeBackScene(const std::shared_ptr<OnboardingModel>& model);
// The primer of one permission; each primer step is a scene of its own.
ui::View onboardingPrimerScene(const std::shared_ptr<OnboardingModel>& model, const OnboardingPermission& permission);
ui::View onboardingHardNewsScene(const std::shared_ptr<OnboardingModel>& model);
// `good`: the years the plan wins back; otherwise the days and years of screen time.
ui::View onboardingRevealScene(const std::shared_ptr<OnboardingModel>& model, bool good);
// The plan and, on the step after it, its closed look; reads the application model too.
ui::View onboardingPlanScene(const std::shared_ptr<OnboardingModel>& model);

} // namespace corve
