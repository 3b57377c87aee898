/*
 * Drives the script runner against simulated browsers, queues and clocks. A script is wrapped,
 * queued, compiled or taken from a cache, and run; its result arrives on a later main-loop turn,
 * so the tests call `settle` before they look at `results`. The runner refuses a second read while
 * one is in flight, backs off browsers that are slow or time out, and gives up a stuck queue for a
 * fresh one.
 */
#include "Corve/enforcement/ScriptRunner.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corve {
namespace {

using platform::ScriptError;
using platform::ScriptOutcome;
using platform::ScriptTransport;
using platform::ScriptValue;
using Failure = ScriptRunner::Failure;

constexpr const char* kBrowser = "com.example.browser";

// The runner is built from parts of `world`, so `world` has to be declared first.
struct RunnerWorld {
    platform::sim::SimWorld world;
    ScriptRunner runner{world.scripts, world.clocks, world.queues, world.runLoop};
    std::vector<ScriptRunner::Result> results;

    void run(const std::string& body, bool force = false, const std::string& browser = kBrowser) {
        runner.run(ScriptRunner::script(body, browser), browser, force,
                   [this](ScriptRunner::Result r) { results.push_back(std::move(r)); });
    }
    // Replaces the browser's earlier reply and gives the same outcome whatever the script says.
    // The lambda keeps its own copy of the outcome because it is called after this method has
    // returned.
    void answer(ScriptOutcome outcome, double latency = 0, const std::string& browser = kBrowser) {
        auto& b = world.scripts.browser(browser);
        b.respond = [outcome](const std::string&) { return outcome; };
        b.latency = latency;
    }
};

TEST(ScriptRunner, WrapsTheBodySoThatOnlyARunningBrowserRunsItUnderAOneSecondTimeout) {
    // The running test stands outside the `tell` because telling a closed application would launch
    // it.
    EXPECT_EQ(ScriptRunner::script("get URL of front document\nreturn 1", "com.example.b"),
              "if application id \"com.example.b\" is running then\n"
              "with timeout of 1 seconds\n"
              "tell application id \"com.example.b\"\n"
              "get URL of front document\nreturn 1\n"
              "end tell\n"
              "end timeout\n"
              "end if");
}

// One script per case, each on a fresh runner: what it delivers and whether the browser backs off.
TEST(ScriptRunner, MapsAnswersToResultsAndBacksOffSlowOrTimedOutBrowsers) {
    struct Case {
        const char* name;
        ScriptOutcome outcome;
        double latency;
        ScriptRunner::Result expected;
        bool backsOff;
    };
    // Back-off follows from a time-out error or from slowness, not from failure as such: a refusal
    // at once leaves the browser usable, while the same refusal after 1.6 s does not. An error
    // without a number is reported as 0.
    const std::vector<Case> cases = {
        {"quick answer", ScriptValue::text("ok"), 0.2, ScriptValue::text("ok"), false},
        {"slow answer still delivered", ScriptValue::text("ok"), 2.0, ScriptValue::text("ok"), true},
        {"event time-out", ScriptError{true, ScriptTransport::timedOutError}, 0.5, Failure::timedOut(), true},
        {"not permitted", ScriptError{true, ScriptTransport::notPermittedError}, 0, Failure::notPermitted(), false},
        {"privilege violation", ScriptError{true, ScriptTransport::privilegeViolationError}, 0, Failure::notPermitted(),
         false},
        {"slow refusal", ScriptError{true, ScriptTransport::notPermittedError}, 1.6, Failure::notPermitted(), true},
        {"other error", ScriptError{true, -2753}, 0, Failure::failed(-2753), false},
        {"error without number", ScriptError{true, std::nullopt}, 0, Failure::failed(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerWorld w;
        w.answer(c.outcome, c.latency);
        w.run("x");
        EXPECT_TRUE(w.results.empty()) << "completions come on a later main-loop turn";
        w.world.settle();
        ASSERT_EQ(w.results.size(), 1u);
        EXPECT_EQ(w.results[0], c.expected);
        const auto skip = w.runner.skipUntil(kBrowser);
        EXPECT_EQ(skip.has_value(), c.backsOff);
        if (skip) {
            // The back-off counts from the uptime at which the answer came, not from the start of
            // the script.
            EXPECT_DOUBLE_EQ(*skip, w.world.clocks.uptime() + ScriptRunner::kBackOff);
        }
    }
}

TEST(ScriptRunner, OneReadPerBrowserWhileForcedWritesPassButObeyTheBackOff) {
    RunnerWorld w;
    w.answer(ScriptValue::boolean(true));
    w.run("read 1");
    w.run("read 2");      // refused: the first is in flight
    w.run("write", true); // a write never waits for a read
    w.run("other", false, "com.example.other");
    w.world.settle();
    ASSERT_EQ(w.results.size(), 4u);
    // The refusal comes first although it was asked for second, because it does not wait for the
    // queue; the other three scripts did run.
    EXPECT_EQ(w.results[0], ScriptRunner::Result(Failure::busy()));
    EXPECT_EQ(w.world.scripts.executed().size(), 3u);

    // Once done, the browser reads again; backed off, even a write is refused.
    w.results.clear();
    w.answer(ScriptError{true, ScriptTransport::timedOutError});
    w.run("read 3");
    w.world.settle();
    w.run("write", true);
    w.world.settle();
    ASSERT_EQ(w.results.size(), 2u);
    EXPECT_EQ(w.results[0], ScriptRunner::Result(Failure::timedOut()));
    EXPECT_EQ(w.results[1], ScriptRunner::Result(Failure::busy()));
}

TEST(ScriptRunner, AHungScriptIsAbandonedForAFreshQueueAndItsLateAnswerCountsAsTimedOut) {
    RunnerWorld w;
    platform::sim::SimHang never;
    w.answer(ScriptValue::text("late"));
    // The script blocks in this browser until `never.release()` below, while the other browser
    // could answer at once.
    w.world.scripts.browser(kBrowser).hang = never;
    w.answer(ScriptValue::text("fine"), 0, "com.example.other");
    w.run("stuck");
    w.run("queued behind", true);
    w.world.settle();
    EXPECT_TRUE(w.results.empty());

    // Within 3 s the stuck queue is kept: the other browser waits behind it.
    w.world.advance(2);
    w.run("read", false, "com.example.other");
    w.world.settle();
    EXPECT_TRUE(w.results.empty());

    w.world.advance(2);
    // Forced, because the other browser's first read is still in flight and would make a plain
    // read busy. The queue has now been stuck for 4 s, past the 3 s limit, so this script goes to
    // a second queue.
    w.run("read again", true, "com.example.other");
    w.world.settle();
    ASSERT_EQ(w.world.queues.queues(ScriptRunner::kQueueLabel).size(), 2u);
    ASSERT_EQ(w.results.size(), 1u);
    EXPECT_EQ(w.results[0], ScriptRunner::Result(ScriptValue::text("fine")));
    EXPECT_DOUBLE_EQ(*w.runner.skipUntil(kBrowser), w.world.clocks.uptime() + ScriptRunner::kStuckBackOff);
    // The abandoned browser is refused meanwhile.
    w.run("refused");
    w.world.settle();
    EXPECT_EQ(w.results.back(), ScriptRunner::Result(Failure::busy()));

    // The browser answers at last: everything on the old queue reports a time-out.
    w.results.clear();
    never.release();
    w.world.settle();
    // The two scripts for the hung browser and the other browser's first read were all on the old
    // queue. Even the one that got a real answer counts as timed out.
    ASSERT_EQ(w.results.size(), 3u);
    for (const auto& r : w.results) EXPECT_EQ(r, ScriptRunner::Result(Failure::timedOut()));
}

TEST(ScriptRunner, ABackOffEndsAfterTenSecondsOfUptimeWhateverTheWallClockDoes) {
    RunnerWorld w;
    w.answer(ScriptError{true, ScriptTransport::timedOutError});
    w.run("x");
    w.world.settle();
    w.answer(ScriptValue::text("ok"));
    // If the back-off were kept as a wall-clock date, setting the clock back an hour would stretch
    // it by that hour.
    w.world.setWallClock(w.world.clocks.now().adding(-3600));
    w.world.advance(9.5);
    w.run("x");
    w.world.settle();
    EXPECT_EQ(w.results.back(), ScriptRunner::Result(Failure::busy()));
    // 9.5 + 0.6 = 10.1 s, just past the end. The refused attempt at 9.5 s has not extended the
    // back-off.
    w.world.advance(0.6);
    w.run("x");
    w.world.settle();
    EXPECT_EQ(w.results.back(), ScriptRunner::Result(ScriptValue::text("ok")));
}

TEST(ScriptRunner, CompilesEachTextOncePerQueueAndEmptiesAFullCache) {
    RunnerWorld w;
    w.answer(ScriptValue::text("ok"));
    w.run("body «syntax error»");
    w.world.settle();
    // The browser is set to answer "ok", so this failure comes from compiling; it has no error
    // number, hence 0.
    EXPECT_EQ(w.results.back(), ScriptRunner::Result(Failure::failed(0)));

    // Taken after the failed compile, so the counts below start from zero.
    const int before = w.world.scripts.compiles();
    for (int i = 0; i < 65; ++i) {
        w.run("script " + std::to_string(i));
        // Each script has to finish first, or the next read would be refused as busy and never
        // compiled.
        w.world.settle();
    }
    w.run("script 0");
    w.world.settle();
    EXPECT_EQ(w.world.scripts.compiles() - before, 65) << "cached while the cache has room";
    w.run("script 65"); // the 66th text: the cache is emptied first
    w.world.settle();
    w.run("script 1");
    w.world.settle();
    // 65 texts, then "script 65", then "script 1" again because the emptying threw it out: 67.
    EXPECT_EQ(w.world.scripts.compiles() - before, 67);
    // The text that emptied the cache was stored after it; one that does not compile never is.
    w.run("script 65");
    w.world.settle();
    EXPECT_EQ(w.world.scripts.compiles() - before, 67);
    for (int i = 0; i < 2; ++i) {
        w.run("again «syntax error»");
        w.world.settle();
    }
    // The broken text is compiled both times, 67 + 2, since a failure leaves nothing to reuse.
    EXPECT_EQ(w.world.scripts.compiles() - before, 69);
}

} // namespace
} // namespace corve
