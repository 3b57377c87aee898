#pragma once

#include <compare>
#include <cstdint>

namespace corve {

// A moment: seconds since 2001-01-01 00:00:00 UTC, the form every state file stores.
struct Date {
    double secondsSinceReferenceDate = 0;

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double unixEpochOffset = 978307200.0;

    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    static constexpr Date distantFuture() { return Date{63113904000.0}; }

    static constexpr Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixEpochOffset}; }
    constexpr double unixTime() const { return secondsSinceReferenceDate + unixEpochOffset; }

    // Whole Unix seconds, rounded down; saturates at the int64 range and maps NaN to 0.
    std::int64_t unixSecondsSaturated() const;

    constexpr Date adding(double seconds) const { return Date{secondsSinceReferenceDate + seconds}; }
    constexpr double timeIntervalSince(Date other) const {
        return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
    }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date a, Date b) {
        return a.secondsSinceReferenceDate <=> b.secondsSinceReferenceDate;
    }
};

} // namespace corve
