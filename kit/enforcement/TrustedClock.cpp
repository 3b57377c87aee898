/*
 * Derives trusted time from one anchor plus the uptime since, and falls back to the wall clock
 * when the anchor does not fit the reading. tick keeps the anchor or moves it to the reading;
 * adopt sets it outright.
 */
#include "kit/enforcement/TrustedClock.hpp"

#include <cmath>

namespace corve {

bool TrustedClock::isAnchorUsable(const ClockReading& reading) const {
    // Written so that a NaN uptime on either side counts as unusable.
    return anchor && anchor->boot == reading.boot && reading.uptime >= anchor->uptime;
}

Date TrustedClock::now(const ClockReading& reading) const {
    if (!isAnchorUsable(reading)) return reading.wall;
    return anchor->wall.adding(reading.uptime - anchor->uptime);
}

// With an unusable anchor now returns the wall time itself, so the skew is 0 and no jump is
// reported.
double TrustedClock::skew(const ClockReading& reading) const { return reading.wall.timeIntervalSince(now(reading)); }

bool TrustedClock::hasJumped(const ClockReading& reading) const { return std::abs(skew(reading)) > jumpTolerance; }

TrustedClock::Tick TrustedClock::tick(const ClockReading& reading, const std::function<bool(Date)>& isHolding) {
    const Date t = now(reading);
    bool persist = true;
    if (isAnchorUsable(reading)) {
        if (isHolding(t)) return {t, false};
        persist = std::abs(t.timeIntervalSince(reading.wall)) > 1.0;
    }
    anchor = ClockAnchor(reading);
    return {reading.wall, persist};
}

void TrustedClock::adopt(Date date, const ClockReading& reading) {
    anchor = ClockAnchor(reading.boot, reading.uptime, date);
}

} // namespace corve
