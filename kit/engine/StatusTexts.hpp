#pragma once

// The short texts in which time and blocks are shown: countdowns, clock times, weekday sets, a
// rule's summary and a status's label (RuleStatus::label). English and fixed; only weekday names
// and the abbreviated date follow the user's current calendar (Calendar::current()), read anew on
// every call so that a change of zone or locale shows in the next text.

#include "kit/foundation/Date.hpp"
#include "kit/model/Rule.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace corve {

namespace Countdown {
// "4:05" below an hour, "1:02:03" from an hour on (hours unbounded); a count below zero reads 0:00.
std::string textSeconds(std::int64_t seconds);
// The whole seconds from now to end, truncated toward zero; an end in the past reads 0:00.
std::string textUntil(Date end, Date now);
} // namespace Countdown

// "09:05": hour and minute in the current calendar, always 24-hour.
std::string hhmm(Date t);

namespace Weekdays {
// Weekday numbers (1 = Sunday … 7 = Saturday) with the locale's very short symbol, Monday first
// whatever the locale's first weekday.
std::array<std::pair<std::int64_t, std::string>, 7> ordered();
// "Every day", "Weekdays", "Weekends", or the short names Monday first ("Mon, Wed, Fri"). Numbers
// outside 1-7 are left out; the empty set reads as the empty text.
std::string describe(const std::set<std::int64_t>& days);
} // namespace Weekdays

// One line about a rule: "Block Now", "Weekdays · 09:00–17:00", "30 min a day · Every day",
// "3× 5 min a day · Weekends".
std::string summary(const Rule& rule);

} // namespace corve
