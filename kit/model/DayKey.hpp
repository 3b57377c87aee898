#pragma once

#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

namespace corve {

// A calendar day of some calendar: the key of every per-day counter and record. One instant has
// different keys in different time zones. No range is enforced (a month 13 is kept as read).
struct DayKey {
    std::int64_t year = 0;
    std::int64_t month = 0; // 1-12
    std::int64_t day = 0;   // day of the month

    constexpr DayKey() = default;
    constexpr DayKey(std::int64_t y, std::int64_t m, std::int64_t d) : year(y), month(m), day(d) {}
    // The day of an instant in the calendar; fields the calendar cannot give read 0.
    DayKey(Date t, const Calendar& calendar);

    // The first moment of the day (normally local midnight); distant past when the calendar cannot
    // make a date of the fields.
    Date date(const Calendar& calendar) const;
    // The key n calendar days later (earlier when negative); an unusual key comes back normalised
    // the way the calendar reads it.
    DayKey adding(std::int64_t days, const Calendar& calendar) const;

    friend constexpr bool operator==(const DayKey&, const DayKey&) = default;
    friend constexpr auto operator<=>(const DayKey&, const DayKey&) = default; // year, month, day

    static constexpr auto jsonFields() {
        return std::tuple{json::field("year", &DayKey::year), json::field("month", &DayKey::month),
                          json::field("day", &DayKey::day)};
    }
};

} // namespace corve

template <>
struct std::hash<corve::DayKey> {
    std::size_t operator()(const corve::DayKey& k) const noexcept {
        // Unsigned arithmetic: stored fields may be anything.
        const auto y = static_cast<std::uint64_t>(k.year), m = static_cast<std::uint64_t>(k.month),
                   d = static_cast<std::uint64_t>(k.day);
        return static_cast<std::size_t>((y * 13 + m) * 32 + d);
    }
};
