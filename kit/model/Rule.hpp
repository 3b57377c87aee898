#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/RuleKind.hpp"
#include "kit/model/Schedule.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace corve {

// One block as the user made it.
struct Rule {
    UUID id;
    std::string name;
    RuleKind kind = RuleKind::session;
    // One of difficultyOptions(kind) after make(), decoding or normalized(); a direct assignment
    // bypasses that, and normalized() restores it.
    Difficulty difficulty = Difficulty::easy;
    bool isEnabled = true;
    BlockTargets targets;
    bool allowOnly = false;  // the targets list what stays allowed
    bool blockAdult = false; // adult websites are blocked too
    std::optional<Schedule> schedule;
    std::optional<Date> endsAt;    // end of a one-off session
    std::optional<Date> startedAt; // start of a one-off session; set only by blockNow
    std::int64_t dailyMinutes = 30;
    std::int64_t opensPerDay = 3;
    std::int64_t minutesPerOpen = 5;
    std::optional<Date> pausedUntil;
    std::optional<std::string> soundscape;

    // Every field as given, except that the difficulty is one the kind offers; no startedAt.
    static Rule make(UUID id, std::string name, RuleKind kind, Difficulty difficulty, bool isEnabled,
                     BlockTargets targets, bool allowOnly, bool blockAdult, std::optional<Schedule> schedule,
                     std::optional<Date> endsAt, std::int64_t dailyMinutes, std::int64_t opensPerDay,
                     std::int64_t minutesPerOpen, std::optional<Date> pausedUntil,
                     std::optional<std::string> soundscape);

    // A one-off session with a new id that starts now and ends minutes later. minutes × 60 saturates
    // at the 64-bit range instead of overflowing.
    static Rule blockNow(std::string name, std::int64_t minutes, Difficulty difficulty, BlockTargets targets,
                         std::optional<std::string> soundscape, Date now);

    Rule normalized() const;
    // How far a one-off session has run at t, 0…1; 0 without both dates or when the end is not
    // after the start.
    double progress(Date t) const;
    // The schedule's weekdays (1 = Sunday … 7 = Saturday), or all seven without a schedule.
    std::set<std::int64_t> activeDays() const;

    // A difficulty the kind does not offer reads as harder.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("id", &Rule::id),
                          json::field("name", &Rule::name),
                          json::field("kind", &Rule::kind),
                          json::field("difficulty", &Rule::difficulty),
                          json::field("isEnabled", &Rule::isEnabled),
                          json::field("targets", &Rule::targets),
                          json::field("allowOnly", &Rule::allowOnly),
                          json::field("blockAdult", &Rule::blockAdult),
                          json::optional("schedule", &Rule::schedule),
                          json::optional("endsAt", &Rule::endsAt),
                          json::optional("startedAt", &Rule::startedAt),
                          json::field("dailyMinutes", &Rule::dailyMinutes),
                          json::field("opensPerDay", &Rule::opensPerDay),
                          json::field("minutesPerOpen", &Rule::minutesPerOpen),
                          json::optional("pausedUntil", &Rule::pausedUntil),
                          json::optional("soundscape", &Rule::soundscape),
                          json::afterDecoding<Rule>(
                              [](Rule& rule) { rule.difficulty = allowedDifficulty(rule.difficulty, rule.kind); })};
    }

    friend bool operator==(const Rule&, const Rule&) = default;
};

} // namespace corve

template <>
struct std::hash<corve::Rule> {
    std::size_t operator()(const corve::Rule& rule) const noexcept;
};
