#include "kit/enforcement/GuardWindow.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace corve;
using namespace corve::kittest;

namespace {

// Berlin. Monday 4 May 2026; Monday 19 October 2026, the week in which the clocks go back.
Date at(int day, int hour, int minute = 0, int month = 5) { return local(berlin(), 2026, month, day, hour, minute); }

Rule session(int n, std::set<std::int64_t> days, int fromHour, int toHour) {
    Rule r;
    r.id = ruleId(n);
    r.name = "Block " + std::to_string(n);
    r.kind = RuleKind::session;
    r.difficulty = Difficulty::hardcore;
    r.schedule = Schedule{std::move(days), TimeOfDay{fromHour, 0}, TimeOfDay{toHour, 0}};
    return r;
}

constexpr std::int64_t monday = 2, wednesday = 4;

} // namespace

TEST(GuardWindow, LatestHoldAndEarliestStart) {
    const Date nine = at(4, 9);
    EXPECT_EQ(guardWindow(engine(), AppState(), nine), GuardWindow());

    // Running windows ending at 10:00 and 11:00, in either order.
    const Rule toTen = session(1, Schedule::everyDay(), 8, 10);
    const Rule toEleven = session(2, Schedule::everyDay(), 8, 11);
    EXPECT_EQ(guardWindow(engine(), stateWith({toEleven, toTen}), nine).holdUntil, at(4, 11));
    EXPECT_EQ(guardWindow(engine(), stateWith({toTen, toEleven}), nine).holdUntil, at(4, 11));

    // Starts on Wednesday and a week from now at this very minute: the earlier wins, and the
    // one exactly seven days ahead still counts.
    const Rule wed = session(3, {wednesday}, 9, 10);
    const Rule nextMonday = session(4, {monday}, 9, 10);
    EXPECT_EQ(guardWindow(engine(), stateWith({nextMonday, wed}), nine.adding(-1)).nextStart, at(4, 9));
    EXPECT_EQ(guardWindow(engine(), stateWith({nextMonday, wed}), nine), (GuardWindow{at(4, 10), at(6, 9)}));
    EXPECT_EQ(guardWindow(engine(), stateWith({nextMonday}), nine).nextStart, at(11, 9));
}

TEST(GuardWindow, StartBeyondAWeekIsNotAnnounced) {
    // Across the night the clocks go back, Monday to Monday is a week and an hour.
    const Rule mondays = session(1, {monday}, 9, 10);
    const Date now = at(19, 9, 0, 10);
    EXPECT_EQ(guardWindow(engine(), stateWith({mondays}), now).nextStart, std::nullopt);
    EXPECT_EQ(guardWindow(engine(), stateWith({mondays}), now.adding(3600)).nextStart, at(26, 9, 0, 10));
}

TEST(GuardWindow, WhatDoesNotCount) {
    const Date nine = at(4, 9);
    Rule disabled = session(1, {wednesday}, 9, 10);
    disabled.isEnabled = false;
    Rule paused = session(2, {wednesday}, 9, 10);
    paused.pausedUntil = at(5, 0);
    Rule pauseOver = session(3, {wednesday}, 11, 12);
    pauseOver.pausedUntil = nine;
    Rule limit = session(4, Schedule::everyDay(), 8, 10);
    limit.kind = RuleKind::openLimit;
    Rule timeLimit = limit;
    timeLimit.kind = RuleKind::timeLimit;
    AppState s = stateWith({disabled, paused, pauseOver, limit, timeLimit});
    s.states[timeLimit.id].limitReachedDay = DayKey(nine, engine().calendar);
    EXPECT_EQ(guardWindow(engine(), s, nine), (GuardWindow{std::nullopt, at(6, 11)}));
}

TEST(GuardWindow, ABreakOrASuspension) {
    const Date nine = at(4, 9);
    const Rule rule = session(1, Schedule::everyDay(), 8, 11);
    AppState s = stateWith({rule});
    s.states[rule.id].breakUntil = nine.adding(300);
    EXPECT_EQ(guardWindow(engine(), s, nine).holdUntil, at(4, 11)); // the window's end, not the break's
    s.states[rule.id].suspendedUntil = at(4, 11);
    EXPECT_EQ(guardWindow(engine(), s, nine).holdUntil, std::nullopt);
}
