/*
 * Builds the short strings that show countdowns, clock times, weekday sets, rules and statuses.
 * summary and RuleStatus::label pick a wording by kind and hand the variable parts to shared
 * helpers: twoDigitPair for clock times, Weekdays::describe for day sets, untilText for an end on
 * the clock and Countdown for the time left. Nothing is kept between calls, and the current moment
 * comes in as an argument.
 */
#include "kit/engine/StatusTexts.hpp"

#include "kit/engine/RuleStatus.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/Schedule.hpp"

#include <cinttypes>
#include <cstdio>

namespace corve {

namespace {

// Monday first, whatever the locale says.
constexpr std::array<std::int64_t, 7> displayOrder{2, 3, 4, 5, 6, 7, 1};

// The width of 2 is a minimum, so 9 and 5 give "09:05"; the buffer has room for two 64-bit numbers
// of full length.
std::string twoDigitPair(std::int64_t a, std::int64_t b) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64, a, b);
    return buffer;
}

std::string symbolOf(const std::vector<std::string>& symbols, std::int64_t weekday) {
    // Weekdays count from 1 and symbols from 0. Weekday 0 wraps to a huge index, so the one bound
    // check also turns away numbers below 1.
    const auto index = static_cast<std::size_t>(weekday - 1);
    return index < symbols.size() ? symbols[index] : std::string();
}

std::string hhmmIn(const Calendar& calendar, Date t) {
    const auto parts = calendar.components(t);
    // A moment the calendar cannot take apart reads as 00:00.
    return parts ? twoDigitPair(parts->hour, parts->minute) : twoDigitPair(0, 0);
}

// The end of a block as a clock time: the time alone today, "midnight" at the start of tomorrow,
// else the abbreviated date and the time.
std::string untilText(Date end, Date now) {
    // Taken once, so the day tests and the printed time agree on the zone.
    const Calendar calendar = Calendar::current();
    if (calendar.isSameDay(end, now)) return hhmmIn(calendar, end);
    // endOfDay falls back to now itself, which an end on another day never equals.
    if (end == calendar.endOfDay(now)) return "midnight";
    return calendar.mediumDateString(end) + " " + hhmmIn(calendar, end);
}

} // namespace

std::string Countdown::textSeconds(std::int64_t seconds) {
    const std::int64_t t = seconds > 0 ? seconds : 0;
    char buffer[64];
    // 245 s gives "4:05" and 3723 s gives "1:02:03"; the leading number is never padded.
    if (t < 3600) {
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64, t % 3600 / 60, t % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64, t / 3600, t % 3600 / 60, t % 60);
    }
    return buffer;
}

std::string Countdown::textUntil(Date end, Date now) {
    // With 59.9 s left the text is "0:59"; the negative count of a past end is raised to 0 in
    // textSeconds.
    return textSeconds(json::saturatingCast<std::int64_t>(end.timeIntervalSince(now)));
}

std::string hhmm(Date t) { return hhmmIn(Calendar::current(), t); }

std::array<std::pair<std::int64_t, std::string>, 7> Weekdays::ordered() {
    const auto symbols = Calendar::current().veryShortWeekdaySymbols();
    std::array<std::pair<std::int64_t, std::string>, 7> out;
    for (std::size_t i = 0; i < displayOrder.size(); ++i)
        out[i] = {displayOrder[i], symbolOf(symbols, displayOrder[i])};
    return out;
}

std::string Weekdays::describe(const std::set<std::int64_t>& days) {
    // The named sets must match exactly; any other set, such as Monday to Thursday, is spelled out
    // below.
    if (days == Schedule::everyDay()) return "Every day";
    if (days == std::set<std::int64_t>{2, 3, 4, 5, 6}) return "Weekdays";
    if (days == std::set<std::int64_t>{1, 7}) return "Weekends";
    const auto symbols = Calendar::current().shortWeekdaySymbols();
    std::string out;
    // Walking displayOrder instead of the set puts Sunday, number 1, last: {1, 2} lists Monday,
    // then Sunday.
    for (const std::int64_t day : displayOrder) {
        if (!days.contains(day)) continue;
        if (!out.empty()) out += ", ";
        out += symbolOf(symbols, day);
    }
    return out;
}

std::string summary(const Rule& rule) {
    // A limit without a schedule is described as applying every day.
    const auto& days = rule.schedule ? rule.schedule->days : Schedule::everyDay();
    switch (rule.kind) {
    case RuleKind::session:
        // This return also guards the schedule accesses below.
        if (!rule.schedule) return "Block Now";
        return Weekdays::describe(days) + " \u00B7 " +
               twoDigitPair(rule.schedule->start.hour, rule.schedule->start.minute) + "\u2013" +
               twoDigitPair(rule.schedule->end.hour, rule.schedule->end.minute);
    case RuleKind::timeLimit:
        // No-break spaces: a line never parts a number from its unit.
        return std::to_string(rule.dailyMinutes) + "\u00A0min a day \u00B7 " + Weekdays::describe(days);
    case RuleKind::openLimit:
        return std::to_string(rule.opensPerDay) + "\u00D7\u00A0" + std::to_string(rule.minutesPerOpen) +
               "\u00A0min a day \u00B7 " + Weekdays::describe(days);
    }
    return {};
}

std::string RuleStatus::label(Date now) const {
    switch (kind) {
    case Kind::paused:
        // A pause until the distant future has no end worth showing, so the date is left out.
        if (until == Date::distantFuture()) return "Paused";
        return "Paused until " + Calendar::current().mediumDateString(until);
    case Kind::suspended: return "Stopped until " + untilText(until, now);
    case Kind::blocking: return "Blocking until " + untilText(until, now);
    // Breaks and opens count down, so their text goes stale each second, unlike the clock times
    // above.
    case Kind::onBreak: return "On a break for " + Countdown::textUntil(until, now);
    case Kind::unlocked: return "Open for " + Countdown::textUntil(until, now);
    case Kind::off: return "Not running";
    case Kind::watching: return "Counting today";
    }
    return {};
}

} // namespace corve
