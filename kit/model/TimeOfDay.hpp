#pragma once

#include "kit/foundation/Json.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

namespace corve {

// A wall-clock time of day. No range is enforced: hour 0 minute 60 is kept as written.
struct TimeOfDay {
    std::int64_t hour = 0;   // 0-23
    std::int64_t minute = 0; // 0-59

    // Minutes since midnight. Absurd stored values wrap instead of overflowing.
    constexpr std::int64_t minutes() const {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(hour) * 60u + static_cast<std::uint64_t>(minute));
    }

    // Equal field by field; ordered by minutes, so 00:60 and 01:00 are neither equal nor ordered apart.
    friend constexpr bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
    friend constexpr std::weak_ordering operator<=>(const TimeOfDay& a, const TimeOfDay& b) {
        return a.minutes() <=> b.minutes();
    }

    static constexpr auto jsonFields() {
        return std::tuple{json::field("hour", &TimeOfDay::hour), json::field("minute", &TimeOfDay::minute)};
    }
};

} // namespace corve

template <>
struct std::hash<corve::TimeOfDay> {
    std::size_t operator()(const corve::TimeOfDay& t) const noexcept {
        return std::hash<std::int64_t>{}(t.hour) * 31u ^ std::hash<std::int64_t>{}(t.minute);
    }
};
