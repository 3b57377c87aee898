/*
 * Fixes the timing rules of the simulated world, which has a wall clock, an uptime, an awake
 * uptime and a loop time. advance moves them together and runs items as they fall due, while
 * sleep, setWallClock and reboot each move only some of them. Timers follow awake time, so
 * sleeping does not bring them closer. timeline.elapse moves time without running the loop, which
 * is how a test makes items late.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimWorld.hpp"

using namespace platform;
using namespace platform::sim;

namespace {

TEST(SimRunLoop, RunsDueItemsInTimeOrderAndFifoForEqualTimes) {
    SimWorld world;
    std::vector<std::string> order;
    world.runLoop.postAfter(2.0, [&] { order.push_back("b@2"); });
    world.runLoop.postAfter(1.0, [&] { order.push_back("a@1"); });
    world.runLoop.postAfter(2.0, [&] { order.push_back("c@2"); });
    world.runLoop.post([&] { order.push_back("now-1"); });
    world.runLoop.post([&] { order.push_back("now-2"); });
    world.runLoop.postAfter(3.5, [&] { order.push_back("late"); });

    // An item due exactly at the end of the step still runs: two immediate ones, one at 1.0 and
    // two at 2.0 make five. The one at 3.5 waits.
    EXPECT_EQ(world.advance(2.0), 5u);
    EXPECT_EQ(order, (std::vector<std::string>{"now-1", "now-2", "a@1", "b@2", "c@2"}));
    EXPECT_DOUBLE_EQ(world.timeline.loopTime(), 2.0);
    world.advance(1.5);
    EXPECT_EQ(order.back(), "late");
}

TEST(SimRunLoop, NothingRunsInsideTheCallThatPostsIt) {
    SimWorld world;
    std::vector<std::string> order;
    world.runLoop.post([&] {
        order.push_back("outer start");
        world.runLoop.post([&] { order.push_back("inner"); });
        order.push_back("outer end");
    });
    EXPECT_TRUE(order.empty());
    // A single call also runs what was posted while it was running, but only after the outer item
    // has returned.
    world.runLoop.runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"outer start", "outer end", "inner"}));
}

TEST(SimRunLoop, ClocksShowEachItemsOwnTime) {
    SimWorld world;
    const auto wall0 = world.clocks.now();
    const double up0 = world.clocks.uptime();
    std::vector<double> seen;
    world.runLoop.postAfter(0.25, [&] { seen.push_back(world.clocks.now().timeIntervalSince(wall0)); });
    world.runLoop.postAfter(0.75, [&] { seen.push_back(world.clocks.uptime() - up0); });
    // Time stops at each due moment on the way. If it jumped straight to the end, both items would
    // read 10.
    world.advance(10);
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.75}));
}

TEST(SimRunLoop, CancelledItemsAndTimersStop) {
    SimWorld world;
    int once = 0, ticks = 0;
    auto handle = world.runLoop.postAfter(1.0, [&] { ++once; });
    handle.cancel();
    auto timer = world.runLoop.repeating(1.0, 0.2, [&] { ++ticks; });
    world.advance(3.0);
    EXPECT_EQ(once, 0);
    // The ticks fall at 1, 2 and 3 seconds; the one due exactly at the end is included.
    EXPECT_EQ(ticks, 3);
    timer.cancel();
    world.advance(5.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(timer.isCancelled());
}

TEST(SimRunLoop, RepeatingTimerCanCancelItselfFromItsOwnTick) {
    SimWorld world;
    int ticks = 0;
    // Declared before it is assigned so that the closure can refer to it. The first tick comes
    // only when time advances, by which point the handle is set.
    TimerHandle timer;
    timer = world.runLoop.repeating(0.5, 0, [&] {
        if (++ticks == 2) timer.cancel();
    });
    world.advance(10);
    // Without the cancel, ten seconds at 0.5 would give 20 ticks.
    EXPECT_EQ(ticks, 2);
}

TEST(SimClocks, SleepMovesWallAndUptimeButNotAwakeTimeOrTimers) {
    SimWorld world;
    int fired = 0;
    world.runLoop.postAfter(5, [&] { ++fired; });
    const auto wall0 = world.clocks.now();
    const double up0 = world.clocks.uptime(), awake0 = world.clocks.awakeUptime();

    world.sleep(3600);
    EXPECT_DOUBLE_EQ(world.clocks.now().timeIntervalSince(wall0), 3600);
    EXPECT_DOUBLE_EQ(world.clocks.uptime() - up0, 3600);
    EXPECT_DOUBLE_EQ(world.clocks.awakeUptime(), awake0);
    world.runLoop.runPending();
    EXPECT_EQ(fired, 0) << "timers run on awake time";
    // An hour has passed on the wall clock, but the timer still needs its full five seconds awake.
    world.advance(5);
    EXPECT_EQ(fired, 1);
}

TEST(SimClocks, WallClockChangesLeaveTheMonotonicClocksAlone) {
    SimWorld world;
    const double up0 = world.clocks.uptime();
    world.setWallClock(corve::Date{0});
    EXPECT_EQ(world.clocks.now(), corve::Date{0});
    EXPECT_DOUBLE_EQ(world.clocks.uptime(), up0);
    world.advance(2);
    EXPECT_EQ(world.clocks.now(), corve::Date{2});
}

TEST(SimClocks, RebootStartsANewBootSessionAndDropsTheOldProcessWork) {
    SimWorld world;
    int fired = 0;
    world.runLoop.postAfter(1, [&] { ++fired; });
    world.advance(100); // fired once
    world.runLoop.postAfter(1, [&] { ++fired; });
    const auto wallBefore = world.clocks.now();
    const double loopBefore = world.timeline.loopTime();

    // The wall clock moves by 60 + 30 = 90 seconds, while both uptimes start over and read only
    // the last 30.
    world.reboot("boot-2", 60, 30);
    EXPECT_EQ(world.clocks.bootSession(), "boot-2");
    EXPECT_DOUBLE_EQ(world.clocks.uptime(), 30);
    EXPECT_DOUBLE_EQ(world.clocks.awakeUptime(), 30);
    EXPECT_DOUBLE_EQ(world.clocks.now().timeIntervalSince(wallBefore), 90);
    EXPECT_DOUBLE_EQ(world.timeline.loopTime(), loopBefore);
    // Long enough for the second timer to have fired had it survived the reboot; the count stays
    // at the 1 from before.
    world.advance(10);
    EXPECT_EQ(fired, 1);
}

} // namespace

namespace {

TEST(SimRunLoop, ALateRepeatingTimerFiresOnceAndGoesOnFromNow) {
    SimWorld world;
    std::vector<double> fired;
    auto timer = world.runLoop.repeating(1.0, 0.2, [&] { fired.push_back(world.timeline.loopTime()); });
    world.timeline.elapse(3.5); // work elsewhere held the loop up
    world.advance(1.0);
    // The ticks missed at 1, 2 and 3 collapse into one at 3.5, and the next is counted from there,
    // at 4.5 instead of 4.0.
    EXPECT_EQ(fired, (std::vector<double>{3.5, 4.5}));
}

} // namespace
