/*
 * Converts between instants and day keys through the calendar passed in; a key holds no calendar
 * of its own.
 */
#include "kit/model/DayKey.hpp"

namespace corve {

DayKey::DayKey(Date t, const Calendar& calendar) {
    if (const auto c = calendar.components(t)) {
        year = c->year;
        month = c->month;
        day = c->day;
    }
}

Date DayKey::date(const Calendar& calendar) const {
    return calendar.date(year, month, day).value_or(Date::distantPast());
}

DayKey DayKey::adding(std::int64_t days, const Calendar& calendar) const {
    const Date base = date(calendar);
    // A failed addition falls back to base, re-read through the calendar.
    return DayKey(calendar.addingDays(days, base).value_or(base), calendar);
}

} // namespace corve
