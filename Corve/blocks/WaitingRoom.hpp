#pragma once
// The waiting room: the countdown card that stands between the user and every way out of a
// running block that its difficulty still allows (a break, ending a session, uninstalling), and
// the goal sentence it shares with the block screen and the settings pane.

#include "Corve/shell/Navigator.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corve {

// "You said you'd " + the goal in the second person + "."; "You set this block up for a reason."
// without a goal (none, empty, or nothing left after trimming white space and punctuation).
std::string reasonLine(const std::optional<std::string>& goal);

// Whether the desktop's keyboard moves focus to every control (the focus ring's starting state).
// Linux desktops have no such setting: it reads false, and the ring comes on when focus moves.
inline constexpr bool kFullKeyboardAccess = false;

// The card. Its caller gives the wait and what the two buttons do; the card counts down, shows the
// texts and reports the choice. It never closes itself. Its clocks, timers and run loop come from
// the platform in the environment (ui::PlatformKey); both the digits and the end of the wait follow
// the monotonic clock, so a wall-clock change cannot make them disagree.
struct WaitingRoomCard {
    // The navigator's requests carry the same value.
    using Purpose = WaitingRoomPurpose;
    enum class Action { back, proceed };
    // What Space should run now (an empty function: nothing).
    using FocusedAction = std::function<void()>;

    static constexpr double kRedrawInterval = 0.25;
    static constexpr double kWidth = 480;

    Rule rule;
    std::int64_t wait = 0; // seconds
    std::int64_t breaksTaken = 0;
    std::int64_t breakMinutes = 5;
    std::optional<std::string> goal;
    Purpose purpose = Purpose::takeBreak;
    std::function<void()> onBack;
    std::function<void()> onProceed;
    // Told the focused action whenever the focus or the end of the wait changes; none: the host
    // handles Space itself.
    std::function<void(FocusedAction)> onFocusedAction;

    // The line under the reason: how breaks go, or what ending early costs.
    struct NoteRun {
        std::string text;
        bool isDuration = false; // set in the mono face
        friend bool operator==(const NoteRun&, const NoteRun&) = default;
    };
    std::vector<NoteRun> note() const;
    std::string noteText() const;
    std::string proceedLabel() const;
    // The figure for the seconds still to wait (rounded up), and the bar's fraction.
    static std::string figure(double remaining);
    double fraction(double remaining) const;

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
