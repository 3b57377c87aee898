/*
 * Fixes how the engine turns a rule, its stored state and an instant into a status, and what the
 * related queries answer. Most tests are tables: each row sets up a rule and state, runs one query
 * and compares the result, with a label to identify the row on failure. The instant is passed into
 * each call, so results do not depend on the real clock. Many rows sit exactly on a boundary or
 * use extreme counts, because that is where a small change in a comparison or in the arithmetic
 * shows.
 */
#include "EngineFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace corve;
using namespace corve::enginetest;

namespace {

constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();
constexpr auto minInt = std::numeric_limits<std::int64_t>::min();

// Takes the rule by value and hands back the changed copy, so a table row can adjust a rule in
// place. The plain function pointer accepts lambdas without captures, which is why the changes in
// the rows use constants and at() instead of locals of the test.
Rule with(Rule r, void (*change)(Rule&)) {
    change(r);
    return r;
}

} // namespace

// Wednesday 9 December, inside the 09:00-17:00 weekday window unless a case says otherwise.
TEST(EngineStatus, FirstApplicableRuleDecidesPerKind) {
    const Date now = at(9, 12);
    const Date later = at(9, 13);
    // The end of a limit's day. A blocking limit is expected to change at the next midnight, not
    // at 17:00 as a session does.
    const Date midnight = at(10, 0);
    RuleState onBreak;
    onBreak.breakUntil = later;
    // Carries a break and a suspension together, so a row using it shows which one wins.
    RuleState everything = onBreak;
    everything.suspendedUntil = later;
    // The states and rules ending exactly at now check that such an end is exclusive: at that
    // instant the suspension, break, unlock or pause is already over.
    RuleState suspendedNow;
    suspendedNow.suspendedUntil = now;
    RuleState breakNow;
    breakNow.breakUntil = now;
    // Lasts until 18:00, an hour past the window. The expected status ends at 17:00, the earlier
    // of the two, because the session itself stops there.
    RuleState longBreak;
    longBreak.breakUntil = at(9, 18);
    RuleState reachedToday;
    reachedToday.limitReachedDay = dayOf(9);
    // A limit counts as reached just for the day stored with it, so yesterday's mark must leave
    // today's status at watching.
    RuleState reachedYesterday;
    reachedYesterday.limitReachedDay = dayOf(8);
    RuleState reachedWithBreak = reachedToday;
    reachedWithBreak.breakUntil = later;
    RuleState unlocked;
    unlocked.unlockedUntil = later;
    RuleState unlockedNow;
    unlockedNow.unlockedUntil = now;
    RuleState breakOnOpenLimit;
    breakOnOpenLimit.breakUntil = later;

    Rule pausedRule = session();
    pausedRule.pausedUntil = at(9, 14);
    Rule pausedNow = session();
    pausedNow.pausedUntil = now;
    // Copied from the paused rule, so the disabled row competes with a pause as well as with the
    // suspension and break in its state.
    Rule disabled = pausedRule;
    disabled.isEnabled = false;
    // Its weekday window is open at noon, but the end at 11:00 has passed. The result must be off,
    // which shows that a set end replaces the schedule.
    Rule endedOneOff = session();
    endedOneOff.endsAt = at(9, 11);
    Rule oneOffAhead = session(Difficulty::easy, {7}); // schedule says Saturday only
    oneOffAhead.endsAt = at(9, 20);

    struct Case {
        const char* name;
        Rule rule;
        RuleState state;
        Date now;
        RuleStatus expected;
    };
    // Together the rows fix the order of checks: disabled, then paused, then suspended, then
    // whether the rule applies at this time, and last the state of its kind. That is why an
    // unlocked open limit on a day off is off, while a suspended session reports the suspension
    // although a break is running too.
    const Case cases[] = {
        {"disabled beats pause, suspension and break", disabled, everything, now, RuleStatus::off()},
        {"pause beats suspension", pausedRule, everything, now, RuleStatus::paused(at(9, 14))},
        {"pause ending now has passed", pausedNow, {}, now, RuleStatus::blocking(at(9, 17))},
        {"suspension", session(), everything, now, RuleStatus::suspended(later)},
        {"suspension ending now has passed", session(), suspendedNow, now, RuleStatus::blocking(at(9, 17))},
        {"session in its window", session(), {}, now, RuleStatus::blocking(at(9, 17))},
        {"window end is excluded", session(), {}, at(9, 17), RuleStatus::off()},
        {"window start is included", session(), {}, at(9, 9), RuleStatus::blocking(at(9, 17))},
        {"session on a day off", session(), {}, at(12, 12), RuleStatus::off()},
        {"break", session(), onBreak, now, RuleStatus::onBreak(later)},
        {"break ending now has passed", session(), breakNow, now, RuleStatus::blocking(at(9, 17))},
        {"break beyond the window ends with it", session(), longBreak, now, RuleStatus::onBreak(at(9, 17))},
        {"one-off end passed beats the schedule", endedOneOff, {}, now, RuleStatus::off()},
        {"one-off end ahead beats the schedule", oneOffAhead, {}, now, RuleStatus::blocking(at(9, 20))},
        {"session without schedule or end", oneOff(now), {}, now, RuleStatus::off()},
        {"night window after midnight",
         with(session(Difficulty::easy, {6}),
              [](Rule& r) {
                  // The window opens on Friday 11 December at 22:00 and closes on Saturday at
                  // 02:00. At 01:00 on Saturday it is still open although the set holds just day
                  // 6, so the weekday set refers to the day on which a window starts.
                  r.schedule->start = {22, 0};
                  r.schedule->end = {2, 0};
              }),
         {},
         at(12, 1),
         RuleStatus::blocking(at(12, 2))},

        {"time limit counting", limit(RuleKind::timeLimit), {}, now, RuleStatus::watching()},
        {"time limit reached today", limit(RuleKind::timeLimit), reachedToday, now, RuleStatus::blocking(midnight)},
        {"time limit reached yesterday", limit(RuleKind::timeLimit), reachedYesterday, now, RuleStatus::watching()},
        {"time limit reached, on a day off", limit(RuleKind::timeLimit, weekends), reachedToday, now,
         RuleStatus::off()},
        {"time limit ignores breaks", limit(RuleKind::timeLimit), reachedWithBreak, now,
         RuleStatus::blocking(midnight)},
        {"time limit ignores a one-off end",
         with(limit(RuleKind::timeLimit), [](Rule& r) { r.endsAt = at(9, 11); }),
         {},
         now,
         RuleStatus::watching()},
        {"time limit suspended", limit(RuleKind::timeLimit), everything, now, RuleStatus::suspended(later)},

        {"open limit blocks all day", limit(RuleKind::openLimit), {}, now, RuleStatus::blocking(midnight)},
        {"open limit unlocked", limit(RuleKind::openLimit), unlocked, now, RuleStatus::unlocked(later)},
        {"unlock ending now has passed", limit(RuleKind::openLimit), unlockedNow, now, RuleStatus::blocking(midnight)},
        {"open limit on a day off, unlocked", limit(RuleKind::openLimit, weekends), unlocked, now, RuleStatus::off()},
        {"open limit ignores breaks", limit(RuleKind::openLimit), breakOnOpenLimit, now,
         RuleStatus::blocking(midnight)},
        // The 25-hour day when the clocks go back, and the 23-hour day when they go forward.
        {"limit on a 25-hour day",
         limit(RuleKind::openLimit),
         {},
         at(25, 12, 0, 0, 10),
         RuleStatus::blocking(at(26, 0, 0, 0, 10))},
        {"limit on a 23-hour day",
         limit(RuleKind::openLimit),
         {},
         at(29, 12, 0, 0, 3),
         RuleStatus::blocking(at(30, 0, 0, 0, 3))},
    };
    for (const Case& c : cases) EXPECT_EQ(engine().status(c.rule, c.state, c.now), c.expected) << c.name;
}

TEST(EngineStatus, StatusPropertiesAndEquality) {
    const Date t = at(9, 12);
    EXPECT_TRUE(RuleStatus::blocking(t).isBlocking());
    EXPECT_FALSE(RuleStatus::onBreak(t).isBlocking());
    // Engaged is wider than blocking: a break or an unlock still counts, while a paused,
    // suspended, off or watching rule does not.
    for (const RuleStatus s : {RuleStatus::blocking(t), RuleStatus::onBreak(t), RuleStatus::unlocked(t)})
        EXPECT_TRUE(s.isEngaged());
    for (const RuleStatus s :
         {RuleStatus::paused(t), RuleStatus::suspended(t), RuleStatus::off(), RuleStatus::watching()})
        EXPECT_FALSE(s.isEngaged());
    EXPECT_EQ(RuleStatus::paused(t).changesAt(), t);
    EXPECT_EQ(RuleStatus::watching().changesAt(), std::nullopt);
    // Equality covers the end as well as the kind, so a shift of one second makes two blocking
    // statuses differ.
    EXPECT_NE(RuleStatus::blocking(t), RuleStatus::blocking(t.adding(1)));
    EXPECT_NE(RuleStatus::blocking(t), RuleStatus::onBreak(t));
    EXPECT_EQ((RuleStatus{RuleStatus::Kind::off, t}), RuleStatus::off()); // no end to compare
}

TEST(EngineStatus, ActiveWindowPerKind) {
    const Date now = at(9, 12);
    // The end equals now while the weekday window is open. No window may come back, since the end
    // is exclusive and takes precedence over the schedule.
    Rule ended = session();
    ended.endsAt = now;
    // A one-off rule stores no start, so its window begins at the instant asked about. A scheduled
    // session instead reports the real start, 09:00, even when asked at noon.
    EXPECT_EQ(engine().activeWindow(oneOff(at(9, 20)), now), (DateInterval{now, at(9, 20)}));
    EXPECT_EQ(engine().activeWindow(ended, now), std::nullopt);
    EXPECT_EQ(engine().activeWindow(session(), now), (DateInterval{at(9, 9), at(9, 17)}));
    EXPECT_EQ(engine().activeWindow(session(), at(9, 18)), std::nullopt);
    EXPECT_EQ(engine().activeWindow(limit(RuleKind::timeLimit), now), (DateInterval{at(9, 0), at(10, 0)}));
    EXPECT_EQ(engine().activeWindow(limit(RuleKind::openLimit, weekends), now), std::nullopt);
    EXPECT_EQ(engine().activeWindow(limit(RuleKind::openLimit, weekends), at(13, 8)),
              (DateInterval{at(13, 0), at(14, 0)}));
}

TEST(EngineStatus, WaitBeforeABreakPerDifficulty) {
    const Date now = at(9, 12);
    struct Case {
        Difficulty difficulty;
        std::optional<DayKey> breaksDay;
        std::int64_t breaksTaken;
        std::optional<std::int64_t> wait;
    };
    // For harder the wait starts at 15 seconds and doubles with each break taken today: 15, 30,
    // 60, 120, 240. A fifth break would give 480, so the cap of 300 applies from there on. Breaks
    // stored for another day, or with no day, count as none. The extreme counts require clamping
    // before the doubling, since shifting or multiplying by them would overflow. Easy stays at 3
    // whatever was taken, and hardcore has no wait at all because it gives no value.
    const Case cases[] = {
        {Difficulty::harder, dayOf(8), 4, 15},
        {Difficulty::harder, std::nullopt, 4, 15},
        {Difficulty::harder, dayOf(9), 0, 15},
        {Difficulty::harder, dayOf(9), 1, 30},
        {Difficulty::harder, dayOf(9), 2, 60},
        {Difficulty::harder, dayOf(9), 3, 120},
        {Difficulty::harder, dayOf(9), 4, 240},
        {Difficulty::harder, dayOf(9), 5, 300},
        {Difficulty::harder, dayOf(9), 9, 300},
        {Difficulty::harder, dayOf(9), maxInt, 300},
        {Difficulty::harder, dayOf(9), -3, 15},
        {Difficulty::harder, dayOf(9), minInt, 15},
        {Difficulty::easy, dayOf(9), 0, 3},
        {Difficulty::easy, dayOf(9), 7, 3},
        {Difficulty::hardcore, dayOf(9), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        RuleState s;
        s.breaksDay = c.breaksDay;
        s.breaksTaken = c.breaksTaken;
        // The kind plays no part.
        for (const Rule& r : {session(c.difficulty), limit(RuleKind::timeLimit, std::nullopt, c.difficulty)})
            EXPECT_EQ(engine().waitSeconds(r, s, now), c.wait)
                << int(c.difficulty) << " taken " << c.breaksTaken << (c.breaksDay == dayOf(9) ? " today" : "");
    }
}

TEST(EngineStatus, OpensLeftCountsTodayOnlyAndNeverGoesNegative) {
    const Date now = at(9, 12);
    struct Case {
        std::int64_t perDay;
        std::optional<DayKey> day;
        std::int64_t used;
        std::int64_t left;
    };
    // Opens used on another day, or with no day, leave the full allowance: 3 per day with 5 used
    // yesterday is still 3. Used today, 3 less 5 stops at 0. The last two rows would overflow with
    // a plain subtraction, as maximum minus -1 and minimum minus 1 both leave the 64-bit range;
    // they must give the maximum and 0.
    const Case cases[] = {
        {3, dayOf(9), 1, 2},
        {3, dayOf(9), 5, 0},
        {3, dayOf(8), 5, 3},
        {3, std::nullopt, 2, 3},
        {0, dayOf(9), 0, 0},
        {-2, dayOf(9), 0, 0},
        {maxInt, dayOf(9), -1, maxInt},
        {minInt, dayOf(9), 1, 0},
    };
    for (const Case& c : cases) {
        Rule r = limit(RuleKind::openLimit);
        r.opensPerDay = c.perDay;
        RuleState s;
        s.opensDay = c.day;
        s.opensUsed = c.used;
        EXPECT_EQ(engine().opensLeft(r, s, now), c.left) << c.perDay << " per day, used " << c.used;
    }
}

// One state with a rule in each situation; which of them hold, block and lock.
TEST(EngineStatus, HoldingBlockingAndLocked) {
    const Date now = at(9, 12);
    const Rule hardcoreBlocking = session(Difficulty::hardcore, weekdays, 1);
    const Rule easyOnBreak = session(Difficulty::easy, weekdays, 2);
    const Rule timeLimitReached = limit(RuleKind::timeLimit, std::nullopt, Difficulty::easy, 3);
    const Rule openLimitUnlocked = limit(RuleKind::openLimit, std::nullopt, Difficulty::harder, 4);
    const Rule harderOff = session(Difficulty::harder, weekends, 5);
    const Rule harderBlocking = session(Difficulty::harder, weekdays, 6);
    AppState state =
        stateWith({hardcoreBlocking, easyOnBreak, timeLimitReached, openLimitUnlocked, harderOff, harderBlocking});
    // Five minutes past now, so the break and the unlock are both running when the queries are
    // made.
    state.states[easyOnBreak.id].breakUntil = at(9, 12, 5);
    state.states[timeLimitReached.id].limitReachedDay = dayOf(9);
    state.states[openLimitUnlocked.id].unlockedUntil = at(9, 12, 5);

    // Reduces the rules to their ids, so the comparison checks membership and order without
    // depending on the other fields.
    auto ids = [](const std::vector<Rule>& rules) {
        std::vector<UUID> out;
        for (const Rule& r : rules) out.push_back(r.id);
        return out;
    };
    // Holding covers sessions that are blocking or on a break. The reached time limit is left out
    // although it blocks, and so is the unlocked open limit. The ids keep the order in which the
    // rules were given.
    EXPECT_EQ(ids(engine().holdingRules(state, now)),
              (std::vector{hardcoreBlocking.id, easyOnBreak.id, harderBlocking.id}));
    // Blocking looks at the current status instead of the kind: the reached time limit joins, and
    // the session on a break drops out.
    EXPECT_EQ(ids(engine().blockingRules(state, now)),
              (std::vector{hardcoreBlocking.id, timeLimitReached.id, harderBlocking.id}));
    // Locked needs both hardcore difficulty and a running block. The same rule is free at 18:00,
    // after its window, and a harder rule is not locked even while it blocks.
    EXPECT_TRUE(engine().isLocked(hardcoreBlocking, state, now));
    EXPECT_FALSE(engine().isLocked(hardcoreBlocking, state, at(9, 18)));
    EXPECT_FALSE(engine().isLocked(harderBlocking, state, now));
    EXPECT_FALSE(engine().isHolding(openLimitUnlocked, state.state(openLimitUnlocked.id), now));
    EXPECT_TRUE(engine().isHolding(easyOnBreak, state.state(easyOnBreak.id), now));
}

TEST(EngineStatus, NextStartWithinTheHorizon) {
    const Date after = at(9, 18); // Wednesday evening: the next window is Thursday 09:00
    const DateInterval thursday{at(10, 9), at(10, 17)};
    // From 18:00 to 09:00 the next day is 15 hours, or 54,000 seconds. A start exactly that far
    // away is still within the horizon; with one second less it is not.
    const double gap = thursday.start.timeIntervalSince(after);
    Rule pausedPast = session();
    pausedPast.pausedUntil = after;
    Rule pausedAhead = session();
    // The pause ends one second after the search begins, long before Thursday's window, and still
    // no start is found. The pause is judged at the starting instant, not at the start of the
    // window.
    pausedAhead.pausedUntil = after.adding(1);
    Rule disabled = session();
    disabled.isEnabled = false;
    Rule oneOffEnded = session();
    oneOffEnded.endsAt = at(9, 1); // ends and suspensions are not consulted

    struct Case {
        const char* name;
        Rule rule;
        double within;
        std::optional<DateInterval> expected;
    };
    // The rows with 1e9 seconds, more than 31 years, rule out the horizon as the cause of an empty
    // result: a time limit and a rule without a schedule have no next start to report.
    const Case cases[] = {
        {"start exactly at the horizon", session(), gap, thursday},
        {"one second beyond the horizon", session(), gap - 1, std::nullopt},
        {"pause ended at after", pausedPast, gap, thursday},
        {"paused beyond after", pausedAhead, gap, std::nullopt},
        {"disabled", disabled, gap, std::nullopt},
        {"one-off end ignored", oneOffEnded, gap, thursday},
        {"time limit", limit(RuleKind::timeLimit, weekdays), 1e9, std::nullopt},
        {"no schedule", oneOff(at(12, 0)), 1e9, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(engine().nextStart(c.rule, after, c.within), c.expected) << c.name;
}

TEST(EngineStatus, TodayFollowsTheEnginesCalendar) {
    // 23:30 in Berlin is 07:30 on the 10th in Tokyo, so the same instant falls on different days
    // depending on the calendar given to the engine.
    const Date lateEvening = at(9, 23, 30);
    EXPECT_EQ(engine().today(lateEvening), dayOf(9));
    EXPECT_EQ(Engine(Calendar("Asia/Tokyo")).today(lateEvening), dayOf(10));
}
