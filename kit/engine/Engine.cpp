/*
 * Works out what each rule is doing at a given moment and carries out breaks, stops, opens and the
 * emergency pass. Nothing runs in the background: status is computed afresh from the rule, its
 * stored RuleState and the time passed in, and most queries build on it. Daily counters carry the
 * day they belong to and lapse when that day is no longer today. Actions that can be refused throw
 * EngineRefusal before they write, so a refusal leaves the AppState unchanged.
 */
#include "kit/engine/Engine.hpp"

#include <algorithm>
#include <limits>

namespace corve {

namespace {

// Counters and minutes come from a file a person may have edited: saturate instead of overflowing.
std::int64_t incremented(std::int64_t count) {
    return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

double minutesInSeconds(std::int64_t minutes) {
    std::int64_t seconds = 0;
    // The factor 60 is positive, so an overflow goes in the direction of the sign of minutes.
    if (__builtin_mul_overflow(minutes, std::int64_t{60}, &seconds))
        seconds = minutes < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return static_cast<double>(seconds);
}

// An unknown id is refused in the same way as a rule that is not running.
Rule requireRule(const AppState& state, const UUID& ruleId) {
    auto rule = state.rule(ruleId);
    if (!rule) throw EngineRefusal::notRunning();
    return std::move(*rule);
}

} // namespace

DayKey Engine::today(Date now) const { return DayKey(now, calendar); }

// Looks only at the schedule's days, not its hours. Without a schedule every weekday from 1 to 7
// counts, and a number outside that range does not.
bool Engine::isActiveOn(const Rule& rule, Date now) const {
    const std::int64_t weekday = calendar.weekday(now);
    if (rule.schedule) return rule.schedule->days.contains(weekday);
    return weekday >= 1 && weekday <= 7;
}

// A set endsAt comes before kind and schedule: the window runs from now to that moment, and once
// it has passed there is none. Otherwise a session takes its window from the schedule, and a limit
// takes the whole of an active day.
std::optional<DateInterval> Engine::activeWindow(const Rule& rule, Date now) const {
    if (rule.endsAt) {
        if (*rule.endsAt > now) return DateInterval{now, *rule.endsAt};
        return std::nullopt;
    }
    if (rule.kind == RuleKind::session) {
        if (!rule.schedule) return std::nullopt;
        return rule.schedule->windowContaining(now, calendar);
    }
    if (!isActiveOn(rule, now)) return std::nullopt;
    const auto start = calendar.startOfDay(now);
    if (!start) return std::nullopt;
    return DateInterval{*start, calendar.endOfDay(now)};
}

// The order of the checks is the order of precedence: off, paused, suspended, and only then what
// the kind says. Each "until" moment is exclusive, so at the exact time the state has already
// ended.
RuleStatus Engine::status(const Rule& rule, const RuleState& state, Date now) const {
    if (!rule.isEnabled) return RuleStatus::off();
    if (rule.pausedUntil && *rule.pausedUntil > now) return RuleStatus::paused(*rule.pausedUntil);
    if (state.suspendedUntil && *state.suspendedUntil > now) return RuleStatus::suspended(*state.suspendedUntil);
    switch (rule.kind) {
    case RuleKind::timeLimit:
        if (!isActiveOn(rule, now)) return RuleStatus::off();
        // A mark from yesterday differs from today, so the limit returns to watching at the change
        // of day without being cleared.
        if (state.limitReachedDay && *state.limitReachedDay == today(now))
            return RuleStatus::blocking(calendar.endOfDay(now));
        return RuleStatus::watching();
    case RuleKind::openLimit:
        if (!isActiveOn(rule, now)) return RuleStatus::off();
        if (state.unlockedUntil && *state.unlockedUntil > now) return RuleStatus::unlocked(*state.unlockedUntil);
        return RuleStatus::blocking(calendar.endOfDay(now));
    case RuleKind::session: break;
    }
    const auto window = activeWindow(rule, now);
    if (!window) return RuleStatus::off();
    if (state.breakUntil && *state.breakUntil > now)
        return RuleStatus::onBreak(std::min(window->end, *state.breakUntil));
    return RuleStatus::blocking(window->end);
}

std::optional<DateInterval> Engine::nextStart(const Rule& rule, Date after, double within) const {
    if (!rule.isEnabled || rule.kind != RuleKind::session || !rule.schedule) return std::nullopt;
    if (rule.pausedUntil && *rule.pausedUntil > after) return std::nullopt;
    auto next = rule.schedule->nextWindow(after, calendar);
    // A start exactly within seconds away still counts.
    if (!next || !(next->start.timeIntervalSince(after) <= within)) return std::nullopt;
    return next;
}

bool Engine::isHolding(const Rule& rule, const RuleState& state, Date now) const {
    return rule.kind == RuleKind::session && status(rule, state, now).isEngaged();
}

std::vector<Rule> Engine::holdingRules(const AppState& state, Date now) const {
    std::vector<Rule> out;
    for (const Rule& rule : state.rules)
        if (isHolding(rule, state.state(rule.id), now)) out.push_back(rule);
    return out;
}

std::vector<Rule> Engine::blockingRules(const AppState& state, Date now) const {
    std::vector<Rule> out;
    for (const Rule& rule : state.rules)
        if (status(rule, state.state(rule.id), now).isBlocking()) out.push_back(rule);
    return out;
}

bool Engine::isLocked(const Rule& rule, const AppState& state, Date now) const {
    return rule.difficulty == Difficulty::hardcore && isHolding(rule, state.state(rule.id), now);
}

std::optional<std::int64_t> Engine::waitSeconds(const Rule& rule, const RuleState& state, Date now) const {
    switch (rule.difficulty) {
    case Difficulty::easy: return easyWait;
    case Difficulty::hardcore: return std::nullopt;
    case Difficulty::harder: break;
    }
    // Breaks from another day read as zero, so the waits start again from the first each day.
    const std::int64_t taken = state.breaksDay && *state.breaksDay == today(now) ? state.breaksTaken : 0;
    // A negative count can only come from an edited file; it reads as no break taken.
    const auto last = static_cast<std::int64_t>(harderWaits.size() - 1);
    // The count picks the wait, and counts past the end of the list keep using the last one.
    return harderWaits[static_cast<std::size_t>(std::clamp<std::int64_t>(taken, 0, last))];
}

// With 5 opens a day, 3 used today leave 2, 7 used leave 0, and 3 used yesterday leave 5.
std::int64_t Engine::opensLeft(const Rule& rule, const RuleState& state, Date now) const {
    const std::int64_t used = state.opensDay && *state.opensDay == today(now) ? state.opensUsed : 0;
    std::int64_t left = 0;
    // The subtraction overflows upwards only when used is negative, and otherwise downwards, hence
    // the two results.
    if (__builtin_sub_overflow(rule.opensPerDay, used, &left))
        return used < 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    return left < 1 ? 0 : left;
}

std::optional<Date> Engine::passAvailableAt(const AppState& state) {
    if (!state.emergencyPassUsedAt) return std::nullopt;
    return state.emergencyPassUsedAt->adding(passCooldown);
}

void Engine::takeBreak(const UUID& ruleId, AppState& state, Date now) const {
    const Rule rule = requireRule(state, ruleId);
    if (rule.difficulty == Difficulty::hardcore) throw EngineRefusal::hardcore();
    RuleState ruleState = state.state(ruleId);
    if (!status(rule, ruleState, now).isBlocking()) throw EngineRefusal::notRunning();
    const DayKey day = today(now);
    // An empty breaksDay equals no day, so the very first break and the first of a new day both
    // set the count to 1.
    ruleState.breaksTaken = ruleState.breaksDay == day ? incremented(ruleState.breaksTaken) : 1;
    ruleState.breaksDay = day;
    ruleState.breakUntil = now.adding(minutesInSeconds(state.settings.breakMinutes));
    state.states[ruleId] = ruleState;
}

// Ends a session's break and an open limit's unlocked time alike. The break or open stays counted,
// and a rule without stored state gets no entry.
void Engine::endBreak(const UUID& ruleId, AppState& state) const {
    const auto it = state.states.find(ruleId);
    if (it == state.states.end()) return;
    it->second.breakUntil.reset();
    it->second.unlockedUntil.reset();
}

// What stopping means depends on the kind: a time limit goes back to watching, an open limit gets
// its full number of opens again, and a session is suspended until its current window ends, so
// that the next window runs as usual.
void Engine::stop(const UUID& ruleId, AppState& state, Date now) const {
    const Rule rule = requireRule(state, ruleId);
    if (rule.difficulty == Difficulty::hardcore) throw EngineRefusal::hardcore();
    RuleState ruleState = state.state(ruleId);
    switch (rule.kind) {
    case RuleKind::timeLimit: ruleState.limitReachedDay.reset(); break;
    case RuleKind::openLimit:
        ruleState.opensUsed = 0;
        ruleState.opensDay = today(now);
        break;
    case RuleKind::session: {
        const auto window = activeWindow(rule, now);
        if (!window) throw EngineRefusal::notRunning();
        ruleState.suspendedUntil = window->end;
        ruleState.breakUntil.reset();
        break;
    }
    }
    state.states[ruleId] = ruleState;
}

void Engine::useOpen(const UUID& ruleId, AppState& state, Date now) const {
    const Rule rule = requireRule(state, ruleId);
    if (rule.kind != RuleKind::openLimit) throw EngineRefusal::notRunning();
    RuleState ruleState = state.state(ruleId);
    if (opensLeft(rule, ruleState, now) < 1) throw EngineRefusal::noOpensLeft();
    const DayKey day = today(now);
    ruleState.opensUsed = ruleState.opensDay == day ? incremented(ruleState.opensUsed) : 1;
    ruleState.opensDay = day;
    // Cut at the end of the day, so an open taken shortly before it does not run on into the next
    // day's allowance.
    ruleState.unlockedUntil = std::min(now.adding(minutesInSeconds(rule.minutesPerOpen)), calendar.endOfDay(now));
    state.states[ruleId] = ruleState;
}

void Engine::markLimitReached(const UUID& ruleId, AppState& state, Date now) const {
    // Creates the state when the rule has none yet.
    state.states[ruleId].limitReachedDay = today(now);
}

// Unlike stop, this does not look at the difficulty, so hardcore rules are suspended too. The
// returned ids follow the order of the rules.
std::vector<UUID> Engine::useEmergencyPass(AppState& state, Date now) const {
    if (const auto available = passAvailableAt(state); available && *available > now)
        throw EngineRefusal::passUnavailable(*available, now, calendar);
    std::vector<UUID> suspended;
    for (const Rule& rule : state.rules) {
        if (!status(rule, state.state(rule.id), now).isEngaged()) continue;
        const auto window = activeWindow(rule, now);
        // An engaged rule without a window is suspended for the rest of the day.
        state.states[rule.id].suspendedUntil = window ? window->end : calendar.endOfDay(now);
        suspended.push_back(rule.id);
    }
    // Starts the cooldown that passAvailableAt reports, even when no rule was engaged and the list
    // is empty.
    state.emergencyPassUsedAt = now;
    return suspended;
}

} // namespace corve
