#pragma once
// The scenes of the onboarding that other parts of the app draw, each behind one function the flow
// calls: the sign-in sheet over the cold open, the all-set and welcome-back scenes, and (until
// they land) the permission primers, the reveals and the plan. Each stand-in is a plain scene with
// a title and a "Continue" key that makes the model's move.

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

// Stand-ins of the scenes still to come.
ui::View onboardingPrimerScene(const std::shared_ptr<OnboardingModel>& model, const OnboardingPermission& permission);
ui::View onboardingHardNewsScene(const std::shared_ptr<OnboardingModel>& model);
ui::View onboardingRevealScene(const std::shared_ptr<OnboardingModel>& model, bool good);
ui::View onboardingPlanScene(const std::shared_ptr<OnboardingModel>& model);

} // namespace corve
