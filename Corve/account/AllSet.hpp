#pragma once
// The last step of the onboarding conversation: it greets the user by name, says when the plan's
// first block begins, and offers to open the app ("Open Stillwend", Return) or to start a
// 50-minute focus session from the plan at once. Both end the onboarding.

#include "ui/view/View.hpp"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Haptics;
}

namespace corve {

class MacModel;
class OnboardingModel;
struct OnboardingPlan;

struct AllSetView {
    std::shared_ptr<OnboardingModel> model;

    ui::View body(ui::Context& ctx) const;

    // "You're all set, Ann." or, without a name, "You're all set."
    static std::string title(const std::string& displayName);
    // The first session's line in its three pieces, the time set apart; none without a session.
    struct FirstSessionLine {
        std::string lead; // "Your first evening starts at "
        std::string time; // "21:00"
        std::string rest; // ".\nUntil then, Stillwend waits in your menu bar."
    };
    // Without a status area the rest says the app keeps running and where its window is found.
    static std::optional<FirstSessionLine> firstSessionLine(const OnboardingPlan& plan, bool hasStatusArea = true);

    // "Open Stillwend": ends the onboarding at once.
    static void openApp(OnboardingModel& model);
    // "Start a session now": a 50-minute "Focus" session from the plan's first rule when there is
    // one and an application model, then the onboarding ends.
    static void startSessionNow(OnboardingModel& model, MacModel* app, platform::Haptics* haptics);
};

} // namespace corve
