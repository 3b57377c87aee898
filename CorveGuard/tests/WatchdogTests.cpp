#include "CorveGuard/SimGuardPlatform.hpp"
#include "CorveGuard/Watchdog.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>

namespace corve {
namespace {

namespace fs = std::filesystem;

const fs::path kApp = "/Applications/Corve.app/Contents/MacOS/Corve";
const fs::path kState = "/home/u/.local/share/Corve";
const std::string kOpening = "CorveGuard: opening Corve (attempt ";
const std::string kGiveUp = "CorveGuard: Corve didn't come up after 5 launches; not opening it again until it runs";

// A watchdog on a simulated system with the application installed and an empty state folder.
struct Rig {
    Rig() {
        sim.writeFile(kApp, "program");
        sim.addFolder(kState);
        paths = GuardPaths::make(sim, sim.ownPath, kState / "state.json");
    }

    void start() {
        dog = std::make_unique<Watchdog>(sim, paths, options);
        dog->start();
        sim.settle();
    }

    // A record whose hold runs far beyond any test, optionally with the application's pid.
    void writeHold(std::optional<std::int32_t> pid = std::nullopt) {
        std::string text = R"({"boot":"sim-boot","holdUntil":)" + std::to_string(sim.uptimeNow() + 1e6);
        if (pid) text += ",\"pid\":" + std::to_string(*pid);
        sim.writeFile(paths.guardURL, text + "}");
    }
    void writeIdle(std::optional<std::int32_t> pid = std::nullopt) {
        std::string text = R"({"boot":"sim-boot")";
        if (pid) text += ",\"pid\":" + std::to_string(*pid);
        sim.writeFile(paths.guardURL, text + "}");
    }
    // What the application does when a session ends early: an idle record, then the record signal.
    void endHoldFrom(std::int32_t sender) {
        writeIdle(sender);
        sim.raiseSignal(Watchdog::recordSignal, sender, -1);
    }
    // A crash record as the application's crash handler appends it: whole Unix seconds.
    void recordCrash(Date at) {
        const auto seconds = static_cast<std::uint64_t>(at.unixSecondsSaturated());
        std::string bytes = sim.readFile(paths.crashesURL, 1 << 20).value_or("");
        for (int i = 0; i < 8; ++i) bytes += static_cast<char>((seconds >> (8 * i)) & 0xff);
        sim.writeFile(paths.crashesURL, bytes);
    }
    // Each relaunch starts a new application process, as a healthy application would.
    void appComesUp() {
        sim.onSpawn = [this](const SimGuardPlatform::Spawn& s) {
            SimGuardPlatform::Process p{s.executable.string()};
            p.program = s.fromProgram ? s.fromProgram : sim.fileID(s.executable);
            lastApp = sim.startProcess(p);
            return lastApp;
        };
    }
    // A commitment in the ledger's copy `copy` (0: the state folder's, 1: the bundle-identifier
    // folder's), ending `seconds` from now on this boot's uptime.
    void writeCommitment(std::size_t copy, double seconds, std::string boot = "sim-boot", double dateIn = 0,
                         std::optional<std::vector<std::string>> programs = std::nullopt) {
        HoldLedger ledger;
        ledger.holds.push_back(HoldLedger::Hold{Rule{}, RuleState{}, sim.wallNow().adding(dateIn),
                                                sim.uptimeNow() + seconds, std::move(boot)});
        ledger.programs = std::move(programs);
        sim.writeFile(paths.ledgerURLs[copy], json::encodeText(ledger));
    }
    void touchFolder() { sim.writeFile(kState / "usage.json", "{}"); }

    std::vector<double> spawnTimes() const {
        std::vector<double> times;
        for (const auto& s : sim.spawns) times.push_back(s.at);
        return times;
    }
    std::vector<std::string> lineTexts() const {
        std::vector<std::string> texts;
        for (const auto& l : sim.lines) texts.push_back(l.text);
        return texts;
    }

    SimGuardPlatform sim;
    GuardPaths paths;
    Watchdog::Options options;
    std::unique_ptr<Watchdog> dog;
    std::int32_t lastApp = 0;
};

class WatchdogSim : public ::testing::Test, public Rig {};

TEST_F(WatchdogSim, PathsComeFromTheOwnExecutable) {
    sim.addSymlink("/usr/local/bin/CorveGuard", "/Applications/Corve.app/Contents/MacOS/CorveGuard");
    const GuardPaths p = GuardPaths::make(sim, "/usr/local/bin/CorveGuard", kState / "state.json");
    EXPECT_EQ(p.bundleURL, fs::path("/Applications/Corve.app"));
    EXPECT_EQ(p.appExecutablePath, kApp);
    EXPECT_EQ(p.stateFolder, kState);
    EXPECT_EQ(p.guardURL, kState / "guard.json");
    EXPECT_EQ(p.crashesURL, kState / "crashes.log");
    EXPECT_EQ(p.pidURL, kState / "guard.pid");
    EXPECT_EQ(p.lockURL, kState / "guard.lock");
    EXPECT_EQ(p.ledgerURLs[0], kState / "holds.json");
    EXPECT_EQ(p.ledgerURLs[1], fs::path("/home/u/.local/share/com.tembrook.corve.mac/holds.json"));

    const GuardPaths unknown = GuardPaths::make(sim, "", kState / "state.json");
    EXPECT_TRUE(unknown.appExecutablePath.empty());
}

// An application that never comes up during a hold: relaunches at 0, 10, 70, 130 and 190 s, the
// give-up line once at 192 s, then a quiet check every hour.
TEST_F(WatchdogSim, BackOffTimelineAndGiveUp) {
    writeHold();
    start();
    sim.advance(200);
    EXPECT_EQ(spawnTimes(), (std::vector<double>{0, 10, 70, 130, 190}));
    for (const auto& s : sim.spawns) {
        EXPECT_EQ(s.executable, kApp);
        EXPECT_EQ(s.arguments, std::vector<std::string>{"--relaunched-by-guard"});
    }
    ASSERT_EQ(sim.lines.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(sim.lines[i].text, kOpening + std::to_string(i + 1) + ")");
    EXPECT_EQ(sim.lines[5].text, kGiveUp);
    EXPECT_EQ(sim.lines[5].at, 192);
    EXPECT_EQ(sim.timers.back().seconds, 3600);
    EXPECT_EQ(sim.timers.back().leeway, 2.0);

    const int readsAtGiveUp = sim.reads(paths.guardURL);
    sim.advance(3 * 3600);
    EXPECT_EQ(sim.spawns.size(), 5u);
    EXPECT_EQ(sim.lines.size(), 6u);
    EXPECT_EQ(sim.reads(paths.guardURL), readsAtGiveUp + 3); // 3792, 7392, 10992
    EXPECT_EQ(sim.pendingTimers(), 1u);
}

TEST_F(WatchdogSim, FailedStartsCountAsAttempts) {
    writeHold();
    sim.spawnFails = true;
    start();
    sim.advance(200);
    EXPECT_EQ(spawnTimes(), (std::vector<double>{0, 10, 70, 130, 190}));
    EXPECT_EQ(lineTexts().back(), kGiveUp);
}

// A folder event between relaunches re-computes the wait from the last relaunch.
TEST_F(WatchdogSim, FolderEventShortlyAfterARelaunch) {
    struct Case {
        double eventAt;
        double wait;
        double nextRelaunch;
    };
    for (const Case c : {Case{3, 7, 10}, Case{9.5, 1, 10.5}}) {
        SCOPED_TRACE(c.eventAt);
        Rig r;
        r.writeHold();
        r.start();
        r.sim.advance(c.eventAt);
        r.touchFolder();
        r.sim.settle();
        EXPECT_EQ(r.sim.timers.back().seconds, c.wait);
        r.sim.advance(20 - c.eventAt);
        ASSERT_GE(r.sim.spawns.size(), 2u);
        EXPECT_EQ(r.sim.spawns[1].at, c.nextRelaunch);
    }
}

TEST_F(WatchdogSim, ApplicationGoneEndsTheWatchdog) {
    const std::int32_t app = sim.startProcess(kApp.string());
    writeIdle(app);
    start();
    EXPECT_FALSE(sim.exitStatus);
    sim.removeFile(kApp);
    sim.endProcess(app);
    touchFolder();
    sim.advance(1);
    EXPECT_EQ(sim.exitStatus, 0);
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"CorveGuard: Corve.app is gone; exiting"});
    EXPECT_TRUE(sim.spawns.empty());
    EXPECT_EQ(sim.pendingTimers(), 0u);
}

TEST_F(WatchdogSim, UnknownOwnPathEndsTheWatchdog) {
    paths = GuardPaths::make(sim, "", kState / "state.json");
    writeHold();
    start();
    EXPECT_EQ(sim.exitStatus, 0);
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"CorveGuard: Corve.app is gone; exiting"});
}

TEST_F(WatchdogSim, LeewayFollowsTheWait) {
    const std::int32_t app = sim.startProcess(kApp.string());
    for (const auto& [wait, leeway] : {std::pair{10.0, 0.1}, std::pair{10.5, 2.0}, std::pair{0.2, 0.1}}) {
        SCOPED_TRACE(wait);
        sim.writeFile(paths.guardURL, R"({"boot":"sim-boot","pid":)" + std::to_string(app) + R"(,"nextStart":)" +
                                          std::to_string(sim.wallNow().adding(wait).secondsSinceReferenceDate) + "}");
        if (!dog) start();
        sim.settle();
        EXPECT_NEAR(sim.timers.back().seconds, std::max(wait, 1.0), 1e-6);
        EXPECT_EQ(sim.timers.back().leeway, leeway);
    }
}

// The pid in guard.json is the application: no process search, and one exit watch for it however
// many checks run.
TEST_F(WatchdogSim, LivePidIsWatchedOnceWithoutASearch) {
    const std::int32_t app = sim.startProcess(kApp.string());
    writeHold(app);
    start();
    for (int i = 0; i < 4; ++i) {
        sim.advance(5);
        touchFolder();
    }
    sim.settle();
    EXPECT_EQ(sim.listings, 0);
    EXPECT_EQ(sim.exitWatchesMade, 1u);
    EXPECT_EQ(dog->watchedPID(), app);
    EXPECT_TRUE(sim.spawns.empty());
}

TEST_F(WatchdogSim, KilledDuringAHoldIsReopenedHalfASecondLater) {
    const std::int32_t app = sim.startProcess(kApp.string());
    writeHold(app);
    start();
    sim.advance(100);
    sim.endProcess(app);
    sim.advance(0.4);
    EXPECT_TRUE(sim.spawns.empty());
    sim.advance(0.1);
    ASSERT_EQ(sim.spawns.size(), 1u);
    EXPECT_DOUBLE_EQ(sim.spawns[0].at, 100.5);
    EXPECT_EQ(sim.spawns[0].arguments, std::vector<std::string>{"--relaunched-by-guard"});
    EXPECT_EQ(lineTexts(), std::vector<std::string>{kOpening + "1)"});
    EXPECT_EQ(dog->watchedPID(), 0);
}

// If the process ends between the check and its exit watch, the next check runs at once instead of
// at the next timer, which during a hold can be an hour away.
TEST_F(WatchdogSim, ProcessGoneBeforeItsWatchIsCheckedAtOnce) {
    SimGuardPlatform::Process p{kApp.string()};
    p.diesBeforeWatch = true;
    const std::int32_t app = sim.startProcess(p);
    writeHold(app);
    start();
    ASSERT_EQ(sim.spawns.size(), 1u);
    EXPECT_EQ(sim.spawns[0].at, 0);
}

// A relaunched application that comes up with a new pid resets the give-up count but not the
// back-off. How its run ends decides the next relaunch: its own crash (a fault it recorded, a
// failing status) backs off, a short one more than a long one; a kill from outside, or a fault it
// did not record, is reopened at once; quitting by itself after the session grace.
TEST_F(WatchdogSim, EndOfARelaunchedRunDecidesTheBackOff) {
    struct Case {
        const char* name;
        ChildExit exit;
        double ranFor;                 // seconds from the relaunch to the end
        std::optional<double> crashAt; // relative to the run's start
        double relaunchAfterEnd;
        int attempt;
    };
    const ChildExit segv{true, SIGSEGV};
    const Case cases[] = {
        {"recorded crash, short run", segv, 5, 5, 5.0, 2},
        {"failing status", ChildExit{false, 1}, 5, std::nullopt, 5.0, 2},
        {"quit by itself", ChildExit{false, 0}, 5, std::nullopt, 3.5, 1},
        {"killed", ChildExit{true, SIGKILL}, 5, std::nullopt, 0.5, 1},
        {"killed, with a forged record", ChildExit{true, SIGKILL}, 5, 5, 0.5, 1},
        {"terminated", ChildExit{true, SIGTERM}, 5, std::nullopt, 0.5, 1},
        {"fault sent from outside", segv, 5, std::nullopt, 0.5, 1},
        {"record older than the run", segv, 5, -2, 0.5, 1},
        {"record within the run's first second", segv, 5, -0.5, 5.0, 2},
        // The run is measured up to the check half a second after its end.
        {"recorded crash after a long run", segv, 299.5, 299.5, 0.5, 1},
        {"recorded crash just short of a long run", segv, 299, 299, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.appComesUp();
        const std::int32_t first = r.sim.startProcess(kApp.string());
        r.writeHold(first);
        r.start();
        r.sim.advance(10);
        r.sim.endProcess(first); // not its child, no record: reopened at once
        r.sim.advance(0.5);      // 10.5: attempt 1
        ASSERT_EQ(r.sim.spawns.size(), 1u);
        const Date runStart = r.sim.wallNow();
        r.sim.advance(2); // 12.5: the new process is seen
        EXPECT_EQ(r.dog->tracker().attempts, 1);
        EXPECT_EQ(r.dog->tracker().unhealthy, 0);
        EXPECT_EQ(r.dog->tracker().lastPID, r.lastApp);
        if (c.crashAt) r.recordCrash(runStart.adding(*c.crashAt));
        r.sim.advance(c.ranFor - 2);
        const double end = r.sim.now();
        r.sim.endProcess(r.lastApp, c.exit);
        r.sim.advance(100);
        ASSERT_GE(r.sim.spawns.size(), 2u);
        EXPECT_DOUBLE_EQ(r.sim.spawns[1].at - end, c.relaunchAfterEnd);
        EXPECT_EQ(r.sim.lines[1].text, kOpening + std::to_string(c.attempt) + ")");
    }
}

TEST_F(WatchdogSim, GiveUpIsLoggedAgainOnlyAfterTheApplicationRan) {
    writeHold();
    start();
    sim.advance(200);
    touchFolder(); // checks while given up stay quiet
    sim.advance(10);
    EXPECT_EQ(lineTexts().back(), kGiveUp);
    EXPECT_EQ(sim.lines.size(), 6u);

    const std::int32_t app = sim.startProcess(kApp.string()); // the user opens it by hand
    touchFolder();
    sim.advance(1);
    EXPECT_EQ(dog->tracker().unhealthy, 0);
    sim.endProcess(app);
    sim.advance(400);
    const auto texts = lineTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kGiveUp), 2);
    EXPECT_EQ(sim.spawns.size(), 10u);
    EXPECT_EQ(texts[6], kOpening + "1)"); // the clean run started the back-off over
}

// By the file it runs: the program held open, wherever its path went, or this bundle's program
// replaced on disk since it started. A program of another name or place is not the application,
// whatever its path says.
TEST_F(WatchdogSim, RecognisesTheApplicationProcess) {
    struct Case {
        const char* name;
        std::int32_t pid;
        bool expected;
    };
    const GuardPlatform::FileID other{9, 9};
    auto with = [&](std::string exe, std::optional<GuardPlatform::FileID> program = std::nullopt, bool foreign = false,
                    bool readable = true) {
        SimGuardPlatform::Process p{std::move(exe)};
        p.program = program;
        p.foreign = foreign;
        p.exeReadable = readable;
        return sim.startProcess(p);
    };
    const std::int32_t ended = with(kApp.string());
    sim.endProcess(ended);
    const Case cases[] = {
        {"no pid", 0, false},
        {"negative", -1, false},
        {"unknown", 99999, false},
        {"ended", ended, false},
        {"this copy", with(kApp.string()), true},
        {"this program renamed", with("/tmp/elsewhere", sim.fileID(kApp)), true},
        {"replaced by an update", with(kApp.string() + " (deleted)", other), true},
        {"another program in its place", with(kApp.string(), other), false},
        {"another bundle's copy", with("/opt/Old/Corve.app/Contents/MacOS/Corve", other), false},
        {"a decoy of that name, replaced", with("/opt/Old/Corve.app/Contents/MacOS/Corve (deleted)", other), false},
        {"another user's", with(kApp.string(), std::nullopt, true, false), false},
        {"a helper", with("/Applications/Corve.app/Contents/MacOS/CorveGuard", other), false},
    };
    start();
    for (const Case& c : cases) EXPECT_EQ(dog->isAppProcess(c.pid), c.expected) << c.name;
}

TEST_F(WatchdogSim, SearchFindsOnlyThisBundlesCopy) {
    start();
    sim.startProcess("/opt/Old/Corve.app/Contents/MacOS/Corve");
    EXPECT_EQ(dog->findAppProcess(), std::nullopt);

    // Matched through symbolic links, and after an update replaced the executable.
    sim.addSymlink("/Applications/Corve.app/Contents/MacOS/Corve-link", kApp);
    const std::int32_t linked = sim.startProcess("/Applications/Corve.app/Contents/MacOS/Corve-link");
    EXPECT_EQ(dog->findAppProcess(), linked);
    sim.endProcess(linked);
    const std::int32_t updated = sim.startProcess(kApp.string() + " (deleted)");
    EXPECT_EQ(dog->findAppProcess(), updated);

    sim.listingFails = true;
    EXPECT_EQ(dog->findAppProcess(), std::nullopt);
}

// A stale pid, or none, is replaced by the search; a running application found so is not reopened.
TEST_F(WatchdogSim, SearchReplacesAStaleOrMissingPid) {
    const std::int32_t other = sim.startProcess("/usr/bin/editor");
    const std::int32_t app = sim.startProcess(kApp.string() + " (deleted)");
    for (const std::optional<std::int32_t> recorded :
         {std::optional<std::int32_t>(other), std::optional<std::int32_t>()}) {
        dog.reset();
        writeHold(recorded);
        start();
        sim.advance(30);
        EXPECT_TRUE(sim.spawns.empty());
        EXPECT_EQ(dog->watchedPID(), app);
    }
}

TEST_F(WatchdogSim, WithoutAUsableRecordItOnlyWaits) {
    const char* records[] = {nullptr,
                             "",
                             "not json",
                             R"({"holdUntil":5e9})",
                             R"({"boot":"sim-boot","pid":"12"})",
                             R"({"boot":"sim-boot","pid":99999999999})"};
    for (const char* record : records) {
        SCOPED_TRACE(record ? record : "missing");
        dog.reset();
        if (record) {
            sim.writeFile(paths.guardURL, record);
        } else {
            sim.removeFile(paths.guardURL);
        }
        start();
        sim.settle();
        EXPECT_TRUE(sim.spawns.empty());
        EXPECT_EQ(sim.timers.back().seconds, 3600);
    }
}

TEST_F(WatchdogSim, ScheduledStartOpensTheApplicationWhenDue) {
    sim.writeFile(paths.guardURL, R"({"boot":"sim-boot","nextStart":)" +
                                      std::to_string(sim.wallNow().adding(600).secondsSinceReferenceDate) + "}");
    start();
    EXPECT_EQ(sim.timers.back().seconds, 600);
    sim.advance(599);
    EXPECT_TRUE(sim.spawns.empty());
    sim.advance(1);
    EXPECT_EQ(spawnTimes(), std::vector<double>{600});
}

TEST_F(WatchdogSim, HoldFromAnotherBootIsReadByDate) {
    sim.writeFile(paths.guardURL, R"({"boot":"earlier-boot","holdUntil":1,"holdUntilDate":)" +
                                      std::to_string(sim.wallNow().adding(60).secondsSinceReferenceDate) + "}");
    start();
    EXPECT_EQ(spawnTimes(), std::vector<double>{0});
}

// Deleting the state folder brings one check at once; a re-created folder is not watched.
TEST_F(WatchdogSim, DeletedStateFolderIsNotWatchedAgain) {
    start();
    const int reads = sim.reads(paths.guardURL);
    sim.removeFolder(kState);
    sim.settle();
    EXPECT_EQ(sim.reads(paths.guardURL), reads + 1);

    sim.addFolder(kState);
    writeHold();
    sim.advance(3599);
    EXPECT_EQ(sim.reads(paths.guardURL), reads + 1);
    EXPECT_TRUE(sim.spawns.empty());
    sim.advance(1);
    EXPECT_EQ(spawnTimes(), std::vector<double>{3600});
}

TEST_F(WatchdogSim, UnwatchableFolderLeavesTimersAndExits) {
    sim.folderWatchFails = true;
    const std::int32_t app = sim.startProcess(kApp.string());
    writeHold(app);
    start();
    sim.endProcess(app);
    sim.advance(1);
    EXPECT_EQ(sim.spawns.size(), 1u);
}

// Once seen, a hold stays: a deleted, damaged, oversized or non-regular guard.json leaves the last
// record read whole in force, and the killed application is reopened.
TEST_F(WatchdogSim, ADamagedRecordEndsNoHold) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> damage;
    };
    const Case cases[] = {
        {"deleted", [](Rig& r) { r.sim.removeFile(r.paths.guardURL); }},
        {"not JSON", [](Rig& r) { r.sim.writeFile(r.paths.guardURL, "{\"boot\":"); }},
        {"too large",
         [](Rig& r) { r.sim.writeFile(r.paths.guardURL, std::string(Watchdog::maxRecordBytes + 1, ' ')); }},
        {"not a regular file", [](Rig& r) { r.sim.placeNonRegular(r.paths.guardURL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        const std::int32_t app = r.sim.startProcess(kApp.string());
        r.writeHold(app);
        r.start();
        r.sim.advance(5);
        c.damage(r);
        r.sim.endProcess(app);
        r.sim.advance(1);
        ASSERT_EQ(r.sim.spawns.size(), 1u);
        EXPECT_LE(r.sim.spawns[0].at, 5.5);
    }
}

// Only the application's own word ends the hold it had written (a session ended in the app), and
// then its quit is not undone: an idle record anyone could write, or the record signal from
// another program, ends nothing.
TEST_F(WatchdogSim, OnlyTheApplicationEndsItsHold) {
    struct Case {
        const char* name;
        bool signal;
        bool fromApp;
        bool ended;
    };
    const Case cases[] = {
        {"idle record and the app's signal", true, true, true},
        {"idle record alone", false, false, false},
        {"idle record and a signal from a shell", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        const std::int32_t app = r.sim.startProcess(kApp.string());
        const std::int32_t shell = r.sim.startProcess(std::string("/usr/bin/bash"));
        r.writeHold(app);
        r.start();
        r.sim.advance(5);
        r.writeIdle(app);
        if (c.signal) r.sim.raiseSignal(Watchdog::recordSignal, c.fromApp ? app : shell, -1);
        r.sim.advance(1);
        r.sim.endProcess(app, ChildExit{false, 0});
        r.sim.advance(60);
        EXPECT_EQ(r.sim.spawns.empty(), c.ended);
    }
}

// A commitment in either copy of the ledger holds with no guard.json at all, or after the record
// said the hold ended; it stays in memory when the copies are deleted, and ends on time.
TEST_F(WatchdogSim, CommitmentsHoldWhateverGuardJsonSays) {
    struct Case {
        const char* name;
        std::size_t copy;
        bool withRecord; // an idle record of the application
        bool deleteLedger;
        std::string boot;
    };
    const Case cases[] = {
        {"state folder's copy, no record", 0, false, false, "sim-boot"},
        {"second copy, idle record", 1, true, false, "sim-boot"},
        {"copies deleted once seen", 0, true, true, "sim-boot"},
        {"earlier boot, by date", 1, false, false, "earlier-boot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.appComesUp();
        const std::int32_t app = r.sim.startProcess(kApp.string());
        if (c.withRecord) r.writeIdle(app);
        r.writeCommitment(c.copy, c.boot == "sim-boot" ? 100 : -1e6, c.boot, 100);
        r.start();
        ASSERT_TRUE(r.dog->commitmentUntil());
        EXPECT_NEAR(*r.dog->commitmentUntil(), r.sim.uptimeNow() + 100, 1e-6);
        if (c.deleteLedger) {
            r.sim.removeFile(r.paths.ledgerURLs[0]);
            r.sim.writeFile(r.paths.ledgerURLs[1], "{\"holds\":");
        }
        r.sim.advance(10);
        r.sim.endProcess(app);
        r.sim.advance(1);
        EXPECT_EQ(r.spawnTimes(), std::vector<double>{10.5});
        // After the commitment's end a killed application stays down.
        r.sim.advance(100);
        r.sim.endProcess(r.lastApp);
        r.sim.advance(60);
        EXPECT_EQ(r.sim.spawns.size(), 1u);
    }
}

TEST_F(WatchdogSim, TheLaterEndOfRecordAndCommitmentHolds) {
    const std::int32_t app = sim.startProcess(kApp.string());
    writeCommitment(0, 1000);
    sim.writeFile(paths.guardURL, R"({"boot":"sim-boot","pid":)" + std::to_string(app) + R"(,"holdUntil":)" +
                                      std::to_string(sim.uptimeNow() + 100) + "}");
    start();
    sim.advance(500); // past the record's hold
    sim.endProcess(app);
    sim.advance(1);
    EXPECT_EQ(spawnTimes(), std::vector<double>{500.5});
}

// guard.pid: the watchdog's pid and a line feed, written at start and again when it goes missing,
// never taken back from another watchdog, and withdrawn at the end only while it is still ours.
TEST_F(WatchdogSim, AnnouncesItsPid) {
    start();
    EXPECT_EQ(sim.readFile(paths.pidURL, 64), "42\n");
    sim.removeFile(paths.pidURL);
    sim.settle();
    EXPECT_EQ(sim.readFile(paths.pidURL, 64), "42\n");
    sim.writeFile(paths.pidURL, "77\n");
    sim.advance(10);
    EXPECT_EQ(sim.readFile(paths.pidURL, 64), "77\n");

    struct Case {
        const char* name;
        std::string content;
        int signal; // 0: the application is gone
        std::optional<std::string> left;
    };
    const Case cases[] = {
        {"stopped, ours", "42\n", SIGTERM, std::nullopt},
        {"stopped, another's", "77\n", SIGTERM, "77\n"},
        {"application gone, ours", "42\n", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.start();
        r.sim.writeFile(r.paths.pidURL, c.content);
        r.sim.settle();
        if (c.signal != 0) {
            r.sim.raiseSignal(c.signal);
        } else {
            r.sim.removeFile(kApp);
            r.touchFolder();
        }
        r.sim.settle();
        EXPECT_EQ(r.sim.readFile(r.paths.pidURL, 64), c.left);
        EXPECT_EQ(r.sim.endedBySignal, c.signal == 0 ? std::nullopt : std::optional<int>(c.signal));
        EXPECT_TRUE(r.sim.exitStatus);
    }
}

// guard.lock tells this folder's watchdog: another watchdog (the very program) holding it keeps it;
// any other holder keeps its lock only on a file set aside, and the watchdog locks a fresh one.
TEST_F(WatchdogSim, TakesTheFolderLockFromAnyButAnotherWatchdog) {
    for (const bool genuine : {true, false}) {
        SCOPED_TRACE(genuine ? "another watchdog" : "another program");
        Rig r;
        const fs::path ownPath = r.sim.ownPath;
        r.sim.writeFile(ownPath, "guard");
        SimGuardPlatform::Process self{ownPath.string()};
        r.sim.ownProcessID = r.sim.startProcess(self);
        r.sim.writeFile("/usr/bin/flock", "flock");
        const std::int32_t holder = r.sim.startProcess(genuine ? ownPath.string() : "/usr/bin/flock");
        r.sim.writeFile(r.paths.lockURL, "");
        r.sim.lockAnswer = {GuardPlatform::FileLock::Outcome::heldByAnother, holder};
        r.start();
        const fs::path aside = kState / "guard.damaged.lock";
        EXPECT_EQ(r.sim.fileExists(aside), !genuine);
        EXPECT_FALSE(r.sim.lockRequests.empty());
        const std::string line =
            "CorveGuard: the watchdog process " + std::to_string(holder) + " already serves this folder";
        const auto texts = r.lineTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), line), genuine ? 1 : 0);
    }
}

// The program is held open from the start: renamed, removed or replaced by another file, it is
// still what gets started, and a process running it is still the application. Told of an update
// (SIGHUP), the watchdog takes the new program from the path.
TEST_F(WatchdogSim, StartsTheHeldProgramWhereverItsPathWent) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> change;
        bool fromHeld;
    };
    const Case cases[] = {
        {"untouched", [](Rig&) {}, false},
        {"renamed", [](Rig& r) { r.sim.renameFile(kApp, "/tmp/hidden"); }, true},
        {"another file in its place", [](Rig& r) { r.sim.writeFile(kApp, "a copy of sleep"); }, true},
        // Anyone may send SIGHUP: during a hold the held program stays.
        {"an update, then SIGHUP",
         [](Rig& r) {
             r.sim.writeFile(kApp, "version 2");
             r.sim.raiseSignal(SIGHUP);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.appComesUp();
        const auto original = r.sim.fileID(kApp);
        const std::int32_t app = r.sim.startProcess(kApp.string());
        r.writeHold(app);
        r.start();
        c.change(r);
        r.sim.advance(5);
        // The process that ran before the change is still the application.
        EXPECT_TRUE(r.dog->isAppProcess(app));
        r.sim.endProcess(app);
        r.sim.advance(1);
        ASSERT_EQ(r.sim.spawns.size(), 1u);
        EXPECT_EQ(r.sim.spawns[0].executable, kApp);
        EXPECT_EQ(r.sim.spawns[0].fromProgram, c.fromHeld ? original : std::nullopt);
        EXPECT_TRUE(r.sim.spawns[0].started);
        // It came up and is known as the application: no second start.
        r.sim.advance(30);
        EXPECT_EQ(r.sim.spawns.size(), 1u);
        EXPECT_FALSE(r.sim.exitStatus);
    }
}

// Told of an update (SIGHUP), the watchdog opens the new program at once when no hold runs, else
// once the hold has ended; a process running the program it replaced is still the application.
TEST_F(WatchdogSim, UpdateIsTakenWhenNoHoldRuns) {
    appComesUp();
    const std::int32_t app = sim.startProcess(kApp.string());
    writeHold(app);
    start();
    sim.writeFile(kApp, "version 2");
    const auto updated = sim.fileID(kApp);
    sim.raiseSignal(SIGHUP);
    sim.advance(5);
    endHoldFrom(app);
    sim.advance(5);
    EXPECT_TRUE(dog->isAppProcess(app));
    writeHold(app);
    sim.advance(5);
    sim.endProcess(app);
    sim.advance(1);
    ASSERT_EQ(sim.spawns.size(), 1u);
    EXPECT_EQ(sim.spawns[0].fromProgram, std::nullopt);
    EXPECT_EQ(sim.process(lastApp)->program, updated);
    EXPECT_TRUE(dog->isAppProcess(lastApp));
}

// The application's path gone while no hold runs ends the watchdog as before; during a hold it does not.
TEST_F(WatchdogSim, PathGoneEndsTheWatchdogOnlyWithoutAHold) {
    appComesUp();
    const std::int32_t app = sim.startProcess(kApp.string());
    writeHold(app);
    start();
    sim.renameFile(kApp, "/tmp/hidden");
    sim.advance(5);
    EXPECT_FALSE(sim.exitStatus);
    endHoldFrom(app);
    sim.advance(1);
    EXPECT_EQ(sim.exitStatus, 0);
    EXPECT_EQ(lineTexts().back(), "CorveGuard: Corve.app is gone; exiting");
}

// A stopped application is continued at once; one that stays stopped is ended and reopened.
TEST_F(WatchdogSim, ContinuesAStoppedApplication) {
    appComesUp();
    const std::int32_t app = sim.startProcess(kApp.string());
    writeHold(app);
    start();
    sim.advance(10);
    sim.sendSignal(app, SIGSTOP);
    sim.signalsSent.clear();
    sim.advance(1);
    ASSERT_EQ(sim.signalsSent.size(), 1u);
    EXPECT_EQ(sim.signalsSent[0].signal, SIGCONT);
    EXPECT_LE(sim.signalsSent[0].at - 10, options.stopPollInterval);
    EXPECT_EQ(sim.processState(app), 'S');
    sim.advance(30);
    EXPECT_EQ(sim.signalsSent.size(), 1u);
    EXPECT_TRUE(sim.spawns.empty());

    // Held stopped by a tracer: SIGCONT does nothing, so it is ended and reopened at once.
    const_cast<SimGuardPlatform::Process*>(sim.process(app))->staysStopped = true;
    sim.sendSignal(app, SIGSTOP);
    sim.signalsSent.clear();
    sim.advance(10);
    ASSERT_FALSE(sim.signalsSent.empty());
    EXPECT_EQ(sim.signalsSent.back().signal, SIGKILL);
    ASSERT_EQ(sim.spawns.size(), 1u);
    EXPECT_LE(sim.spawns[0].at - sim.signalsSent.back().at, 1.0);
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"CorveGuard: Corve was stopped; continuing it",
                                                     "CorveGuard: Corve was stopped; continuing it",
                                                     "CorveGuard: Corve stayed stopped; ending it", kOpening + "1)"}));
    // Without a hold a stopped application is none of its business.
    endHoldFrom(lastApp);
    sim.settle();
    sim.sendSignal(lastApp, SIGSTOP);
    sim.signalsSent.clear();
    sim.advance(60);
    EXPECT_TRUE(sim.signalsSent.empty());
}

// Killed again and again, even before a check ever saw it run: reopened every time, never more
// often than the floor allows, and never given up.
TEST_F(WatchdogSim, KilledAgainAndAgainIsAlwaysReopened) {
    for (const double killAfter : {0.2, 3.0}) {
        SCOPED_TRACE(killAfter);
        Rig r;
        r.appComesUp();
        const std::int32_t app = r.sim.startProcess(kApp.string());
        r.writeHold(app);
        r.start();
        r.sim.endProcess(app);
        r.sim.advance(0.5);
        for (int kill = 0; kill < 20; ++kill) {
            r.sim.advance(killAfter);
            ASSERT_EQ(r.sim.spawns.size(), static_cast<std::size_t>(kill + 1));
            r.sim.endProcess(r.lastApp, ChildExit{true, kill % 2 ? SIGKILL : SIGTERM});
            r.sim.advance(2);
        }
        ASSERT_EQ(r.sim.spawns.size(), 21u);
        for (std::size_t i = 1; i < r.sim.spawns.size(); ++i)
            EXPECT_GE(r.sim.spawns[i].at - r.sim.spawns[i - 1].at, r.options.relaunchFloor - 1e-9);
        for (const auto& line : r.lineTexts()) EXPECT_NE(line, kGiveUp);
        EXPECT_EQ(r.lineTexts().back(), kOpening + "1)");
    }
}

// An application that fails at every start during a hold (its own failing status) still backs
// off and is given up.
TEST_F(WatchdogSim, OwnFailuresStillGiveUp) {
    writeHold();
    sim.onSpawn = [this](const SimGuardPlatform::Spawn&) {
        SimGuardPlatform::Process p{kApp.string()};
        p.child = true;
        const std::int32_t pid = sim.startProcess(p);
        sim.endProcess(pid, ChildExit{false, 1});
        return pid;
    };
    start();
    sim.advance(200);
    EXPECT_EQ(spawnTimes(), (std::vector<double>{0, 10, 70, 130, 190}));
    EXPECT_EQ(lineTexts().back(), kGiveUp);
}

// While the application cannot stay up during a commitment (killed from outside soon after each of
// three relaunches in a row, or given up on), the watchdog ends the blocked programs the ledger
// names whenever it finds the application down: asked first, killed after the stop grace. Never
// another program or one of ours, and not once the commitment is over.
TEST_F(WatchdogSim, EndsTheBlockedProgramsWhileTheApplicationCannotStayUp) {
    const std::string game = "/opt/game/game";
    writeCommitment(1, 600, "sim-boot", 0, std::vector<std::string>{game, sim.ownPath});
    appComesUp();
    const std::int32_t app = sim.startProcess(kApp.string());
    const std::int32_t playing = sim.startProcess(game);
    const std::int32_t other = sim.startProcess("/usr/bin/editor");
    const std::int32_t watchdogCopy = sim.startProcess(sim.ownPath);
    start();
    sim.advance(0.5);
    // The user's own start, then two relaunched copies, each killed a moment after it came back:
    // nothing ended yet.
    sim.endProcess(app);
    for (int i = 0; i < 2; ++i) {
        sim.advance(1.2);
        ASSERT_EQ(sim.spawns.size(), static_cast<std::size_t>(i + 1));
        sim.endProcess(lastApp);
    }
    sim.advance(1.2);
    EXPECT_TRUE(sim.signalsSent.empty());

    // The third: it cannot stay up (and later copies do not come up).
    sim.onSpawn = [](const SimGuardPlatform::Spawn&) { return 0; };
    sim.endProcess(lastApp);
    sim.advance(0.6);
    const std::string ending =
        "CorveGuard: ending " + game + " (process " + std::to_string(playing) + "), blocked while Corve is down";
    ASSERT_EQ(sim.signalsSent.size(), 1u);
    EXPECT_EQ(sim.signalsSent[0].pid, playing);
    EXPECT_EQ(sim.signalsSent[0].signal, SIGTERM);
    // It ignores the request.
    sim.advance(options.stopGrace + options.stopPollInterval);
    ASSERT_EQ(sim.signalsSent.size(), 2u);
    EXPECT_EQ(sim.signalsSent[1].signal, SIGKILL);
    EXPECT_FALSE(sim.process(playing)->alive);
    const auto texts = lineTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), ending), 1);

    // Down for good (given up on): a game started again is still ended within the poll interval.
    sim.advance(300);
    ASSERT_EQ(lineTexts().back(), kGiveUp);
    const std::int32_t again = sim.startProcess(game);
    sim.advance(options.stopPollInterval + options.stopGrace + 0.1);
    EXPECT_FALSE(sim.process(again)->alive);
    for (const auto& signal : sim.signalsSent) {
        EXPECT_NE(signal.pid, other);
        EXPECT_NE(signal.pid, watchdogCopy); // a forged ledger naming our own programs ends none of them
    }

    // Once the commitment is over, nothing more.
    sim.advance(600);
    const std::size_t sent = sim.signalsSent.size();
    sim.startProcess(game);
    sim.advance(60);
    EXPECT_EQ(sim.signalsSent.size(), sent);
}

// What does not show that the application cannot stay up ends nothing: a relaunch however slow,
// kills of copies that had stayed up, kills that a run that lasted interrupts, and copies that
// crash or quit by themselves soon after they start (the back-off's business).
TEST_F(WatchdogSim, EndsNothingWhileTheApplicationCanStayUp) {
    struct Case {
        const char* name;
        // Run after the user's own copy was killed, with the rig's watchdog running.
        std::function<void(Rig&)> run;
    };
    const auto killedAfter = [](Rig& r, double seconds, ChildExit how = ChildExit{true, 9}) {
        r.sim.advance(seconds);
        r.sim.endProcess(r.lastApp, how);
    };
    const Case cases[] = {
        {"the relaunches fail for a minute, then one comes up",
         [](Rig& r) {
             r.sim.onSpawn = [](const SimGuardPlatform::Spawn&) { return 0; };
             r.sim.advance(80);
             r.appComesUp();
             r.sim.advance(70);
         }},
        {"each copy killed once it had stayed up",
         [&](Rig& r) {
             for (int i = 0; i < 6; ++i) killedAfter(r, r.options.stayUpTime + 1.5);
         }},
        {"two short kills, a run that lasts, two short kills",
         [&](Rig& r) {
             for (const double ran : {1.2, 1.2, 20.0, 1.2, 1.2}) killedAfter(r, ran);
         }},
        {"each copy crashes at once",
         [&](Rig& r) {
             for (const double wait : {1.2, 11.0, 61.0, 61.0}) killedAfter(r, wait, ChildExit{false, 1});
         }},
        {"each copy quits at once",
         [&](Rig& r) {
             for (int i = 0; i < 4; ++i) killedAfter(r, 4.2, ChildExit{false, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        const std::string game = "/opt/game/game";
        r.writeCommitment(0, 3600, "sim-boot", 0, std::vector<std::string>{game});
        r.appComesUp();
        const std::int32_t app = r.sim.startProcess(kApp.string());
        r.sim.startProcess(game);
        r.start();
        r.sim.advance(0.5);
        r.sim.endProcess(app);
        c.run(r);
        r.sim.advance(5);
        EXPECT_TRUE(r.sim.signalsSent.empty());
        EXPECT_FALSE(r.sim.spawns.empty());
    }
}

} // namespace
} // namespace corve
