#pragma once
// The popover's state blocks: what the system is doing right now and the one or two things that
// make sense then. Off (enforcement not running), idle (no current session: the next start and
// quick sessions), the running session on the canopy card, and the break. They change the model
// only by starting a quick session and ending a break; taking a break or ending a session opens
// the waiting room in the main window.

#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/Navigator.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {
struct Platform;
}

namespace corve {

class MacModel;

// Opens the main window, on the given screen when there is one.
using OpenMain = std::function<void(std::optional<Screen>)>;

struct OffBlock {
    OpenMain open;
    bool onboarded = false;

    struct Copy {
        std::string title, detail, button;
        friend bool operator==(const Copy&, const Copy&) = default;
    };
    static Copy copy(bool onboarded);
    ui::View body(ui::Context& ctx) const;
};

struct IdleBlock {
    OpenMain open;

    static constexpr std::array<std::int64_t, 3> kPresets{25, 50, 90};
    // The next start is named only this far ahead.
    static constexpr double kHorizon = 86400;

    struct NextStart {
        Rule rule;
        Date start;
    };
    // The earliest start within a day of the model's rules at `now`; the first rule wins a tie.
    static std::optional<NextStart> nextStart(const MacModel& model);
    // A "Focus" session of `minutes` over the remembered targets, remembering the choice; without
    // remembered targets the main window opens on the focus screen instead.
    static void startSession(MacModel& model, platform::Platform* platform, std::int64_t minutes, const OpenMain& open);
    ui::View body(ui::Context& ctx) const;
};

struct StillwendBlock {
    Rule rule;
    OpenMain open;

    static constexpr int kNameLimit = 3;

    // The passed fraction of the session at `at`: the one-off's own progress, else the share of its
    // active window (0 without one or for an empty window), not clamped.
    static double progress(const MacModel& model, const Rule& rule, Date at);
    // "Closed for now", or "Open for now" for an allow-only rule.
    static std::string heading(const Rule& rule);
    // The closed (or, allow-only, the open) apps and every site, at most three by name.
    static std::string names(const Rule& rule, const AppLibrary& library);
    // Asks for the waiting room of `purpose` for the rule, then opens the main window where it shows.
    static void openWaitingRoom(Navigator& navigator, const Rule& rule, WaitingRoomPurpose purpose,
                                const OpenMain& open);
    ui::View body(ui::Context& ctx) const;
};

struct BreakBlock {
    Rule rule;
    Date until;

    // "First break" … "Fifth break"; "Break 6", "Break 0".
    static std::string ordinal(std::int64_t n);
    // The share of the break passed at `at`: 1 − left ÷ the break's length. A length of zero or
    // less has no share to give: an empty bar.
    static double fraction(Date until, Date at, std::int64_t breakMinutes);
    // Ends the break at once, without a waiting room.
    static void backToWork(MacModel& model, const Rule& rule);
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
