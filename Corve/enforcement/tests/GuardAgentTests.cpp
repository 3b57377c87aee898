/*
 * Runs the guard agent and the Automation permission cache in a simulated world whose files,
 * launch agent, browsers and time the test controls. The agent's `update` turns the current hold
 * into a small JSON record, writes it when the record or the file on disk has changed, and then
 * tells the watchdog process when the hold ends. `checkAlive` looks after that process and
 * registers it again once it is gone. The Automation tests ask for a status, let the queued check
 * run with `settle` and ask again, because the first answer comes before the check.
 */
#include "Corve/enforcement/Automation.hpp"
#include "Corve/enforcement/GuardAgent.hpp"
#include "kit/foundation/Json.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

// The agent is declared last because its initializer uses the world, `folder` and `print`, which
// must be built first. `print` captures `this`, so the struct has to stay where it was built.
struct AgentWorld {
    AgentWorld() { world.files.createDirectories(folder); }

    // Reads the record back from disk rather than asking the agent, so the tests see what another
    // process would see. No readable file gives nullopt.
    std::optional<GuardState> written() const {
        auto bytes = world.files.read(agent.url());
        if (!bytes) return std::nullopt;
        return json::decodeText<GuardState>(*bytes);
    }
    // Counts entries in the simulated files' own write log, so a file put in place through the
    // standard library does not count as a write by the agent.
    std::size_t writes() const {
        return static_cast<std::size_t>(std::count(world.files.writes.begin(), world.files.writes.end(), agent.url()));
    }
    // The uptime is the caller's choice and does not move the world's clock. The boot name is
    // fixed, so successive readings belong to one boot.
    ClockReading reading(double uptime) const { return ClockReading(world.clocks.now(), uptime, "boot-a"); }

    platform::sim::SimWorld world;
    std::filesystem::path folder = world.files.applicationSupportFolder() / "Corve";
    std::vector<std::string> printed;
    std::function<void(std::string_view)> print = [this](std::string_view line) { printed.emplace_back(line); };
    GuardAgent agent{world.files, world.clocks, world.launchAgent, 4242, folder, world.logger, print};
};

TEST(GuardAgent, HoldEndRoundsUpToFiveSeconds) {
    // The first hold ends 900.2 s from now at uptime 100, so at uptime 1000.2, which is stored as
    // 1005. An end already on a multiple of five, 1000.0, must not be pushed on to 1005.
    for (const auto& [end, stored] : {std::pair{1000.2, 1005.0}, std::pair{1000.0, 1000.0}}) {
        AgentWorld w;
        const Date now = w.world.clocks.now();
        // The hold ends `end - 100` seconds after now, read at uptime 100.
        w.agent.update(now.adding(end - 100), std::nullopt, now, w.reading(100));
        const auto state = w.written();
        ASSERT_TRUE(state && state->holdUntil);
        EXPECT_NEAR(*state->holdUntil, stored, 1e-9) << end;
        EXPECT_EQ(state->pid, 4242);
        EXPECT_EQ(state->boot, "boot-a");
        // Only the uptime end is rounded; the date keeps the exact end.
        EXPECT_EQ(state->holdUntilDate, now.adding(end - 100));
    }
}

TEST(GuardAgent, WritesOnlyChangesAndAMissingFile) {
    AgentWorld w;
    const Date now = w.world.clocks.now();
    // The end is 100 + 500.2 = 600.2, stored as 605. The second pass has 499.2 s left at uptime
    // 101.5, which makes 600.7 and again 605, so there is nothing to write.
    w.agent.update(now.adding(500.2), std::nullopt, now, w.reading(100));
    // A second later by trusted time, 1.5 s by uptime: the same state below the rounding.
    w.agent.update(now.adding(500.2), std::nullopt, now.adding(1), w.reading(101.5));
    EXPECT_EQ(w.writes(), 1u);
    // A hold end not after now is no hold.
    w.agent.update(now, std::nullopt, now, w.reading(100));
    EXPECT_EQ(w.writes(), 2u);
    EXPECT_FALSE(w.written()->holdUntil);
    EXPECT_FALSE(w.written()->holdUntilDate);

    // Deleted during a hold: the next pass puts it back, although nothing changed.
    w.agent.update(now.adding(500), std::nullopt, now, w.reading(100));
    std::filesystem::remove(w.agent.url());
    w.agent.update(now.adding(500), std::nullopt, now, w.reading(100));
    ASSERT_TRUE(w.written());
    EXPECT_TRUE(w.written()->holdUntil);
}

// A record changed by anyone else (a forged one without the hold, same size or not) is put right at
// the next pass, and after every write the watchdog is told the hold's end it holds to: the file
// alone cannot shorten a hold in its eyes.
TEST(GuardAgent, AForgedRecordIsPutRightAndTheWatchdogIsToldEachWrite) {
    using State = platform::ServiceProcess::State;
    AgentWorld w;
    auto& agent = w.world.launchAgent;
    agent.serviceProcess = {State::running, 77};
    const Date now = w.world.clocks.now();
    w.agent.update(now.adding(500.2), std::nullopt, now, w.reading(100));
    // The agent's own bytes are the reference that each forgery below must be turned back into.
    const std::string mine = *w.world.files.read(w.agent.url());
    // A valid record without the hold, blanks of the same length, and an exact copy in a new file.
    // The copy is rewritten too, so comparing size or contents alone would not satisfy the count
    // below.
    for (const std::string& forged : {std::string(R"({"boot":"boot-a","pid":4242})"),
                                     std::string(mine.size(), ' '), mine}) {
        SCOPED_TRACE(forged);
        const std::filesystem::path other = w.agent.url().string() + ".forged";
        {
            // The inner scope closes the stream, so the bytes are on disk before the rename swaps
            // the file in.
            std::ofstream out(other, std::ios::binary);
            out << forged;
        }
        std::filesystem::rename(other, w.agent.url());
        w.agent.update(now.adding(500.2), std::nullopt, now.adding(1), w.reading(101));
        EXPECT_EQ(*w.world.files.read(w.agent.url()), mine);
    }
    // One write for the hold and one for each of the three replacements.
    EXPECT_EQ(w.writes(), 4u);
    // Untouched, it is left alone.
    w.agent.update(now.adding(500.2), std::nullopt, now.adding(2), w.reading(102));
    EXPECT_EQ(w.writes(), 4u);

    w.agent.writeIdle(std::nullopt);
    // With no process to tell, the update below must add nothing to `toldRecord`.
    agent.serviceProcess = {State::none, 0};
    w.agent.update(now.adding(500.2), std::nullopt, now, w.reading(100));
    // The hold's own write and the three repairs each tell 605, which is 100 + 500.2 rounded up to
    // five seconds. The idle write tells -1, for no hold.
    const std::vector<std::pair<std::int32_t, int>> told{{77, 605}, {77, 605}, {77, 605}, {77, 605}, {77, -1}};
    EXPECT_EQ(agent.toldRecord, told) << "nothing to tell without a watchdog";
}

TEST(GuardAgent, IdleAlwaysWritesAndAnEqualUpdateThenWritesNothing) {
    AgentWorld w;
    const Date next = w.world.clocks.now().adding(3600);
    w.agent.writeIdle(next);
    // The same value a second time still counts as a write, unlike an equal `update`.
    w.agent.writeIdle(next);
    EXPECT_EQ(w.writes(), 2u);
    EXPECT_EQ(w.written()->nextStart, next);
    EXPECT_EQ(w.written()->boot, w.world.clocks.bootSession());
    // The idle record carries the world's own boot session, so the reading must carry it too; the
    // "boot-a" of `reading()` would not match it.
    const ClockReading same(w.world.clocks.now(), w.world.clocks.uptime(), w.world.clocks.bootSession());
    w.agent.update(std::nullopt, next, w.world.clocks.now(), same);
    EXPECT_EQ(w.writes(), 2u);
}

TEST(GuardAgent, ReregistersOncePerGapWithoutAWatchdog) {
    AgentWorld w;
    auto& agent = w.world.launchAgent;
    // Keeps the unregistration pending until `completeUnregistrations`, so the test can look at
    // the agent halfway through a reload.
    agent.holdUnregistrations = true;
    agent.serviceProcess = {platform::ServiceProcess::State::none, 0};
    // Uptimes 100 to 114 all fall within 15 s of the first look, so the 14 later calls do not look
    // at the process.
    for (int second = 0; second < 15; ++second) w.agent.checkAlive(100 + second);
    EXPECT_EQ(agent.processChecks, 1) << "one look per 15 s";
    EXPECT_EQ(agent.unregistrations, 1);
    EXPECT_TRUE(w.agent.isReloading());
    // While that runs, a later check starts no second pair.
    w.agent.checkAlive(200);
    EXPECT_EQ(agent.unregistrations, 1);
    agent.completeUnregistrations();
    // The registration comes only after the unregistration has completed and the run loop has had
    // a turn.
    w.world.runLoop.runPending();
    EXPECT_EQ(agent.registrations, 1);
    EXPECT_FALSE(w.agent.isReloading());
}

TEST(GuardAgent, TheWatchdogIsContinuedWhenStoppedAndStartedAgainWhenGone) {
    using State = platform::ServiceProcess::State;
    struct Case {
        const char* name;
        platform::ServiceProcess guard;
        int reregistrations;
        std::vector<std::int32_t> continued;
        bool running;
    };
    // Only a definite `none` leads to a new registration. An unknown state counts as running, so a
    // failed look does not tear down a watchdog that may be alive, and a stopped one is continued
    // under its own pid.
    const Case cases[] = {
        {"running", {State::running, 77}, 0, {}, true},
        {"stopped (SIGSTOP)", {State::stopped, 77}, 0, {77}, true},
        // A look-alike by name is not the watchdog: the platform answers none for it.
        {"gone, or only a look-alike runs", {State::none, 0}, 1, {}, false},
        {"cannot be told", {State::unknown, 0}, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentWorld w;
        auto& agent = w.world.launchAgent;
        agent.serviceProcess = c.guard;
        EXPECT_EQ(w.agent.isGuardRunning(), c.running);
        w.agent.checkAlive(100);
        w.world.runLoop.runPending();
        EXPECT_EQ(agent.unregistrations, c.reregistrations);
        EXPECT_EQ(agent.registrations, c.reregistrations);
        EXPECT_EQ(agent.continued, c.continued);
    }
}

TEST(GuardAgent, InstallRegistersUnlessEnabledAndPrintsAFailure) {
    AgentWorld w;
    auto& agent = w.world.launchAgent;
    agent.currentStatus = platform::ServiceStatus::enabled;
    w.agent.install();
    EXPECT_EQ(agent.registrations, 0);
    agent.currentStatus = platform::ServiceStatus::requiresApproval;
    agent.registerFailure = "unavailable";
    w.agent.install();
    // The counter includes the failed attempt; the failure shows up only as the printed line.
    EXPECT_EQ(agent.registrations, 1);
    EXPECT_EQ(w.printed, (std::vector<std::string>{"Corve: watchdog registration failed: unavailable"}));
}

struct AutomationWorld {
    platform::sim::SimWorld world;
    Automation automation{world.scripts, world.clocks, world.queues};
    // Drains the automation queue and nothing else.
    void drain() { world.settle(); }
};

TEST(Automation, FirstAskStartsOneCheckAndAnswersLater) {
    AutomationWorld w;
    w.world.scripts.browser("com.apple.Safari").permission = platform::ScriptTransport::noError;
    // Asking three times before the queue runs must leave a single check behind, which is the one
    // task `settle` reports.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.automation.status("com.apple.Safari"), Automation::Status::notDetermined);
    EXPECT_EQ(w.world.settle(), 1u);
    EXPECT_EQ(w.automation.status("com.apple.Safari"), Automation::Status::granted);
    // The Linux transport refuses every browser.
    w.world.scripts.browser("org.mozilla.firefox").permission = platform::ScriptTransport::notPermittedError;
    // This answer is ignored: the call is there to queue the check that the next `settle` runs.
    w.automation.status("org.mozilla.firefox");
    w.world.settle();
    EXPECT_EQ(w.automation.status("org.mozilla.firefox"), Automation::Status::denied);
}

TEST(Automation, AnswerIsFreshForThirtySecondsOfAwakeTime) {
    AutomationWorld w;
    auto& safari = w.world.scripts.browser("com.apple.Safari");
    safari.permission = platform::ScriptTransport::noError;
    // `checkNow` asks the browser and caches the answer without a `settle`, which sets the start
    // of the 30 s.
    EXPECT_TRUE(w.automation.checkNow("com.apple.Safari"));
    safari.permission = platform::ScriptTransport::notPermittedError;
    // Exactly 30 s is still fresh, so no check is queued and the changed permission goes unseen;
    // one millisecond more makes the answer stale.
    w.world.advance(30);
    EXPECT_EQ(w.automation.status("com.apple.Safari"), Automation::Status::granted);
    EXPECT_EQ(w.world.settle(), 0u);
    w.world.advance(0.001);
    // Stale: the old answer while one check runs.
    EXPECT_EQ(w.automation.status("com.apple.Safari"), Automation::Status::granted);
    EXPECT_EQ(w.world.settle(), 1u);
    EXPECT_EQ(w.automation.status("com.apple.Safari"), Automation::Status::denied);
}

TEST(Automation, ARefusalCountsAtOnce) {
    AutomationWorld w;
    w.world.scripts.browser("com.google.Chrome").permission = platform::ScriptTransport::noError;
    EXPECT_TRUE(w.automation.checkNow("com.google.Chrome"));
    // The browser would still grant access, and the cached grant is fresh, yet the refusal
    // replaces it without a new check.
    w.automation.markDenied("com.google.Chrome");
    EXPECT_EQ(w.automation.status("com.google.Chrome"), Automation::Status::denied);
}

} // namespace
} // namespace corve::testing
