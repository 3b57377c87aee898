/*
 * Holds what changes about a rule while it runs, as a plain value that can be compared, hashed and
 * stored as JSON. Each of the two counters is read together with the day kept beside it. A
 * default-constructed record has zero counts and no date or day.
 */
#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/DayKey.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>

namespace corve {

// A rule's run-time record: breaks, suspension, opens and limits of the current day.
struct RuleState {
    std::optional<Date> breakUntil;
    std::int64_t breaksTaken = 0; // on breaksDay
    std::optional<DayKey> breaksDay;
    std::optional<Date> suspendedUntil;
    std::optional<DayKey> limitReachedDay;
    std::int64_t opensUsed = 0; // on opensDay
    std::optional<DayKey> opensDay;
    std::optional<Date> unlockedUntil;

    // A new member must be listed here to be stored, whereas the defaulted equality picks it up by
    // itself.
    static constexpr auto jsonFields() {
        return std::tuple{json::optional("breakUntil", &RuleState::breakUntil),
                          json::field("breaksTaken", &RuleState::breaksTaken),
                          json::optional("breaksDay", &RuleState::breaksDay),
                          json::optional("suspendedUntil", &RuleState::suspendedUntil),
                          json::optional("limitReachedDay", &RuleState::limitReachedDay),
                          json::field("opensUsed", &RuleState::opensUsed),
                          json::optional("opensDay", &RuleState::opensDay),
                          json::optional("unlockedUntil", &RuleState::unlockedUntil)};
    }

    friend bool operator==(const RuleState&, const RuleState&) = default;
};

} // namespace corve

// Must be visible before the record is first used as a key in an unordered container.
template <>
struct std::hash<corve::RuleState> {
    std::size_t operator()(const corve::RuleState& state) const noexcept;
};
