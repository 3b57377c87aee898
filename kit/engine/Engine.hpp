#pragma once

#include "kit/engine/EngineRefusal.hpp"
#include "kit/engine/RuleStatus.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/DateInterval.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/DayKey.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corve {

// Statuses, windows and waits of rules, and the actions that change their run-time state.
//
// Pure: it reads no clock (every "now" comes from the caller, normally the trusted clock, so moving
// the system time ends nothing early) and keeps nothing between calls. Per-day counters lapse because
// their stored day differs from today's key in `calendar`, not because anything resets them. Windows
// contain their start and exclude their end; a deadline equal to now has passed.
//
// Actions work on the caller's AppState. A refused action throws EngineRefusal before it writes
// anything, so callers run actions on a copy and keep it only when the action returns.
struct Engine {
    // Every day, weekday and midnight computation uses this calendar.
    Calendar calendar;

    explicit Engine(Calendar cal) : calendar(std::move(cal)) {}

    // Waits before a harder rule's break, by the breaks already taken that day; the last repeats.
    static constexpr std::array<std::int64_t, 6> harderWaits{15, 30, 60, 120, 240, 300};
    // Wait before an easy rule's break.
    static constexpr std::int64_t easyWait = 3;
    // Seconds between two uses of the emergency pass (seven days).
    static constexpr double passCooldown = 604800;

    DayKey today(Date now) const;

    RuleStatus status(const Rule& rule, const RuleState& state, Date now) const;
    // The interval in which the rule is active around now: [now, endsAt) for a one-off end, the
    // schedule's window for a session, today for a limit on one of its days.
    std::optional<DateInterval> activeWindow(const Rule& rule, Date now) const;
    // The next window of an enabled scheduled session, not paused past `after`, that starts at most
    // `within` seconds after `after`.
    std::optional<DateInterval> nextStart(const Rule& rule, Date after, double within) const;

    // A session that is engaged (blocking, on a break or unlocked). Limits never hold.
    bool isHolding(const Rule& rule, const RuleState& state, Date now) const;
    std::vector<Rule> holdingRules(const AppState& state, Date now) const;
    // Rules of every kind whose status is blocking, in stored order.
    std::vector<Rule> blockingRules(const AppState& state, Date now) const;
    // A hardcore rule that holds.
    bool isLocked(const Rule& rule, const AppState& state, Date now) const;

    // Seconds the user waits before a break: 3 for easy, by breaks taken today for harder, none for
    // hardcore.
    std::optional<std::int64_t> waitSeconds(const Rule& rule, const RuleState& state, Date now) const;
    // Opens per day less the opens used today; never negative.
    std::int64_t opensLeft(const Rule& rule, const RuleState& state, Date now) const;
    // When the emergency pass can be used again; none when it never was.
    static std::optional<Date> passAvailableAt(const AppState& state);

    // A break of the settings' break minutes on a blocking rule, counted for today. Throws hardcore
    // for a hardcore rule, notRunning when there is no such rule or it is not blocking.
    void takeBreak(const UUID& ruleId, AppState& state, Date now) const;
    // Ends a break or an open; only a stored entry is touched.
    void endBreak(const UUID& ruleId, AppState& state) const;
    // Ends the rule for now: a session is suspended to the end of its window, a time limit's mark
    // is cleared, an open limit's opens are given back. Throws hardcore, or notRunning when there is
    // no such rule or a session has no window now.
    void stop(const UUID& ruleId, AppState& state, Date now) const;
    // Spends one open of an open limit and unlocks it for its minutes per open, at most to midnight.
    // Throws notRunning for a missing rule or another kind, noOpensLeft when none is left.
    void useOpen(const UUID& ruleId, AppState& state, Date now) const;
    // The time limit is reached for today. Cannot fail; creates the entry when missing.
    void markLimitReached(const UUID& ruleId, AppState& state, Date now) const;
    // Suspends every engaged rule (any kind and difficulty) to the end of its window or of today,
    // and records the use. Returns the suspended rules' ids. Throws passUnavailable within a week of
    // the last use.
    std::vector<UUID> useEmergencyPass(AppState& state, Date now) const;

private:
    bool isActiveOn(const Rule& rule, Date now) const;
};

} // namespace corve
