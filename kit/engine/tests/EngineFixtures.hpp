/*
 * Supplies the engine tests with instants in the Berlin calendar, rules whose defaults a test can
 * override, and a readable form of a status. The rule builders return by value, so a test may
 * change its copy without affecting another. A one-off rule is a session with its schedule removed
 * and an end set.
 */
#pragma once

// Rules, states and instants shared by the engine's tests. All times are Berlin wall-clock times in
// December 2026: the 9th is a Wednesday (weekday 4), the 12th a Saturday, the 13th a Sunday.

#include "kit/engine/Engine.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace corve::enginetest {

using namespace corve::kittest;

inline Date at(int day, int hour, int minute = 0, int second = 0, int month = 12) {
    return berlin().settingTime(hour, minute, second, berlin().date(2026, month, day).value()).value();
}

inline DayKey dayOf(int day, int month = 12) { return DayKey{2026, month, day}; }

inline const std::set<std::int64_t> weekdays{2, 3, 4, 5, 6};
inline const std::set<std::int64_t> weekends{1, 7};

inline Rule session(Difficulty difficulty = Difficulty::easy, std::set<std::int64_t> days = weekdays, int id = 1) {
    Rule r;
    r.id = ruleId(id);
    r.name = "Work";
    r.kind = RuleKind::session;
    r.difficulty = difficulty;
    r.schedule = Schedule{std::move(days), TimeOfDay{9, 0}, TimeOfDay{17, 0}};
    return r;
}

inline Rule oneOff(Date endsAt, Difficulty difficulty = Difficulty::easy, int id = 1) {
    Rule r = session(difficulty, {}, id);
    r.schedule.reset();
    r.endsAt = endsAt;
    return r;
}

inline Rule limit(RuleKind kind, std::optional<std::set<std::int64_t>> days = std::nullopt,
                  Difficulty difficulty = Difficulty::easy, int id = 1) {
    Rule r;
    r.id = ruleId(id);
    r.name = kind == RuleKind::timeLimit ? "Social" : "News";
    r.kind = kind;
    r.difficulty = difficulty;
    // Start and end are both 00:00, which the tests expect to cover the whole day: 13 December
    // runs from its midnight to that of the 14th.
    if (days) r.schedule = Schedule{*days, TimeOfDay{0, 0}, TimeOfDay{0, 0}};
    return r;
}

inline std::string describe(const RuleStatus& s) {
    // Indexed by the numeric value of the kind, so the order must match the enum.
    static const char* names[] = {"paused", "suspended", "blocking", "onBreak", "unlocked", "off", "watching"};
    std::string out = names[static_cast<int>(s.kind)];
    if (const auto end = s.changesAt()) out += "(" + std::to_string(end->secondsSinceReferenceDate) + ")";
    return out;
}

} // namespace corve::enginetest

namespace corve {
// GoogleTest finds this by argument-dependent lookup, so it must sit in the namespace of
// RuleStatus.
inline void PrintTo(const RuleStatus& s, std::ostream* os) { *os << enginetest::describe(s); }
} // namespace corve
