#pragma once
// The milestones screen: the four streak milestones and the six focus-hours milestones as badges
// with an arch and a sun, earned ones lit with the day they were earned, the next one with a
// progress bar, each section headed by the way to its next milestone. Reads the model only.

#include "kit/engine/History.hpp"
#include "kit/engine/Milestones.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corve {

// The figures of one evaluation of the screen.
struct MilestoneFigures {
    std::vector<Milestone> streaks; // thresholds 3, 7, 30, 100
    std::vector<Milestone> focus;   // thresholds 1, 10, 50, 100, 500, 1000
    std::int64_t currentStreak = 0;
    double totalFocus = 0; // seconds, today included

    static MilestoneFigures of(const History& history, const Usage& today, const Calendar& calendar);
};

struct MilestonesView {
    // "Next: 7 days, 2 days from now", or "Every streak milestone, kept.".
    static std::string streakSummary(const MilestoneFigures& figures);
    // "9 hr so far. Next: 10 hr", the threshold grouped by the calendar's locale.
    static std::string focusSummary(const MilestoneFigures& figures, const Calendar& calendar);

    ui::View body(ui::Context& ctx) const;
};

struct StreakBadge {
    Milestone milestone;
    int index = 0;
    std::int64_t current = 0;
    bool isNext = false;
    ui::View body(ui::Context& ctx) const;
};

struct FocusBadge {
    Milestone milestone;
    int index = 0;
    double total = 0;

    // The first focus-hours milestone beyond the total (strictly); 0 when none is.
    static int nextIndex(double total);
    // ceiling(threshold − total hours), never below 0.
    static std::int64_t hoursToGo(std::int64_t threshold, double total);
    ui::View body(ui::Context& ctx) const;
};

// The badge's content on its surface: the raised card when earned, else a flat one.
ui::View badgeSurface(ui::View content, bool earned);

// A whole number with the locale's digit grouping ("1,000" in US English).
std::string groupedNumber(std::int64_t value, const std::string& localeId);
// The day as day of the month and full month name ("March 5").
std::string earnedDateText(const DayKey& day, const Calendar& calendar);

} // namespace corve
