#pragma once

#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/DateInterval.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/TimeOfDay.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

namespace corve {

// A weekly schedule: on each listed weekday a window opens at `start` and closes at `end`, on the
// same day when end is later than start, else on the next day. A window belongs to the weekday on
// which it starts: {Friday} 22:00-02:00 covers Friday night into Saturday morning.
// Windows contain their start and exclude their end.
struct Schedule {
    std::set<std::int64_t> days; // weekdays as the calendar numbers them: 1 = Sunday … 7 = Saturday
    TimeOfDay start;
    TimeOfDay end;

    // {1, 2, 3, 4, 5, 6, 7}.
    static const std::set<std::int64_t>& everyDay();

    // True when start ≥ end: equal start and end make a window of a full day.
    bool crossesMidnight() const { return start.minutes() >= end.minutes(); }
    // Length of a window in minutes: 1440 when start equals end, never 0.
    std::int64_t durationMinutes() const;

    // The window that contains t: today's, else yesterday's (one that runs past midnight). Windows
    // that started two or more days earlier are never considered; today's wins over yesterday's.
    std::optional<DateInterval> windowContaining(Date t, const Calendar& calendar) const;
    // The first window that starts strictly after t, looking at today and the seven days after it.
    std::optional<DateInterval> nextWindow(Date after, const Calendar& calendar) const;
    // The window that starts on the day of `day` (callers pass the start of a day), whatever the
    // weekday set says; nothing when the times cannot be placed on that day or end ≤ start.
    std::optional<DateInterval> windowStartingOn(Date day, const Calendar& calendar) const;

    friend bool operator==(const Schedule&, const Schedule&) = default;

    // Duplicate days collapse when read.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("days", &Schedule::days), json::field("start", &Schedule::start),
                          json::field("end", &Schedule::end)};
    }
};

} // namespace corve

template <>
struct std::hash<corve::Schedule> {
    std::size_t operator()(const corve::Schedule& s) const noexcept {
        std::size_t h = std::hash<corve::TimeOfDay>{}(s.start) * 1000003u ^ std::hash<corve::TimeOfDay>{}(s.end);
        for (const auto day : s.days) h = h * 31u + static_cast<std::size_t>(day);
        return h;
    }
};
