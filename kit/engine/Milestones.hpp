#pragma once

#include "kit/engine/History.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/DayKey.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// A fixed goal: a streak of good days or hours of focus, recomputed from the history each time.
struct Milestone {
    enum class Kind { streak, focusHours };

    Kind kind = Kind::streak;
    std::int64_t threshold = 0;     // days of streak, or hours of focus
    std::optional<DayKey> earnedOn; // the day the goal was first reached
    double progress = 0;            // 1 once reached; else the share reached so far

    bool isEarned() const { return earnedOn.has_value(); }
    // "streak-7", "focusHours-500".
    std::string id() const;

    friend bool operator==(const Milestone&, const Milestone&) = default;
};

// The case name: "streak" or "focusHours".
std::string_view name(Milestone::Kind kind);

struct Milestones {
    Milestones() = delete;

    static constexpr std::array<std::int64_t, 4> streakDays{3, 7, 30, 100};
    static constexpr std::array<std::int64_t, 6> focusHours{1, 10, 50, 100, 500, 1000};

    // One streak milestone per streakDays entry, in that order.
    static std::vector<Milestone> streaks(const History& history, const Usage& today, const Calendar& calendar);
    // One focus milestone per focusHours entry, in that order.
    static std::vector<Milestone> focus(const History& history, const Usage& today);
    // The first milestone not yet earned.
    static std::optional<Milestone> next(const std::vector<Milestone>& milestones);
};

} // namespace corve

template <>
struct std::hash<corve::Milestone> {
    std::size_t operator()(const corve::Milestone& milestone) const noexcept;
};
