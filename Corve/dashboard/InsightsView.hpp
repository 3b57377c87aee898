#pragma once
// The insights screen: the span's dates and the week/month picker, one headline, three cards (time
// given back, focus, the daily score with its trend line), the day-by-day chart and the most-used
// list; the empty state while the span has no recorded day. Every render builds one InsightsData.

#include "Corve/dashboard/InsightsData.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <vector>

namespace corve {

struct InsightsView {
    // The weekly goal in seconds: the settings' minutes, 600 when unset.
    static double weeklyGoalSeconds(const std::optional<std::int64_t>& goalWeeklyMinutes);

    ui::View body(ui::Context& ctx) const;
};

// The score card's trend line: one bar per shown day, the best one standing out.
struct Spark {
    static constexpr double kHeight = 42;

    InsightsData data;

    // A week's seven days; in a month the days up to today, the last seven of them.
    std::vector<Usage> shown() const;
    // The earliest of the highest-scoring shown days (empty days score too); none when nothing is shown.
    std::optional<DayKey> best() const;
    // The bar's score: the day's score when recorded and not after today, else 0.
    std::int64_t value(const Usage& day) const;
    static double barHeight(std::int64_t value);

    ui::View bar(const Usage& day, const std::optional<DayKey>& best) const;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
