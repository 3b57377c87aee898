/*
 * Reduces a usage record to the values compared for a redraw: seconds become whole minutes, while
 * the day, block counts, vacation flag and baselines pass through unchanged.
 */
#include "Corve/shell/UsageShown.hpp"

#include <cmath>
#include <limits>

namespace corve {

namespace {

std::int64_t wholeMinutes(double seconds) {
    // Drops the fraction toward zero: 119 s gives 1, -59 s gives 0.
    const double minutes = std::trunc(seconds / 60);
    // NaN alone differs from itself.
    if (!(minutes == minutes)) return 0;
    // Casting a double outside the integer's range is undefined, so huge values and infinities
    // clamp first.
    if (minutes >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (minutes <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(minutes);
}

} // namespace

UsageShown UsageShown::of(const Usage& usage, std::int64_t minute) {
    return UsageShown{usage.day,
                      minute,
                      wholeMinutes(usage.total()),
                      wholeMinutes(usage.focus),
                      usage.blocksKept,
                      usage.blocksBroken,
                      usage.onVacation,
                      usage.baselines};
}

} // namespace corve
