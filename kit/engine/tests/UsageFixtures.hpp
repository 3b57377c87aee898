#pragma once

#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/DayKey.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <cstdint>

namespace corve::usagetest {

using namespace corve::kittest;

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
