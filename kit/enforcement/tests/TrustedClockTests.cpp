/*
 * Drives a clock that keeps its own time when the wall clock is changed. Its anchor joins a boot
 * id, an uptime and a date; while the boot matches and the uptime is not behind, the time is the
 * anchored date plus the uptime passed since. A tick asks a predicate whether something holds at
 * that time: if so the anchor stays, and if not, or if there is no usable anchor, the clock
 * anchors on the wall again. The tests take readings from a simulated machine and compare the
 * time, the anchor and the persist flag.
 */
#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/TrustedClock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace corve;

namespace {

constexpr double hour = 3600;
constexpr double day = 86400;

// A machine whose clocks the test moves: the wall clock can be set, sleep advances both clocks
// (the uptime counts during sleep), a reboot starts a new boot at a small uptime.
struct Machine {
    Date wall{800'000'000};
    double uptime = 5000;
    std::string boot = "boot-A";

    ClockReading reading() const { return ClockReading(wall, uptime, boot); }
    void run(double seconds) {
        wall = wall.adding(seconds);
        uptime += seconds;
    }
    // Takes a shift in seconds, not a date. The uptime stays put, which is what sets a jump apart
    // from time passing.
    void setWall(double by) { wall = wall.adding(by); }
    // The wall moves by the time spent down plus the 20 s the new boot has already run, so an hour
    // down adds 3620 s.
    void reboot(std::string newBoot, double down) {
        wall = wall.adding(down + 20);
        uptime = 20;
        boot = std::move(newBoot);
    }
};

// A predicate that records what it was asked.
struct Holding {
    bool answer = true;
    int calls = 0;
    std::optional<Date> askedAt;
    // The returned function points back at this object, so the object must outlive it. Functions
    // made for separate ticks add to the same count.
    std::function<bool(Date)> fn() {
        return [this](Date t) {
            ++calls;
            askedAt = t;
            return answer;
        };
    }
};

} // namespace

TEST(TrustedClock, WithoutAnchorFollowsTheWallAndAnchorsOnFirstTick) {
    Machine m;
    TrustedClock clock;
    EXPECT_EQ(clock.now(m.reading()), m.wall);
    EXPECT_EQ(clock.skew(m.reading()), 0);
    EXPECT_FALSE(clock.hasJumped(m.reading()));

    Holding holding;
    EXPECT_EQ(clock.tick(m.reading(), holding.fn()), (TrustedClock::Tick{m.wall, true}));
    // Without an anchor there is no trusted time to ask about, so the predicate is not called.
    EXPECT_EQ(holding.calls, 0);
    EXPECT_EQ(clock.anchor, ClockAnchor(m.reading()));
}

TEST(TrustedClock, WallClockJumpsWhileHolding) {
    struct Case {
        const char* name;
        double firstJump;
        double secondJump; // applied after a minute more
    };
    const Case cases[] = {
        {"forward a day", day, 0},
        {"back an hour", -hour, 0},
        {"forward then back", day, -day},
        {"back then forward", -hour, hour},
    };
    for (const Case& c : cases) {
        Machine m;
        TrustedClock clock;
        Holding holding;
        // This tick only sets the anchor, so the two calls counted at the end come from the two
        // later ticks.
        clock.tick(m.reading(), holding.fn());
        const ClockAnchor anchored = *clock.anchor;
        const Date start = m.wall;

        m.run(60);
        m.setWall(c.firstJump);
        auto tick = clock.tick(m.reading(), holding.fn());
        // After 60 s and a jump of a day the trusted time is the start plus 60, not plus 86460,
        // and the untouched anchor needs no saving.
        EXPECT_EQ(tick, (TrustedClock::Tick{start.adding(60), false})) << c.name;
        EXPECT_EQ(*holding.askedAt, start.adding(60)) << c.name; // asked at trusted time, not the wall
        // Skew is the wall minus the trusted time, so a forward jump is positive and a backward
        // one negative.
        EXPECT_NEAR(clock.skew(m.reading()), c.firstJump, 1e-6) << c.name;
        EXPECT_TRUE(clock.hasJumped(m.reading())) << c.name;

        m.run(60);
        m.setWall(c.secondJump);
        tick = clock.tick(m.reading(), holding.fn());
        // The time is the same whether the second jump undid the first or the wall is still off.
        EXPECT_EQ(tick.now, start.adding(120)) << c.name;
        EXPECT_FALSE(tick.persist) << c.name;
        EXPECT_EQ(clock.anchor, anchored) << c.name;
        EXPECT_EQ(holding.calls, 2) << c.name;
    }
}

TEST(TrustedClock, FollowsTheWallWhenNothingHolds) {
    Machine m;
    TrustedClock clock;
    Holding holding;
    holding.answer = false;
    clock.tick(m.reading(), holding.fn());

    m.run(30);
    m.setWall(day);
    // The predicate says no, so the jump of a day is accepted: the wall becomes the time, and the
    // moved anchor is to be saved.
    const auto tick = clock.tick(m.reading(), holding.fn());
    EXPECT_EQ(tick, (TrustedClock::Tick{m.wall, true}));
    EXPECT_EQ(holding.calls, 1);
    EXPECT_EQ(clock.anchor, ClockAnchor(m.reading()));
    EXPECT_EQ(clock.now(m.reading()), m.wall);
}

TEST(TrustedClock, PersistOnlyWhenTheWallDriftedMoreThanASecond) {
    // The limit itself does not count: a drift of exactly 1.0 s either way is not persisted, 1.5 s
    // is.
    const std::pair<double, bool> cases[] = {{0, false}, {1.0, false}, {-1.0, false}, {1.5, true}, {-1.5, true}};
    for (const auto& [drift, persist] : cases) {
        Machine m;
        TrustedClock clock;
        Holding holding;
        holding.answer = false;
        clock.tick(m.reading(), holding.fn());
        m.run(10);
        m.setWall(drift);
        EXPECT_EQ(clock.tick(m.reading(), holding.fn()), (TrustedClock::Tick{m.wall, persist})) << drift;
        // The anchor moves in memory even when persist is false.
        EXPECT_EQ(clock.anchor, ClockAnchor(m.reading())) << drift;
    }
}

TEST(TrustedClock, JumpToleranceIsInclusive) {
    const ClockReading anchorReading(Date{1000}, 50, "b");
    const TrustedClock clock(ClockAnchor{anchorReading});
    const std::pair<double, bool> cases[] = {
        {120, false}, {-120, false}, {120.001, true}, {-120.001, true}, {0, false}};
    for (const auto& [skew, jumped] : cases) {
        // The uptime went from 50 to 60, so the trusted time is 1010. A wall of 1130 is 120 s
        // ahead and still tolerated; 120.001 s is a jump.
        const ClockReading r(Date{1000 + 10 + skew}, 60, "b");
        EXPECT_NEAR(clock.skew(r), skew, 1e-9);
        EXPECT_EQ(clock.hasJumped(r), jumped) << skew;
    }
}

TEST(TrustedClock, SleepCountsAndAHoldEndsOnTime) {
    Machine m;
    TrustedClock clock;
    const Date holdEnd = m.wall.adding(hour);
    auto isHolding = [&](Date t) { return t < holdEnd; };
    clock.tick(m.reading(), isHolding);

    m.run(8 * hour); // the lid closed for the night
    EXPECT_EQ(clock.now(m.reading()), m.wall);
    EXPECT_FALSE(clock.hasJumped(m.reading()));
    // Trusted time is now seven hours past the end of the hold, so the predicate answers no. The
    // wall never drifted from it, so nothing needs saving.
    EXPECT_EQ(clock.tick(m.reading(), isHolding), (TrustedClock::Tick{m.wall, false}));
}

TEST(TrustedClock, AnotherBootOrAnUptimeBehindTheAnchorIsIgnored) {
    struct Case {
        const char* name;
        std::string boot;
        double uptime;
    };
    // The anchor is taken at uptime 5000. In the second row 9000 lies past it, so only the boot id
    // gives the reboot away; in the third the id matches and only the lower uptime does.
    const Case cases[] = {
        {"reboot", "boot-B", 20},
        {"reboot, uptime past the old anchor", "boot-B", 9000},
        {"same id, uptime behind", "boot-A", 4000},
    };
    for (const Case& c : cases) {
        Machine m;
        TrustedClock clock;
        Holding holding;
        clock.tick(m.reading(), holding.fn());
        m.reboot(c.boot, hour);
        // Replaces the 20 s that the reboot set with the uptime of the row.
        m.uptime = c.uptime;
        EXPECT_EQ(clock.now(m.reading()), m.wall) << c.name;
        EXPECT_EQ(clock.tick(m.reading(), holding.fn()), (TrustedClock::Tick{m.wall, true})) << c.name;
        EXPECT_EQ(holding.calls, 0) << c.name; // an unusable anchor never asks
        EXPECT_EQ(clock.anchor, ClockAnchor(m.reading())) << c.name;
    }
}

TEST(TrustedClock, EqualUptimeIsUsableAndNaNIsNot) {
    const TrustedClock clock(ClockAnchor("b", 100, Date{5000}));
    // No uptime has passed, so the anchored 5000 wins over the wall's 9999. A NaN uptime cannot be
    // placed after the anchor, so the wall is used.
    EXPECT_EQ(clock.now(ClockReading(Date{9999}, 100, "b")), Date{5000});
    EXPECT_EQ(clock.now(ClockReading(Date{9999}, 100.5, "b")), Date{5000.5});
    EXPECT_EQ(clock.now(ClockReading(Date{9999}, std::nan(""), "b")), Date{9999});
}

TEST(TrustedClock, AdoptDeclaresADateTrueAtAReading) {
    Machine m;
    TrustedClock clock;
    clock.tick(m.reading(), [](Date) { return false; });
    const Date server = m.wall.adding(-300);
    clock.adopt(server, m.reading());
    // The boot and uptime come from the reading but the date is the one given, so the wall's own
    // value is not kept.
    EXPECT_EQ(clock.anchor, ClockAnchor(m.boot, m.uptime, server));
    m.run(45);
    EXPECT_EQ(clock.now(m.reading()), server.adding(45));
    EXPECT_NEAR(clock.skew(m.reading()), 300, 1e-6);
}

TEST(TrustedClock, JsonForm) {
    const TrustedClock anchored(ClockAnchor("boot-A", 12.5, Date{700}));
    EXPECT_EQ(json::decodeText<TrustedClock>(json::encodeText(anchored)), anchored);
    EXPECT_EQ(json::encode(anchored), json::parse(R"({"anchor":{"boot":"boot-A","uptime":12.5,"wall":700}})"));
    // A clock without an anchor leaves the key out, and decoding takes a missing key and a null
    // alike as no anchor.
    EXPECT_EQ(json::encodeText(TrustedClock()), "{}");

    EXPECT_EQ(json::decodeText<TrustedClock>("{}"), TrustedClock());
    EXPECT_EQ(json::decodeText<TrustedClock>(R"({"anchor":null})"), TrustedClock());
    // In turn: a missing field, a number as the boot id, a string as the uptime, and an array
    // where an object belongs.
    for (const char* bad : {R"({"anchor":{"boot":"b","uptime":1}})", R"({"anchor":{"boot":1,"uptime":1,"wall":2}})",
                            R"({"anchor":{"boot":"b","uptime":"1","wall":2}})", "[]"})
        EXPECT_THROW(json::decodeText<TrustedClock>(bad), DecodingError) << bad;
    // JSON has no way to write NaN, so encoding throws.
    EXPECT_THROW(json::encodeText(TrustedClock(ClockAnchor("b", std::nan(""), Date{1}))), EncodingError);
}
