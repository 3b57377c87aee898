#pragma once

#include "ui/view/View.hpp"

namespace corve {

class AppDelegate;

struct DelegateKey {
    using Value = AppDelegate*;
    static Value defaultValue() { return nullptr; }
};

// The main window's root: the onboarding until "corve.onboarded" is set, then the main window.
// Setting the flag reloads the model once; signing out clears it.
struct AppRoot {
    enum class Route { app, onboarding };
    static constexpr double kOnboardingMinimumWidth = 980;
    static constexpr double kOnboardingMinimumHeight = 680;

    ui::View body(ui::Context& ctx) const;
    static Route route(bool onboarded);
};

} // namespace corve
