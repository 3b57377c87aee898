/*
 * Checks the rules that tell a watchdog whether a hold is still on and what to do next.
 * GuardPolicy::state turns trusted dates into a GuardState, extended may lengthen its hold, and
 * isHolding and decide read it back against a ClockReading. A hold's end is stored both as uptime
 * and as date, because uptime means something only within the boot named in the record; after a
 * reboot the date takes over.
 */
#include "kit/enforcement/GuardPolicy.hpp"
#include "kit/enforcement/GuardState.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace corve;

namespace {

const ClockReading reading(Date{800'000'000}, 5000, "boot-A");

GuardState record(std::string boot, std::optional<double> holdUntil, std::optional<double> nextStartIn,
                  std::optional<double> holdUntilDateIn = std::nullopt) {
    // The uptime end and the date end are set separately, so a case can make them contradict each
    // other and show which one is used. holdUntil is an absolute uptime (the reading is at 5000),
    // the other times are seconds from its wall clock.
    GuardState s;
    s.boot = std::move(boot);
    s.holdUntil = holdUntil;
    if (nextStartIn) s.nextStart = reading.wall.adding(*nextStartIn);
    if (holdUntilDateIn) s.holdUntilDate = reading.wall.adding(*holdUntilDateIn);
    s.pid = 321;
    return s;
}

} // namespace

TEST(GuardPolicy, IsHoldingByUptimeOnTheSameBootAndByDateAfterAReboot) {
    struct Case {
        const char* name;
        std::optional<GuardState> state;
        bool holding;
    };
    // An end equal to the reading's own time is already over, by uptime (5000) and by date alike.
    const Case cases[] = {
        {"no record", std::nullopt, false},
        {"same boot, ends now", record("boot-A", 5000, {}, 100), false},
        {"same boot, a second left, date in the past", record("boot-A", 5001, {}, -3600), true},
        {"same boot, no uptime, date ahead", record("boot-A", {}, {}, 100), false},
        {"other boot, date ahead", record("boot-B", 1, {}, 100), true},
        {"other boot, date now", record("boot-B", 99999, {}, 0), false},
        {"other boot, no date", record("boot-B", 99999, {}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(GuardPolicy::isHolding(c.state, reading), c.holding) << c.name;
}

TEST(GuardPolicy, Decide) {
    using D = GuardDecision;
    struct Case {
        const char* name;
        std::optional<GuardState> state;
        bool running;
        GuardDecision decision;
    };
    // When the app is down, a hold or a due start means relaunch; otherwise the wait lasts until
    // the next start. When it runs, the wait is the shortest of hold left, time to start and 3600
    // s, ignoring what has passed, and at least 1 s: 5000.4 - 5000 leaves 0.4, which becomes 1.
    const Case cases[] = {
        {"no record, not running", std::nullopt, false, D::wait(3600)},
        {"no record, running", std::nullopt, true, D::wait(3600)},
        {"not running, holding", record("boot-A", 5100, {}), false, D::relaunch()},
        {"not running, holding after reboot", record("boot-B", {}, {}, 60), false, D::relaunch()},
        {"not running, start due now", record("boot-A", {}, 0), false, D::relaunch()},
        {"not running, start in 30 s", record("boot-A", {}, 30), false, D::wait(30)},
        {"not running, nothing", record("boot-A", {}, {}), false, D::wait(3600)},
        {"running, hold ends in 0.4 s", record("boot-A", 5000.4, {}), true, D::wait(1)},
        {"running, hold 2 h, start in 10 min", record("boot-A", 5000 + 7200, 600), true, D::wait(600)},
        {"running, hold 20 min, start in 1 h", record("boot-A", 5000 + 1200, 3600), true, D::wait(1200)},
        {"running, hold after reboot 90 s", record("boot-B", 1, {}, 90), true, D::wait(90)},
        {"running, start in 3 h", record("boot-A", {}, 3 * 3600), true, D::wait(3600)},
        {"running, start passed", record("boot-A", {}, -60), true, D::wait(3600)},
        {"running, start passed, hold 5 min", record("boot-A", 5300, -60), true, D::wait(300)},
        {"running, hold ended", record("boot-A", 4000, {}), true, D::wait(3600)},
    };
    for (const Case& c : cases) {
        const GuardDecision d = GuardPolicy::decide(c.state, reading, c.running);
        // A relaunch has no seconds to show, so a failure prints -1 for it.
        EXPECT_TRUE(d == c.decision) << c.name << ": " << (d.kind == GuardDecision::Kind::wait ? d.seconds : -1);
    }
}

TEST(GuardPolicy, StateCountsTheHoldOnTheReadingsUptime) {
    const Date trusted{1'000'000};
    const ClockReading r(Date{2'000'000}, 1000, "boot-A"); // the wall clock set far ahead
    const auto start = std::optional<Date>(trusted.adding(500));

    // Ninety seconds of trusted time left become uptime 1000 + 90 = 1090. Measured against the
    // wall clock at 2,000,000 the hold would look long over.
    const GuardState held = GuardPolicy::state(trusted.adding(90), start, trusted, r, 77);
    EXPECT_EQ(held, (GuardState{"boot-A", 1090.0, start, 77, trusted.adding(90)}));

    // A hold that ends at the trusted time or before it leaves neither end in the record, but
    // boot, start and pid stay.
    for (const double end : {0.0, -30.0})
        EXPECT_EQ(GuardPolicy::state(trusted.adding(end), start, trusted, r, 77),
                  (GuardState{"boot-A", std::nullopt, start, 77, std::nullopt}));
    EXPECT_EQ(GuardPolicy::state(std::nullopt, std::nullopt, trusted, r, std::nullopt),
              (GuardState{"boot-A", {}, {}, {}, {}}));
}

TEST(GuardState, JsonForm) {
    const GuardState full{"boot-A", 1090.5, Date{600}, -2, Date{700}};
    EXPECT_EQ(json::decodeText<GuardState>(json::encodeText(full)), full);
    EXPECT_EQ(json::encode(GuardState{"b", {}, {}, {}, {}}), json::parse(R"({"boot":"b"})"));
    EXPECT_EQ(json::decodeText<GuardState>(R"({"boot":"b","holdUntil":null,"pid":7.0,"x":1})"),
              (GuardState{"b", {}, {}, 7, {}}));
    EXPECT_EQ(json::decodeText<GuardState>(R"({"boot":"b","pid":2147483647})").pid, 2147483647);
    EXPECT_EQ(json::decodeText<GuardState>(R"({"boot":"b","pid":-2147483648})").pid, -2147483648LL);
    // Only the boot is required. The pid must be a whole number in the signed 32-bit range: 7.0
    // above passes as 7, 1.5 and 2147483648 do not.
    for (const char* bad :
         {R"({})", R"({"boot":null})", R"({"boot":"b","pid":2147483648})", R"({"boot":"b","pid":-2147483649})",
          R"({"boot":"b","pid":1.5})", R"({"boot":"b","pid":"7"})", R"({"boot":"b","pid":18446744073709551615})",
          R"({"boot":"b","holdUntil":"1"})", R"({"boot":"b","nextStart":true})"})
        EXPECT_THROW(json::decodeText<GuardState>(bad), DecodingError) << bad;
    EXPECT_EQ(GuardState::url("/state/Corve"), std::filesystem::path("/state/Corve/guard.json"));
}

// A hold the watchdog learned elsewhere (an earlier record, the commitment ledger) lengthens the
// record's hold but never shortens it, and keeps the record's start and pid.
TEST(GuardPolicy, ExtendedTakesTheLaterEnd) {
    struct Case {
        const char* name;
        std::optional<GuardState> state;
        std::optional<double> heldUntil;
        std::optional<GuardState> expected;
    };
    // Uptime 5600 is 600 s after the reading's 5000, so the matching date is the wall clock plus
    // 600.
    const GuardState bare{"boot-A", 5600.0, std::nullopt, std::nullopt, reading.wall.adding(600)};
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
        {"held end already over", record("boot-A", {}, 30), 5000, record("boot-A", {}, 30)},
        {"only the held end", std::nullopt, 5600, bare},
        {"record without hold", record("boot-A", {}, 30), 5600,
         GuardState{"boot-A", 5600.0, reading.wall.adding(30), 321, reading.wall.adding(600)}},
        {"record's hold ends later", record("boot-A", 7000, {}, 2000), 5600, record("boot-A", 7000, {}, 2000)},
        {"record's hold ends sooner", record("boot-A", 5100, {}, 100), 5600,
         GuardState{"boot-A", 5600.0, std::nullopt, 321, reading.wall.adding(600)}},
        // A record of an earlier boot, restated on this one.
        {"earlier boot's record", record("boot-B", 99999, 30, 100), 5600,
         GuardState{"boot-A", 5600.0, reading.wall.adding(30), 321, reading.wall.adding(600)}},
    };
    for (const Case& c : cases) {
        const auto got = GuardPolicy::extended(c.state, c.heldUntil, reading);
        EXPECT_EQ(got, c.expected) << c.name;
        // Extending must not end or invent a hold: the result holds exactly when the held end lies
        // after uptime 5000 or the record held already.
        EXPECT_EQ(GuardPolicy::isHolding(got, reading),
                  c.heldUntil > 5000.0 || GuardPolicy::isHolding(c.state, reading))
            << c.name;
    }
}
