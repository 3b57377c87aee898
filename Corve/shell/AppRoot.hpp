#pragma once

#include "ui/view/View.hpp"

namespace corve {

class AppDelegate;

struct DelegateKey {
    using Value = AppDelegate*;
    static Value defaultValue() { return nullptr; }
};

// The main window's root: the onboarding until "corve.onboarded" is set, then the main window.
// Finishing the onboarding reloads the model once. Signing out brings the onboarding back through
// a flag of its own, so that the account never touches what enforcement reads.
struct AppRoot {
    enum class Route { app, onboarding };
    static constexpr double kOnboardingMinimumWidth = 980;
    static constexpr double kOnboardingMinimumHeight = 680;

    ui::View body(ui::Context& ctx) const;
    static Route route(bool onboarded, bool afterSignOut = false);
};

} // namespace corve
