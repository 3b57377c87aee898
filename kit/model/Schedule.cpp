/*
 * Turns a weekly schedule into concrete intervals on a calendar. windowStartingOn places the two
 * times on a given day; windowContaining and nextWindow choose the candidate days, check them
 * against the weekday set and return the first window that fits. Nothing is kept between calls.
 */
#include "kit/model/Schedule.hpp"

namespace corve {

const std::set<std::int64_t>& Schedule::everyDay() {
    static const std::set<std::int64_t> days{1, 2, 3, 4, 5, 6, 7};
    return days;
}

std::int64_t Schedule::durationMinutes() const {
    // Unsigned arithmetic: absurd stored times wrap instead of overflowing.
    const auto s = static_cast<std::uint64_t>(start.minutes());
    const auto e = static_cast<std::uint64_t>(end.minutes());
    if (start.minutes() < end.minutes()) return static_cast<std::int64_t>(e - s);
    // 22:00 to 02:00 gives 1440 - 1320 + 120 = 240; equal times give 1440.
    return static_cast<std::int64_t>(1440u - s + e);
}

std::optional<DateInterval> Schedule::windowStartingOn(Date day, const Calendar& calendar) const {
    const auto s = calendar.settingTime(start.hour, start.minute, 0, day);
    if (!s) return std::nullopt;
    std::optional<Date> endDay = day;
    if (start.minutes() >= end.minutes()) endDay = calendar.addingDays(1, day);
    if (!endDay) return std::nullopt;
    const auto e = calendar.settingTime(end.hour, end.minute, 0, *endDay);
    // The order is checked again on the placed dates, so that a returned window is never empty or
    // reversed.
    if (!e || !(*e > *s)) return std::nullopt;
    return DateInterval{*s, *e};
}

std::optional<DateInterval> Schedule::windowContaining(Date t, const Calendar& calendar) const {
    if (days.empty()) return std::nullopt;
    const auto today = calendar.startOfDay(t);
    if (!today) return std::nullopt;
    const auto yesterday = calendar.addingDays(-1, *today);
    if (!yesterday) return std::nullopt;
    // For {Friday} 22:00-02:00 at Saturday 01:00, Saturday is not listed, and Friday's window is
    // the one found.
    for (const Date candidate : {*today, *yesterday}) {
        if (!days.contains(calendar.weekday(candidate))) continue;
        if (const auto w = windowStartingOn(candidate, calendar); w && w->contains(t)) return w;
    }
    return std::nullopt;
}

std::optional<DateInterval> Schedule::nextWindow(Date after, const Calendar& calendar) const {
    if (days.empty()) return std::nullopt;
    const auto base = calendar.startOfDay(after);
    if (!base) return std::nullopt;
    // Eight start days, so that a weekly window that has begun today is found again a week later.
    for (std::int64_t i = 0; i <= 7; ++i) {
        const auto day = calendar.addingDays(i, *base);
        if (!day || !days.contains(calendar.weekday(*day))) continue;
        // With only Monday 09:00 listed and a call at Monday 10:00, i = 0 fails this test and i =
        // 7 gives next Monday.
        if (const auto w = windowStartingOn(*day, calendar); w && w->start > after) return w;
    }
    return std::nullopt;
}

} // namespace corve
