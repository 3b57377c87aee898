/*
 * Exercises the actions that change the stored state of a rule: taking and ending a break,
 * stopping, opening, marking a limit as reached and using the emergency pass. Each call is handed
 * the current time, so the outcome depends on the state and that time, never on the clock. Most
 * tests build a state, run an action, compare the fields it wrote and then ask the engine for the
 * status those fields produce. A refusal arrives as a thrown EngineRefusal and has to leave the
 * state as it was.
 */
#include "EngineFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace corve;
using namespace corve::enginetest;

namespace {

// Used as a counter and as a number of minutes, to show that arithmetic at the edge of the range
// stops at the limit instead of wrapping around.
constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();

// Lets one table of cases drive three engine methods that take the same arguments.
enum class Action { takeBreak, stop, useOpen };

// The switch has no default branch, so a compiler can warn when an action is added but not handled
// here.
void run(Action action, const UUID& id, AppState& state, Date now) {
    switch (action) {
    case Action::takeBreak: return engine().takeBreak(id, state, now);
    case Action::stop: return engine().stop(id, state, now);
    case Action::useOpen: return engine().useOpen(id, state, now);
    }
}

// An empty result means the call went through. Only EngineRefusal is caught; any other exception
// leaves this helper and fails the test instead of passing for a refusal.
std::optional<EngineRefusal::Reason> refusalOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EngineRefusal& e) {
        return e.reason();
    }
    return std::nullopt;
}

} // namespace

// Which actions each kind and difficulty allows, and in which situations. A refused action leaves
// the state exactly as it was.
TEST(EngineActions, RefusalsPerKindDifficultyAndSituation) {
    using R = EngineRefusal::Reason;
    const Date now = at(9, 12); // Wednesday, inside the weekday window
    // The weekday window ends at 17:00, so at this hour the same session is off.
    const Date evening = at(9, 18);
    RuleState onBreak;
    onBreak.breakUntil = at(9, 12, 5);
    RuleState allOpensUsed;
    // Three equals the daily allowance of the fixture's open limit, so none is left on day 9. The
    // copy below keeps the count but dates it to day 8, which makes it stale and gives the full
    // allowance back.
    allOpensUsed.opensDay = dayOf(9);
    allOpensUsed.opensUsed = 3;
    RuleState opensUsedYesterday = allOpensUsed;
    opensUsedYesterday.opensDay = dayOf(8);
    Rule paused = session();
    paused.pausedUntil = at(9, 13);
    Rule noOpens = limit(RuleKind::openLimit);
    noOpens.opensPerDay = 0;

    struct Case {
        const char* name;
        Rule rule;
        RuleState state;
        Action action;
        Date now;
        std::optional<R> refusal;
    };
    // Hardcore is tested before the running state: a hardcore session that is off refuses with
    // hardcore, not with notRunning. A break needs a rule that is blocking at that moment, so a
    // pause or a running break rules it out. Stopping asks for less, since a paused session can
    // still be stopped within its window. Limits can be stopped or opened even on a day off.
    const Case cases[] = {
        {"break on a blocking easy session", session(), {}, Action::takeBreak, now, std::nullopt},
        {"break on a blocking harder session", session(Difficulty::harder), {}, Action::takeBreak, now, std::nullopt},
        {"break on a blocking hardcore session",
         session(Difficulty::hardcore),
         {},
         Action::takeBreak,
         now,
         R::hardcore},
        {"break on a hardcore session that is off",
         session(Difficulty::hardcore),
         {},
         Action::takeBreak,
         evening,
         R::hardcore},
        {"break during a break", session(), onBreak, Action::takeBreak, now, R::notRunning},
        {"break outside the window", session(), {}, Action::takeBreak, evening, R::notRunning},
        {"break while paused", paused, {}, Action::takeBreak, now, R::notRunning},
        {"break on a watching time limit", limit(RuleKind::timeLimit), {}, Action::takeBreak, now, R::notRunning},
        {"break on a blocking open limit", limit(RuleKind::openLimit), {}, Action::takeBreak, now, std::nullopt},

        {"stop a blocking session", session(Difficulty::harder), {}, Action::stop, now, std::nullopt},
        {"stop a paused session in its window", paused, {}, Action::stop, now, std::nullopt},
        {"stop a session outside its window", session(), {}, Action::stop, evening, R::notRunning},
        {"stop an ended one-off session", oneOff(at(9, 11)), {}, Action::stop, now, R::notRunning},
        {"stop a hardcore session", session(Difficulty::hardcore), {}, Action::stop, now, R::hardcore},
        {"stop a hardcore session that is off", session(Difficulty::hardcore), {}, Action::stop, evening, R::hardcore},
        {"stop a watching time limit", limit(RuleKind::timeLimit), {}, Action::stop, now, std::nullopt},
        {"stop an open limit on a day off", limit(RuleKind::openLimit, weekends), {}, Action::stop, now, std::nullopt},

        {"open with opens left", limit(RuleKind::openLimit), {}, Action::useOpen, now, std::nullopt},
        {"open with every open used", limit(RuleKind::openLimit), allOpensUsed, Action::useOpen, now, R::noOpensLeft},
        {"open the day after using all", limit(RuleKind::openLimit), opensUsedYesterday, Action::useOpen, now,
         std::nullopt},
        {"open with none per day", noOpens, {}, Action::useOpen, now, R::noOpensLeft},
        {"open on a day off", limit(RuleKind::openLimit, weekends), {}, Action::useOpen, now, std::nullopt},
        {"open a session", session(), {}, Action::useOpen, now, R::notRunning},
        {"open a time limit", limit(RuleKind::timeLimit), {}, Action::useOpen, now, R::notRunning},
    };
    for (const Case& c : cases) {
        AppState state = stateWith({c.rule});
        // The entry is written even when it is empty, and before the copy is taken, so the
        // comparison below measures only what the action did.
        state.states[c.rule.id] = c.state;
        const AppState before = state;
        EXPECT_EQ(refusalOf([&] { run(c.action, c.rule.id, state, c.now); }), c.refusal) << c.name;
        if (c.refusal) {
            EXPECT_TRUE(state == before) << c.name << ": a refusal changed the state";
        }
    }
    // No rule with the id: every action refuses with notRunning.
    for (const Action action : {Action::takeBreak, Action::stop, Action::useOpen}) {
        AppState state = stateWith({session()});
        EXPECT_EQ(refusalOf([&] { run(action, ruleId(99), state, now); }), R::notRunning);
        // Looking up an unknown id must not leave an empty entry behind.
        EXPECT_TRUE(state.states.empty());
    }
}

TEST(EngineActions, RefusalTexts) {
    EXPECT_STREQ(EngineRefusal::hardcore().what(), "This block is Hardcore. Only the emergency pass can end it.");
    EXPECT_STREQ(EngineRefusal::noOpensLeft().what(), "No opens left today.");
    EXPECT_STREQ(EngineRefusal::notRunning().what(), "This block isn't running.");
    const Date now = at(9, 12);
    // The days are counted in the calendar passed in, here Berlin. A wait of one day is worded as
    // tomorrow instead of as a number.
    EXPECT_STREQ(EngineRefusal::passUnavailable(berlin().addingDays(3, now).value(), now, berlin()).what(),
                 "Your emergency pass is back in 3 days.");
    EXPECT_STREQ(EngineRefusal::passUnavailable(berlin().addingDays(1, now).value(), now, berlin()).what(),
                 "Your emergency pass is back tomorrow.");
    // Two refusals are equal when the pass returns at the same moment. The time of asking shapes
    // only the text, so changing the second argument keeps them equal, while changing the first
    // does not.
    EXPECT_EQ(EngineRefusal::passUnavailable(now, now, berlin()),
              EngineRefusal::passUnavailable(now, at(1, 1), berlin()));
    EXPECT_FALSE(EngineRefusal::passUnavailable(now, now, berlin()) ==
                 EngineRefusal::passUnavailable(at(1, 1), now, berlin()));
    // Every refusal is the product's error type, so one handler shows them all.
    EXPECT_THROW(throw EngineRefusal::notRunning(), CorveError);
}

TEST(EngineActions, BreaksCountPerDayAndSaturate) {
    const Date now = at(9, 12);
    struct Case {
        std::optional<DayKey> breaksDay;
        std::int64_t breaksTaken;
        std::int64_t after;
    };
    // The count belongs to its day: 4 breaks dated to day 8 give 1 on day 9, while 2 dated to day
    // 9 give 3. The largest integer stays where it is. A negative count is simply raised by one,
    // so -5 becomes -4 and is not reset to zero.
    const Case cases[] = {
        {std::nullopt, 0, 1}, {dayOf(8), 4, 1}, {dayOf(9), 2, 3}, {dayOf(9), maxInt, maxInt}, {dayOf(9), -5, -4},
    };
    for (const Case& c : cases) {
        AppState state = stateWith({session(Difficulty::harder)});
        state.settings.breakMinutes = 10;
        state.states[ruleId(1)].breaksDay = c.breaksDay;
        state.states[ruleId(1)].breaksTaken = c.breaksTaken;
        state.states[ruleId(1)].suspendedUntil = at(9, 11); // passed: stays as it was
        engine().takeBreak(ruleId(1), state, now);
        const RuleState& s = state.states[ruleId(1)];
        EXPECT_EQ(s.breaksTaken, c.after);
        EXPECT_EQ(s.breaksDay, dayOf(9));
        // Ten minutes from the settings make 600 seconds, counted from the moment of the call.
        EXPECT_EQ(s.breakUntil, now.adding(600));
        EXPECT_EQ(s.suspendedUntil, at(9, 11));
        EXPECT_EQ(engine().status(session(Difficulty::harder), s, now), RuleStatus::onBreak(now.adding(600)));
    }

    // On a limit a break is counted but shapes nothing: the rule still blocks.
    AppState openLimit = stateWith({limit(RuleKind::openLimit)});
    engine().takeBreak(ruleId(1), openLimit, now);
    EXPECT_EQ(openLimit.states[ruleId(1)].breaksTaken, 1);
    EXPECT_TRUE(engine().status(openLimit.rules[0], openLimit.state(ruleId(1)), now).isBlocking());

    // Absurd break minutes saturate instead of overflowing.
    AppState huge = stateWith({session()});
    // Converting this many minutes to seconds would exceed the integer range. The break then lasts
    // the largest integer number of seconds, where a wrapped value could be negative and end the
    // break before it began.
    huge.settings.breakMinutes = maxInt;
    engine().takeBreak(ruleId(1), huge, now);
    EXPECT_EQ(huge.states[ruleId(1)].breakUntil, now.adding(static_cast<double>(maxInt)));
}

TEST(EngineActions, EndBreakTouchesOnlyAStoredEntry) {
    AppState state = stateWith({session()});
    // There is no entry for the rule, and ending a break must not create one.
    engine().endBreak(ruleId(1), state);
    EXPECT_TRUE(state.states.empty());
    RuleState s;
    s.breakUntil = at(9, 12);
    // Ending a break clears the unlock together with the break but leaves the day's count.
    // Comparing whole states also shows that no other field was written.
    s.unlockedUntil = at(9, 13);
    s.breaksTaken = 2;
    state.states[ruleId(7)] = s; // a state whose rule is gone is still cleared
    engine().endBreak(ruleId(7), state);
    RuleState expected;
    expected.breaksTaken = 2;
    EXPECT_EQ(state.states[ruleId(7)], expected);
}

TEST(EngineActions, StopPerKind) {
    const Date now = at(9, 12);
    // A session is suspended to its window's end and its break dropped, whatever its status.
    Rule disabled = session();
    // A disabled session is not running, but stop works from the window that contains the given
    // time and suspends the rule all the same.
    disabled.isEnabled = false;
    for (const Rule& rule : {session(), disabled}) {
        AppState state = stateWith({rule});
        state.states[rule.id].breakUntil = at(9, 12, 5);
        engine().stop(rule.id, state, now);
        EXPECT_EQ(state.states[rule.id].suspendedUntil, at(9, 17));
        EXPECT_EQ(state.states[rule.id].breakUntil, std::nullopt);
    }
    AppState oneOffState = stateWith({oneOff(at(9, 20))});
    engine().stop(ruleId(1), oneOffState, now);
    // A one-off session has no weekly window, so its own end is used for the suspension.
    EXPECT_EQ(oneOffState.states[ruleId(1)].suspendedUntil, at(9, 20));

    // A time limit counts again.
    AppState timeLimit = stateWith({limit(RuleKind::timeLimit)});
    // Reaching the limit is what makes this rule block. Without this step the rule would be
    // watching from the start, and the check after stop would prove nothing.
    engine().markLimitReached(ruleId(1), timeLimit, now);
    EXPECT_TRUE(engine().status(timeLimit.rules[0], timeLimit.state(ruleId(1)), now).isBlocking());
    engine().stop(ruleId(1), timeLimit, now);
    EXPECT_EQ(engine().status(timeLimit.rules[0], timeLimit.state(ruleId(1)), now), RuleStatus::watching());

    // An open limit gets every open back; a running unlock goes on.
    AppState openLimit = stateWith({limit(RuleKind::openLimit)});
    openLimit.states[ruleId(1)].opensUsed = 3;
    openLimit.states[ruleId(1)].opensDay = dayOf(9);
    openLimit.states[ruleId(1)].unlockedUntil = at(9, 12, 3);
    engine().stop(ruleId(1), openLimit, now);
    // The count returns to zero but keeps its day, so opensLeft reports the full three again for
    // day 9. The unlock until 12:03 is left alone and runs out by itself.
    EXPECT_EQ(openLimit.states[ruleId(1)].opensUsed, 0);
    EXPECT_EQ(openLimit.states[ruleId(1)].opensDay, dayOf(9));
    EXPECT_EQ(openLimit.states[ruleId(1)].unlockedUntil, at(9, 12, 3));
    EXPECT_EQ(engine().opensLeft(openLimit.rules[0], openLimit.state(ruleId(1)), now), 3);
}

TEST(EngineActions, OpensPerDayAndUnlocks) {
    AppState state = stateWith({limit(RuleKind::openLimit)}); // 3 opens of 5 minutes
    const Date now = at(9, 12);
    for (int i = 1; i <= 3; ++i) {
        engine().useOpen(ruleId(1), state, now.adding(i * 60));
        EXPECT_EQ(state.states[ruleId(1)].opensUsed, i);
        // Each open starts a new unlock from its own moment.
        EXPECT_EQ(state.states[ruleId(1)].unlockedUntil, now.adding(i * 60 + 300));
    }
    // A running unlock makes no difference here: at 12:04 the third one is still open, but the
    // three opens of the day are spent.
    EXPECT_EQ(refusalOf([&] { engine().useOpen(ruleId(1), state, now.adding(240)); }),
              EngineRefusal::Reason::noOpensLeft);
    // The first open on a new day starts the count at one and moves the stored day forward, with
    // no separate reset at midnight.
    engine().useOpen(ruleId(1), state, at(10, 8));
    EXPECT_EQ(state.states[ruleId(1)].opensUsed, 1);
    EXPECT_EQ(state.states[ruleId(1)].opensDay, dayOf(10));

    // An unlock never runs past midnight.
    engine().useOpen(ruleId(1), state, at(10, 23, 58));
    // Opened at 23:58, five minutes would reach 00:03, so the end is cut back to midnight.
    // Otherwise an open counted on day 10 would reach into day 11.
    EXPECT_EQ(state.states[ruleId(1)].unlockedUntil, at(11, 0));
    EXPECT_EQ(engine().status(state.rules[0], state.state(ruleId(1)), at(10, 23, 59)), RuleStatus::unlocked(at(11, 0)));

    // Counters and minutes at the edge of the integer range saturate.
    Rule edge = limit(RuleKind::openLimit);
    edge.opensPerDay = maxInt;
    edge.minutesPerOpen = maxInt;
    AppState edgeState = stateWith({edge});
    // Taking -1 from the largest integer gives a number beyond the range, so the opens left cannot
    // come from a plain subtraction. The count itself rises by one to 0, and the huge duration is
    // cut back to midnight like any other.
    edgeState.states[ruleId(1)].opensUsed = -1;
    edgeState.states[ruleId(1)].opensDay = dayOf(9);
    engine().useOpen(ruleId(1), edgeState, now);
    EXPECT_EQ(edgeState.states[ruleId(1)].opensUsed, 0);
    EXPECT_EQ(edgeState.states[ruleId(1)].unlockedUntil, at(10, 0));
}

TEST(EngineActions, MarkLimitReachedCreatesAnEntryWithTodayOnly) {
    // The state holds no rules at all. Marking a limit does not look the rule up, so an entry
    // appears for an id that no rule has.
    AppState state;
    engine().markLimitReached(ruleId(4), state, at(9, 23, 59));
    RuleState expected;
    expected.limitReachedDay = dayOf(9);
    EXPECT_EQ(state.states[ruleId(4)], expected);
    // The next day it counts again, with nothing written.
    EXPECT_EQ(engine().status(limit(RuleKind::timeLimit, std::nullopt, Difficulty::easy, 4), state.state(ruleId(4)),
                              at(10, 0)),
              RuleStatus::watching());
}

TEST(EngineActions, EmergencyPassSuspendsEveryEngagedRuleOncePerWeek) {
    const Date now = at(9, 12);
    // Day 9 is a Wednesday, so the weekday session is on and the weekend one is off. Together the
    // six rules show a blocking session, one that is off, a reached limit, a watching one, an
    // unlocked one and one on a break.
    const Rule hardcore = session(Difficulty::hardcore, weekdays, 1);
    const Rule offSession = session(Difficulty::easy, weekends, 2);
    const Rule reached = limit(RuleKind::timeLimit, std::nullopt, Difficulty::harder, 3);
    const Rule watching = limit(RuleKind::timeLimit, std::nullopt, Difficulty::easy, 4);
    const Rule unlocked = limit(RuleKind::openLimit, std::nullopt, Difficulty::easy, 5);
    const Rule onBreak = oneOff(at(9, 20), Difficulty::harder, 6);
    AppState state = stateWith({hardcore, offSession, reached, watching, unlocked, onBreak});
    state.states[reached.id].limitReachedDay = dayOf(9);
    state.states[unlocked.id].unlockedUntil = at(9, 12, 5);
    state.states[onBreak.id].breakUntil = at(9, 12, 5);
    // The cooldown is inclusive: the pass is available again at the very second it has passed.
    state.emergencyPassUsedAt = now.adding(-Engine::passCooldown); // exactly a week ago

    // The ids come back in the order of the rules, without the ones that were not engaged. An
    // unlock and a break both count as engaged, although neither blocks at that moment.
    EXPECT_EQ(engine().useEmergencyPass(state, now), (std::vector{hardcore.id, reached.id, unlocked.id, onBreak.id}));
    EXPECT_EQ(state.emergencyPassUsedAt, now);
    // Each suspension lasts until the rule would have let go by itself: a session to the end of
    // its window, a one-off to its own end, and a limit to the next midnight.
    EXPECT_EQ(state.states[hardcore.id].suspendedUntil, at(9, 17));
    EXPECT_EQ(state.states[reached.id].suspendedUntil, at(10, 0));
    EXPECT_EQ(state.states[unlocked.id].suspendedUntil, at(10, 0));
    EXPECT_EQ(state.states[onBreak.id].suspendedUntil, at(9, 20));
    EXPECT_EQ(state.states[onBreak.id].breakUntil, at(9, 12, 5)); // kept, but the suspension decides
    // Asking with contains matters, because the index operator of a map would create the very
    // entry whose absence is checked.
    EXPECT_FALSE(state.states.contains(offSession.id));
    EXPECT_FALSE(state.states.contains(watching.id));
    for (const Rule& r : state.rules) EXPECT_FALSE(engine().status(r, state.state(r.id), now).isEngaged());
    EXPECT_EQ(Engine::passAvailableAt(state), now.adding(Engine::passCooldown));

    // One second short of a week: refused, with nothing changed.
    const AppState before = state;
    const Date early = now.adding(Engine::passCooldown - 1);
    // The exception is caught by hand because refusalOf returns only the reason, and here the date
    // and the wording are checked as well. ADD_FAILURE covers the case in which nothing is thrown.
    try {
        engine().useEmergencyPass(state, early);
        ADD_FAILURE() << "the pass was used twice within a week";
    } catch (const EngineRefusal& e) {
        EXPECT_EQ(e, EngineRefusal::passUnavailable(now.adding(Engine::passCooldown), early, berlin()));
        EXPECT_STREQ(e.what(), "Your emergency pass is back in 1 second.");
    }
    EXPECT_TRUE(state == before);
}

TEST(EngineActions, EmergencyPassWithNothingEngagedStillCounts) {
    // The fixture's session keeps to weekdays and day 12 is a Saturday, so no rule is engaged when
    // the pass is used.
    AppState state = stateWith({session()});
    EXPECT_EQ(Engine::passAvailableAt(state), std::nullopt);
    EXPECT_TRUE(engine().useEmergencyPass(state, at(12, 12)).empty());
    // The pass is spent even though it suspended nothing, so the cooldown starts from this moment.
    // An empty result does not mean a refusal.
    EXPECT_EQ(state.emergencyPassUsedAt, at(12, 12));
    EXPECT_TRUE(state.states.empty());
}
