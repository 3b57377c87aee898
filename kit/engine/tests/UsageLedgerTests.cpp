/*
 * Follows a sample of the frontmost app from the meter to the day's ledger. The meter decides
 * whether the sample counts, limits the elapsed time and cuts it at midnight; the ledger adds the
 * pieces to today's record and hands back a day once it is finished. Berlin covers ordinary days,
 * and Santiago covers days whose midnight is skipped or whose last hour repeats. The ledger keeps
 * state between calls, so the order of calls within a test matters.
 */
#include "kit/engine/UsageLedger.hpp"
#include "kit/engine/tests/UsageFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::usagetest;

namespace {

// Gives a sample that counts: screen unlocked, one second idle, not watching. The trailing
// underscore is needed because "using" is a keyword.
ActivitySample using_(std::string app, std::optional<std::string> host = std::nullopt) {
    return ActivitySample{std::move(app), std::move(host), false, 1, false};
}

// For tests in which the split between distracting and other time plays no part.
const UsageLedger::DistractingPredicate never = [](const std::string&, const std::optional<std::string>&) {
    return false;
};

} // namespace

TEST(UsageMeter, WhichSamplesCount) {
    struct Case {
        ActivitySample sample;
        std::optional<std::string> counted;
    };
    // The members are app, host, locked, idle seconds and watching, in that order. Watching lifts
    // the idle cutoff but not the lock. An idle time that is not a number fails the cutoff test
    // and is not counted.
    const std::vector<Case> cases = {
        {{"com.a", {}, false, 0, false}, "com.a"},
        {{"com.a", {}, true, 0, false}, std::nullopt},    // screen locked
        {{"com.a", {}, true, 0, true}, std::nullopt},     // locked, even while watching
        {{"com.a", {}, false, 120, false}, std::nullopt}, // idle cutoff itself
        {{"com.a", {}, false, 119.9, false}, "com.a"},
        {{"com.a", {}, false, 600, true}, "com.a"}, // watching a video
        {{"com.a", {}, false, std::nan(""), false}, std::nullopt},
        {{std::nullopt, {}, false, 0, false}, std::nullopt},
        {{"com.apple.loginwindow", {}, false, 0, false}, std::nullopt},
        {{"com.apple.ScreenSaver.Engine", {}, false, 0, false}, std::nullopt},
        {{"com.apple.LoginWindow", {}, false, 0, false}, "com.apple.LoginWindow"}, // case-sensitive
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(UsageMeter::countedApp(cases[i].sample), cases[i].counted) << "case " << i;
}

TEST(UsageMeter, SplitClampsTicksAndCutsOnlyAtMidnight) {
    using P = UsageMeter::Piece;
    struct Case {
        const Calendar* cal;
        double elapsed;
        Date end;
        std::vector<P> pieces;
    };
    const Calendar& b = berlin();
    const Calendar& s = santiago();
    // A tick is limited to five seconds, so 12 s counts as the 5 s before its end. Zero, negative
    // and not-a-number ticks give no piece. Crossing 11:00 makes no cut, whereas a tick ending two
    // seconds into a new day gives 3 s to the old day and 2 s to the new one.
    const std::vector<Case> cases = {
        {&b, 12, local(b, 2026, 12, 14, 10, 15), {{{2026, 12, 14}, 5}}},
        {&b, 1.5, local(b, 2026, 12, 14, 10, 15), {{{2026, 12, 14}, 1.5}}},
        {&b, -3, local(b, 2026, 12, 14, 10, 15), {}},
        {&b, 0, local(b, 2026, 12, 14, 10, 15), {}},
        {&b, std::numeric_limits<double>::quiet_NaN(), local(b, 2026, 12, 14, 10, 15), {}},
        {&b, 5, local(b, 2026, 12, 14, 11, 0, 2), {{{2026, 12, 14}, 5}}},
        {&b, 5, local(b, 2026, 12, 15, 0, 0, 2), {{{2026, 12, 14}, 3}, {{2026, 12, 15}, 2}}},
        // Midnight skipped: 2026-09-06 begins at 01:00, one second after 23:59:59.
        {&s, 5, local(s, 2026, 9, 6, 1, 0, 2), {{{2026, 9, 5}, 3}, {{2026, 9, 6}, 2}}},
        // 23:00-24:00 of 2026-04-04 happens twice; the new day still starts at its midnight.
        {&s, 5, local(s, 2026, 4, 5, 0, 0, 2), {{{2026, 4, 4}, 3}, {{2026, 4, 5}, 2}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(UsageMeter::split(cases[i].elapsed, cases[i].end, *cases[i].cal), cases[i].pieces) << "case " << i;
}

TEST(UsageMeter, ShouldSave) {
    EXPECT_FALSE(UsageMeter::shouldSave(100, 129.9));
    // Thirty seconds since the last save is the first value that triggers another.
    EXPECT_TRUE(UsageMeter::shouldSave(100, 130));
    EXPECT_TRUE(UsageMeter::shouldSave(100, 50)); // the clock went back
}

TEST(UsageLedger, RecordsWithinTheDay) {
    UsageLedger ledger(Usage(DayKey{2026, 12, 14}));
    int asked = 0;
    // Counts its calls, which shows for which samples the ledger asks.
    const UsageLedger::DistractingPredicate distracting = [&](const std::string& app,
                                                              const std::optional<std::string>& host) {
        ++asked;
        return app == "org.mozilla.firefox" && host == std::optional<std::string>("video.example");
    };

    EXPECT_TRUE(
        ledger.record(using_("com.a"), 1, local(berlin(), 2026, 12, 14, 10, 15), berlin(), distracting).empty());
    EXPECT_TRUE(ledger
                    .record(using_("org.mozilla.firefox", "video.example"), 5, local(berlin(), 2026, 12, 14, 11, 0, 2),
                            berlin(), distracting)
                    .empty());
    // A sample that does not count neither adds nor asks.
    ActivitySample locked = using_("com.a");
    locked.screenLocked = true;
    EXPECT_TRUE(ledger.record(locked, 1, local(berlin(), 2026, 12, 14, 11, 0, 3), berlin(), distracting).empty());

    // One question for each of the two counted samples and none for the locked one.
    EXPECT_EQ(asked, 2);
    const Usage& today = ledger.today;
    EXPECT_EQ(today.apps, (std::unordered_map<std::string, double>{{"com.a", 1}, {"org.mozilla.firefox", 5}}));
    EXPECT_EQ(today.domains, (std::unordered_map<std::string, double>{{"video.example", 5}}));
    EXPECT_EQ(today.hourly[10], 1);
    // The tick ran from 10:59:57 to 11:00:02, yet the whole five seconds go to the hour in which
    // it ended.
    EXPECT_EQ(today.hourly[11], 5);
    EXPECT_EQ(today.distracting, 5);
}

TEST(UsageLedger, MidnightSplitReturnsTheFinishedDayComplete) {
    struct Case {
        const Calendar* cal;
        DayKey before, after;
        Date end;
        std::size_t newHour;
    };
    // In the second case the new day has no hour 0, so its first two seconds belong in hour 1.
    const std::vector<Case> cases = {
        {&berlin(), {2026, 12, 14}, {2026, 12, 15}, local(berlin(), 2026, 12, 15, 0, 0, 2), 0},
        {&santiago(), {2026, 9, 5}, {2026, 9, 6}, local(santiago(), 2026, 9, 6, 1, 0, 2), 1}, // day starts 01:00
        {&santiago(), {2026, 4, 4}, {2026, 4, 5}, local(santiago(), 2026, 4, 5, 0, 0, 2), 0},
    };
    for (const Case& c : cases) {
        UsageLedger ledger(Usage(c.before));
        const auto finished = ledger.record(using_("com.a", "example.com"), 5, c.end, *c.cal, never);
        // Must hold before finished[0] is read; ASSERT stops the test where EXPECT would go on.
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].day, c.before);
        EXPECT_EQ(finished[0].apps.at("com.a"), 3);
        EXPECT_EQ(finished[0].domains.at("example.com"), 3);
        // The old day's piece is booked under hour 23, although the tick itself ended after
        // midnight.
        EXPECT_EQ(finished[0].hourly[23], 3);
        EXPECT_EQ(ledger.today.day, c.after);
        EXPECT_EQ(ledger.today.apps.at("com.a"), 2);
        EXPECT_EQ(ledger.today.hourly[c.newHour], 2);
    }
}

TEST(UsageLedger, RollOverOnlyForwardAndDropsForeignPieces) {
    // Already rolled over by an earlier call: the old day's 3 seconds are dropped.
    UsageLedger ledger(Usage(DayKey{2026, 12, 14}));
    // At exactly midnight the new day has already begun, so the old record is handed back here.
    EXPECT_EQ(ledger.rollOver(local(berlin(), 2026, 12, 15, 0, 0, 0), berlin()).size(), 1u);
    // Nothing is returned because today is already the 15th. Of the five seconds, just the two
    // after midnight match that day.
    EXPECT_TRUE(ledger.record(using_("com.a"), 5, local(berlin(), 2026, 12, 15, 0, 0, 2), berlin(), never).empty());
    EXPECT_EQ(ledger.today.apps.at("com.a"), 2);

    // The clock went back to yesterday: nothing rolls back, nothing is added.
    const UsageLedger before = ledger;
    EXPECT_TRUE(ledger.record(using_("com.a"), 5, local(berlin(), 2026, 12, 14, 18), berlin(), never).empty());
    EXPECT_TRUE(ledger.rollOver(local(berlin(), 2026, 12, 14, 18), berlin()).empty());
    EXPECT_EQ(ledger, before);

    // A jump of three days gives one finished day and an empty record of the third day.
    ledger.today.focus = 600;
    ledger.today.blocksKept = 1;
    // Baselines belong to one day. This entry must be gone from the record that the jump creates.
    ledger.today.baselines[UUID{}] = 5;
    const auto finished = ledger.rollOver(local(berlin(), 2026, 12, 18, 9), berlin());
    // The days in between, the 16th and 17th, yield no empty records of their own.
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].day, (DayKey{2026, 12, 15}));
    EXPECT_EQ(finished[0].focus, 600);
    EXPECT_EQ(ledger.today, Usage(DayKey{2026, 12, 18}));
}
