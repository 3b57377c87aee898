#pragma once

#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/DayKey.hpp"

#include <cstdint>

namespace corve::usagetest {

inline const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin");
    return calendar;
}

// Clocks change at midnight: 2026-09-06 starts at 01:00, 2026-04-04 runs 23:00-24:00 twice.
inline const Calendar& santiago() {
    static const Calendar calendar("America/Santiago");
    return calendar;
}

inline Date local(const Calendar& cal, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return cal.settingTime(h, mi, s, cal.date(y, mo, d).value()).value();
}

// A day record with the counters that streaks and scores read.
inline Usage day(DayKey key, double focus = 0, std::int64_t kept = 0, std::int64_t broken = 0, bool vacation = false) {
    Usage u(key);
    u.focus = focus;
    u.blocksKept = kept;
    u.blocksBroken = broken;
    u.onVacation = vacation;
    return u;
}

} // namespace corve::usagetest
