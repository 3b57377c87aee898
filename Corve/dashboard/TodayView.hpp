#pragma once
// The today screen: the greeting, the now-line or the session pill, then either the running session
// (a compact goal and the session card) or the goal card, the stats row, and the lists of the day:
// coming up, the quick start (only while nothing runs) and the most used apps and sites. It keeps
// nothing: every evaluation reads the model and the navigator from the environment.

#include "kit/foundation/Date.hpp"
#include "ui/view/View.hpp"
#include "ui/view/Views.hpp"

#include <optional>
#include <string>
#include <vector>

namespace corve {

class MacModel;

struct TodayView {
    // "Good morning" up to 11 o'clock, "Good afternoon" 12–17, "Good evening" from 18, by the hour of
    // the model's now in the current calendar; ", Name." with a first name, else ".".
    static std::string greeting(const MacModel& model);
    // The same for a given hour and name.
    static std::string greeting(int hour, const std::optional<std::string>& firstName);
    // "Nothing is blocked right now." and, when a rule's next window starts later on the same day
    // (within a day of now), its name and start: the earliest start, the first stored rule on a tie.
    static std::vector<ui::Span> nowLineRuns(const MacModel& model);
    static ui::View nowLine(const MacModel& model);

    ui::View body(ui::Context& ctx) const;
};

// "Stillwend until 14:00" on a soft green capsule, with a dot.
struct StillwendPill {
    Date until;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
