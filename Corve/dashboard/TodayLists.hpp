#pragma once
// The today screen's lists: the quick start (three session lengths over the remembered choices),
// the blocks coming up today with their chips, and the most used apps and sites of the day.

#include "kit/foundation/Date.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct Platform;
}

namespace corve {

class AppLibrary;
class MacModel;
class Navigator;

// Tiles of 25, 50 and 90 minutes; a tile starts a "Focus" session over the last focus session's
// choices and shows the focus screen.
struct QuickStart {
    static constexpr std::array<std::int64_t, 3> lengths{25, 50, 90};

    // Starts the session (nothing is started while one already runs, or without remembered
    // targets), then shows the focus screen.
    static void start(MacModel& model, Navigator& nav, platform::Platform* platform, std::int64_t minutes);

    ui::View body(ui::Context& ctx) const;
};

// One block in "Coming up today".
struct TodayRow {
    // What the chip at the row's end says.
    enum class Chip { now, later, tonight, usedUp, timeLeft, opensLeft };

    Rule rule;
    bool allDay = false;
    std::string time; // "09:00–12:00" on session rows, empty on limit rows
    std::string kind; // "Session, Harder", "Time Limit, 30 min a day", "Open Limit, 3 opens a day"
    Chip chip = Chip::now;
    std::string value; // "in 45 min" (later), the remaining duration (timeLeft), the opens left (opensLeft)
    Date start;        // a session's window start; the model's now on limit rows

    // The chip as the list draws it.
    ui::View chipView() const;
};

// The rows of the day in display order: the earliest session, every limit in stored order, then the
// other sessions by start (stable). Enabled standing blocks only; the current session is not a row.
std::vector<TodayRow> todayRows(const MacModel& model);

// "Coming up today": at most `limit` rows, or the empty sentence; a tap leads to Blocks.
struct ComingUp {
    std::int64_t limit = 4;
    ui::View body(ui::Context& ctx) const;
};

// One entry of "Most used today".
struct UsageRow {
    std::string name;
    double seconds = 0;
    double fraction = 0;
    std::string key; // the usage's key (bundle identifier or domain): the row's identity in the list
    ui::View body(ui::Context& ctx) const;
};

// The first user-perceived character of `name` (a whole grapheme, "É" of "Élodie"); empty for an
// empty name.
std::string firstCharacter(const std::string& name);
// The same, upper-cased.
std::string initialOf(const std::string& name);

// The day's top entries as rows: browsers lose the day's site time, entries under a minute are left
// out, the fraction is against the top entry; sites are named as recorded, apps by the library.
std::vector<UsageRow> mostUsedRows(const MacModel& model, std::int64_t limit, const AppLibrary& library);

// "Most used today": at most `limit` entries, or "Nothing yet today."; "Insights" opens Insights.
struct MostUsed {
    std::int64_t limit = 6;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
