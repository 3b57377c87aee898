#pragma once

#include "ui/view/View.hpp"

namespace corve {

// The first-run onboarding. Not built yet: "Onboarding" and one button, "Finish setting up",
// which saves the state as it is and sets "corve.onboarded" (the root then reloads the model and
// shows the main window).
struct OnboardingFlow {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
