/*
 * Pins down how crash times are read, kept and judged, and how a watchdog decides when to start
 * the app again. Raw log bytes go through CrashLedger::entries and crashed, while the ledger's own
 * list of dates feeds the safe-mode and crash-loop checks. An ended run is sorted by classifyEnd
 * into an AppEnd, and RelaunchTracker turns that, with the run's length, into a delay and a
 * give-up flag. The order of calls matters there, because the counters changed by relaunched are
 * what a later end or sighting resets.
 */
#include "kit/enforcement/CrashLedger.hpp"
#include "kit/enforcement/RelaunchBackoff.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

using namespace corve;

namespace {

const Date now{800'000'000};

CrashLedger ledgerOf(std::initializer_list<double> offsets) {
    CrashLedger ledger;
    // Fills the list directly instead of through record, so nothing is pruned and a case can hold
    // old, future or unsorted times.
    for (const double offset : offsets) ledger.crashes.push_back(now.adding(offset));
    return ledger;
}

// A log record exactly as the crash handler writes it: little-endian signed 64-bit seconds.
std::string record(std::int64_t seconds) {
    std::string out;
    // Going through unsigned makes the shifts plain bit moves for negative values too: -5 becomes
    // the byte fb followed by seven ff.
    auto bits = static_cast<std::uint64_t>(seconds);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    return out;
}

} // namespace

TEST(CrashLedger, SafeModeNeedsThreeRecentCrashes) {
    // Three crashes must lie between 300 s before now and 1 s after it, both ends included. At
    // -300.5 or 1.5 one of the three falls out; in the four-entry row the crash at -1000 is
    // ignored and the other three suffice.
    const std::pair<CrashLedger, bool> cases[] = {
        {ledgerOf({-300, -10, 1}), true}, {ledgerOf({-300.5, -10, 1}), false},      {ledgerOf({-300, -10, 1.5}), false},
        {ledgerOf({-0.5, 0}), false},     {ledgerOf({-1000, -0.5, -0.2, 0}), true}, {ledgerOf({}), false},
    };
    for (const auto& [ledger, safe] : cases)
        EXPECT_EQ(ledger.shouldEnterSafeMode(now), safe) << testing::PrintToString(ledger.crashes.size());
}

TEST(CrashLedger, TheCrashLoopCountsOnlyCrashesOfThisBootUpToTheTrustedTime) {
    // `now` is the trusted time; the boot began 1000 s before it unless a row says otherwise.
    struct Case {
        const char* name;
        CrashLedger ledger;
        double bootAge;
        bool loop;
    };
    // The window starts at the later of 300 s ago and the boot's start. With a boot age of 180,
    // crashes at -250 and -200 drop out and only -150 is left, while one at exactly -180 still
    // counts.
    const Case cases[] = {
        {"three real crashes", ledgerOf({-200, -100, -5}), 1000, true},
        {"stamped two hours ahead of the trusted time", ledgerOf({7200, 7201, 7202}), 1000, false},
        {"one of three ahead", ledgerOf({-100, -5, 7200}), 1000, false},
        {"a second ahead still counts", ledgerOf({-100, -5, 1}), 1000, true},
        {"from before this boot", ledgerOf({-250, -200, -150}), 180, false},
        {"at the boot's start", ledgerOf({-180, -100, -5}), 180, true},
        {"too long ago", ledgerOf({-400, -350, -301}), 1000, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ledger.isCrashLoop(now, now.adding(-c.bootAge)), c.loop) << c.name;
}

TEST(CrashLedger, RecordForgetsCrashesLongBeforeTheNewest) {
    CrashLedger ledger = ledgerOf({-1200, 50}); // the later one stays even though it is "ahead"
    // Pruning is measured from the time being recorded: at now the crash 1200 s back stays, half a
    // second later it is 1200.5 s old and goes. New entries are appended, not sorted, hence 0
    // after 50.
    ledger.record(now);
    EXPECT_EQ(ledger, ledgerOf({-1200, 50, 0}));
    ledger.record(now.adding(0.5));
    EXPECT_EQ(ledger, ledgerOf({50, 0, 0.5}));
    ledger.reset();
    EXPECT_TRUE(ledger.crashes.empty());
}

TEST(CrashLedger, LogRecordsAreLittleEndianSeconds) {
    EXPECT_EQ(CrashLedger::entries(std::string_view()), std::vector<double>{});
    // A record takes eight whole bytes, so seven give none, and in the 20-byte log below the last
    // four are dropped after two full records.
    EXPECT_EQ(CrashLedger::entries(record(1).substr(0, 7)), std::vector<double>{});
    const std::string log = record(1'700'000'000) + record(-5) + "\x01\x02\x03\x04"; // 20 bytes
    EXPECT_EQ(CrashLedger::entries(log), (std::vector<double>{1'700'000'000.0, -5.0}));
    // The second byte has weight 256 in little-endian order; read the other way round this would
    // be 2 to the power 48.
    const std::vector<std::uint8_t> bytes{0x00, 0x01, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CrashLedger::entries(std::span(bytes)), std::vector<double>{256.0});
}

TEST(CrashLedger, CrashedSinceAllowsOneSecond) {
    const Date since = Date::fromUnix(1'700'000'100);
    EXPECT_FALSE(CrashLedger::crashed(std::string_view(), since));
    // A record one second before since still counts, which leaves room for records that hold whole
    // seconds only.
    EXPECT_TRUE(CrashLedger::crashed(record(1'700'000'099), since));
    EXPECT_TRUE(CrashLedger::crashed(record(5) + record(1'700'000'200), since));
    EXPECT_FALSE(CrashLedger::crashed(record(1'700'000'098), since));
    EXPECT_FALSE(CrashLedger::crashed(record(1'700'000'099), since.adding(0.5))); // 1.5 s before
    EXPECT_FALSE(CrashLedger::crashed(record(1'700'000'200).substr(0, 7), since));
}

TEST(CrashLedger, OwnCrashIgnoresSignalsSentByOtherProcesses) {
    constexpr std::int32_t self = 4242;
    struct Case {
        int code;
        std::int32_t sender;
        bool own;
    };
    // The sender matters for codes that mean a process sent the signal (SI_USER, SI_QUEUE,
    // SI_TKILL): 77 is a stranger there. For a fault such as SEGV_MAPERR the same 77 is ignored,
    // since no process sent it.
    const Case cases[] = {
        {SI_USER, 0, true},      {SI_USER, self, true}, {SI_USER, 77, false},
        {SI_QUEUE, 77, false},   {SI_TKILL, 77, false}, {SI_TKILL, self, true},
        {SEGV_MAPERR, 77, true}, {SI_KERNEL, 0, true},  {BUS_ADRALN, 0, true},
    };
    for (const Case& c : cases)
        for (const int signal : {SIGSEGV, SIGABRT, SIGTERM})
            EXPECT_EQ(CrashLedger::isOwnCrash(signal, c.code, c.sender, self), c.own) << c.code << " from " << c.sender;
}

TEST(CrashLedger, JsonForm) {
    const CrashLedger ledger = ledgerOf({-10, 0});
    EXPECT_EQ(json::decodeText<CrashLedger>(json::encodeText(ledger)), ledger);
    EXPECT_EQ(json::encodeText(CrashLedger()), R"({"crashes":[]})");
    EXPECT_EQ(json::decodeText<CrashLedger>(R"({"crashes":[1.5],"other":1})"), (CrashLedger{{Date{1.5}}}));
    for (const char* bad : {"{}", R"({"crashes":null})", R"({"crashes":["1"]})", R"({"crashes":1})"})
        EXPECT_THROW(json::decodeText<CrashLedger>(bad), DecodingError) << bad;
}

TEST(RelaunchBackoff, DelayByAttempt) {
    // The wait stays at 60 s from the second attempt on, and a negative count is treated like 0.
    const std::pair<std::int64_t, double> cases[] = {{0, 0}, {1, 10}, {2, 60}, {3, 60}, {100, 60}, {-1, 0}};
    for (const auto& [n, delay] : cases) EXPECT_EQ(RelaunchBackoff::delay(n), delay) << n;
}

TEST(RelaunchTracker, BacksOffWhileTheAppCrashesEarlyAndGivesUp) {
    RelaunchTracker tracker;
    std::vector<double> delays;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(tracker.hasGivenUp()) << i;
        // Read before relaunched, so the first start waits 0 s and the second, with one attempt
        // counted, 10 s.
        delays.push_back(tracker.delay());
        tracker.relaunched();
        tracker.exited(true, 12); // the new process dies before the watchdog ever sees it run
    }
    EXPECT_EQ(delays, (std::vector<double>{0, 10, 60, 60, 60}));
    EXPECT_TRUE(tracker.hasGivenUp());

    // A running process with a new id revives it; seeing the same one again changes nothing.
    tracker.sawRunning(300);
    EXPECT_FALSE(tracker.hasGivenUp());
    // The fields are attempts, unhealthy starts and the last seen process id. A new id clears the
    // second but keeps the five attempts, so the back-off goes on.
    EXPECT_EQ(tracker, (RelaunchTracker{5, 0, 300}));
    for (int i = 0; i < 4; ++i) tracker.relaunched();
    tracker.sawRunning(300);
    // Four starts are still below the limit, and seeing id 300 again did not reset them; the fifth
    // reaches it.
    EXPECT_EQ(tracker.unhealthy, 4);
    tracker.relaunched();
    EXPECT_TRUE(tracker.hasGivenUp());
}

TEST(RelaunchTracker, ExitResetsTheBackoffAfterACleanOrStableRun) {
    const struct {
        bool crashed;
        double ranFor;
        std::int64_t attempts;
    } cases[] = {{true, 299.9, 3}, {true, 300, 0}, {false, 1, 0}, {false, 10'000, 0}};
    for (const auto& c : cases) {
        RelaunchTracker tracker{3, 3, 9};
        // Only the attempts may change: they drop to 0 after a clean exit or a crash at 300 s or
        // later, while the other two fields keep 3 and 9.
        tracker.exited(c.crashed, c.ranFor);
        EXPECT_EQ(tracker, (RelaunchTracker{c.attempts, 3, 9})) << c.crashed << " " << c.ranFor;
    }
}

// What the watchdog can see of an ended run: the status it reaped as the parent, and whether the
// application recorded a crash of its own.
TEST(RelaunchTracker, ClassifiesTheEndOfARun) {
    struct Case {
        std::optional<ChildExit> child;
        bool recorded;
        AppEnd end;
    };
    // A fault signal counts as a crash only when the app recorded one, while SIGKILL is a kill
    // either way. Without a reaped status the record alone decides between crashed and unknown.
    const Case cases[] = {
        {ChildExit{false, 0}, false, AppEnd::clean},
        {ChildExit{false, 0}, true, AppEnd::clean}, // a record of an earlier run's crash
        {ChildExit{false, 1}, false, AppEnd::crashed},
        // Its display connection ended by another client (xkill): a kill from outside.
        {ChildExit{false, displayLostStatus}, false, AppEnd::killed},
        {ChildExit{true, SIGKILL}, false, AppEnd::killed},
        {ChildExit{true, SIGKILL}, true, AppEnd::killed}, // a forged record changes nothing
        {ChildExit{true, SIGTERM}, false, AppEnd::killed},
        {ChildExit{true, SIGINT}, false, AppEnd::killed},
        {ChildExit{true, SIGQUIT}, true, AppEnd::killed},
        {ChildExit{true, SIGHUP}, false, AppEnd::killed},
        {ChildExit{true, SIGSEGV}, true, AppEnd::crashed},
        {ChildExit{true, SIGABRT}, true, AppEnd::crashed},
        {ChildExit{true, SIGSEGV}, false, AppEnd::killed}, // sent from outside: the app did not record it
        {ChildExit{true, SIGBUS}, false, AppEnd::killed},
        {std::nullopt, true, AppEnd::crashed},
        {std::nullopt, false, AppEnd::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyEnd(c.child, c.recorded), c.end)
            << (c.child ? (c.child->signaled ? "signal " : "status ") + std::to_string(c.child->status) : "not a child")
            << (c.recorded ? " recorded" : "");
    }
}

// Only the application's own crashes keep the back-off and lead to the give-up; a kill from outside
// starts both over, however often it comes.
TEST(RelaunchTracker, KillsFromOutsideNeverBackOffNorGiveUp) {
    RelaunchTracker tracker;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(tracker.delay(), 0) << i;
        EXPECT_FALSE(tracker.hasGivenUp()) << i;
        tracker.relaunched();
        tracker.ended(AppEnd::killed, 0.1); // killed before the watchdog saw it run
    }
    EXPECT_EQ(tracker, (RelaunchTracker{0, 0, std::nullopt}));

    struct Case {
        AppEnd end;
        std::int64_t attempts;
        std::int64_t unhealthy;
    };
    for (const Case c : {Case{AppEnd::crashed, 3, 3}, Case{AppEnd::clean, 0, 3}, Case{AppEnd::unknown, 0, 3},
                         Case{AppEnd::killed, 0, 0}}) {
        RelaunchTracker t;
        // Each relaunch raises attempts and unhealthy by one, so both stand at 3 before the end: a
        // crash keeps both, a clean or unknown end clears the attempts only, a kill clears both.
        for (int i = 0; i < 3; ++i) t.relaunched();
        t.ended(c.end, 12);
        EXPECT_EQ(t.attempts, c.attempts) << static_cast<int>(c.end);
        EXPECT_EQ(t.unhealthy, c.unhealthy) << static_cast<int>(c.end);
    }
    RelaunchTracker stable;
    for (int i = 0; i < 3; ++i) stable.relaunched();
    // A run of stableAfter seconds clears the attempts even though it ended in a crash.
    stable.ended(AppEnd::crashed, RelaunchBackoff::stableAfter);
    EXPECT_EQ(stable.attempts, 0);
}
