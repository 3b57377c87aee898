/*
 * Builds rules, measures how far a session has run and hashes rules. make keeps the difficulty
 * within what the kind offers, and normalized repeats that step on a copy. blockNow is the one
 * builder here that sets startedAt, which progress needs together with endsAt, so a rule from make
 * reports 0 until a start is set.
 */
#include "kit/model/Rule.hpp"

#include "kit/model/Hashing.hpp"

#include <limits>

namespace corve {

namespace {

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    // Overflow means neither factor is zero, so the signs alone tell the direction: equal signs
    // give the maximum, different ones the minimum.
    return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

Rule Rule::make(UUID id, std::string name, RuleKind kind, Difficulty difficulty, bool isEnabled, BlockTargets targets,
                bool allowOnly, bool blockAdult, std::optional<Schedule> schedule, std::optional<Date> endsAt,
                std::int64_t dailyMinutes, std::int64_t opensPerDay, std::int64_t minutesPerOpen,
                std::optional<Date> pausedUntil, std::optional<std::string> soundscape) {
    Rule rule;
    rule.id = id;
    rule.name = std::move(name);
    rule.kind = kind;
    // A hardcore time limit, for example, is stored as harder.
    rule.difficulty = allowedDifficulty(difficulty, kind);
    rule.isEnabled = isEnabled;
    rule.targets = std::move(targets);
    rule.allowOnly = allowOnly;
    rule.blockAdult = blockAdult;
    rule.schedule = std::move(schedule);
    rule.endsAt = endsAt;
    rule.dailyMinutes = dailyMinutes;
    rule.opensPerDay = opensPerDay;
    rule.minutesPerOpen = minutesPerOpen;
    rule.pausedUntil = pausedUntil;
    rule.soundscape = std::move(soundscape);
    return rule;
}

Rule Rule::blockNow(std::string name, std::int64_t minutes, Difficulty difficulty, BlockTargets targets,
                    std::optional<std::string> soundscape, Date now) {
    Rule rule;
    rule.id = UUID::random();
    rule.name = std::move(name);
    rule.kind = RuleKind::session;
    // No limiting is needed, since a session offers every difficulty.
    rule.difficulty = difficulty;
    rule.targets = std::move(targets);
    rule.soundscape = std::move(soundscape);
    // 25 minutes become 1500 seconds. Zero or negative minutes are not refused; the end is then
    // not after the start and progress gives 0.
    rule.endsAt = now.adding(static_cast<double>(saturatingMultiply(minutes, 60)));
    rule.startedAt = now;
    rule.dailyMinutes = 30;
    rule.opensPerDay = 3;
    rule.minutesPerOpen = 5;
    return rule;
}

Rule Rule::normalized() const {
    Rule copy = *this;
    copy.difficulty = allowedDifficulty(difficulty, kind);
    return copy;
}

double Rule::progress(Date t) const {
    // Requiring the end to lie after the start also keeps the division below from dividing by
    // zero. With a 1500-second session, 600 seconds in gives 0.4.
    if (!startedAt || !endsAt || !(*endsAt > *startedAt)) return 0;
    const double r = t.timeIntervalSince(*startedAt) / endsAt->timeIntervalSince(*startedAt);
    if (!(r > 0)) return 0; // negative, or NaN from an unbounded span
    return r > 1 ? 1 : r;
}

std::set<std::int64_t> Rule::activeDays() const {
    // A schedule with no days gives an empty set, not the whole week.
    if (schedule) return schedule->days;
    return Schedule::everyDay();
}

} // namespace corve

// Covers the same fields as the defaulted equality, so equal rules hash alike. A field added to
// Rule should be added here too, or rules differing only in it will collide. The order of the
// calls affects the result.
std::size_t std::hash<corve::Rule>::operator()(const corve::Rule& r) const noexcept {
    std::size_t seed = 0;
    corve::hashCombine(seed, r.id);
    corve::hashCombine(seed, r.name);
    corve::hashCombine(seed, r.kind);
    corve::hashCombine(seed, r.difficulty);
    corve::hashCombine(seed, r.isEnabled);
    corve::hashCombine(seed, r.targets);
    corve::hashCombine(seed, r.allowOnly);
    corve::hashCombine(seed, r.blockAdult);
    corve::hashCombine(seed, r.schedule);
    corve::hashCombine(seed, corve::dateHashValue(r.endsAt));
    corve::hashCombine(seed, corve::dateHashValue(r.startedAt));
    corve::hashCombine(seed, r.dailyMinutes);
    corve::hashCombine(seed, r.opensPerDay);
    corve::hashCombine(seed, r.minutesPerOpen);
    corve::hashCombine(seed, corve::dateHashValue(r.pausedUntil));
    corve::hashCombine(seed, r.soundscape);
    return seed;
}
