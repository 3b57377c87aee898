#pragma once

#include "kit/foundation/Date.hpp"

namespace corve {

// A span of time from start (included) to end (excluded). Computed on demand, never stored.
struct DateInterval {
    Date start;
    Date end;

    constexpr double duration() const { return end.timeIntervalSince(start); }
    constexpr bool contains(Date t) const { return start <= t && t < end; }

    friend constexpr bool operator==(const DateInterval&, const DateInterval&) = default;
};

} // namespace corve
