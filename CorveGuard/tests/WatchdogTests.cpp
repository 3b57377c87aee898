#include "CorveGuard/SimGuardPlatform.hpp"
#include "CorveGuard/Watchdog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
        dog = std::make_unique<Watchdog>(sim, paths);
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
    // A crash record as the application's crash handler appends it: whole Unix seconds.
    void recordCrash(Date at) {
        const auto seconds = static_cast<std::uint64_t>(at.unixSecondsSaturated());
        std::string bytes = sim.readFile(paths.crashesURL).value_or("");
        for (int i = 0; i < 8; ++i) bytes += static_cast<char>((seconds >> (8 * i)) & 0xff);
        sim.writeFile(paths.crashesURL, bytes);
    }
    // Each relaunch starts a new application process, as a healthy application would.
    void appComesUp() {
        sim.onSpawn = [this](const SimGuardPlatform::Spawn&) { lastApp = sim.startProcess(kApp.string()); };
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
// back-off; the back-off starts over after a run without a crash since its start, or a long run.
TEST_F(WatchdogSim, EndOfARelaunchedRunDecidesTheBackOff) {
    struct Case {
        const char* name;
        double ranFor;                 // seconds from the check that saw the run to its end
        std::optional<double> crashAt; // relative to the run's start, as seen by that check
        double relaunchAfterEnd;
        int attempt;
    };
    const Case cases[] = {
        {"crash, short run", 3, 3, 5.0, 2},
        {"clean exit", 3, std::nullopt, 0.5, 1},
        {"crash older than the run", 3, -2, 0.5, 1},
        {"crash within the run's first second", 3, -0.5, 5.0, 2},
        {"crash after a long run", 299.5, 299.5, 0.5, 1},
        {"crash just short of a long run", 299, 299, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.appComesUp();
        const std::int32_t first = r.sim.startProcess(kApp.string());
        r.writeHold(first);
        r.start();
        r.sim.advance(10);
        r.sim.endProcess(first); // a clean exit: the relaunch is at once
        r.sim.advance(0.5);      // 10.5: attempt 1
        ASSERT_EQ(r.sim.spawns.size(), 1u);
        r.sim.advance(2); // 12.5: the new process is seen
        EXPECT_EQ(r.dog->tracker().attempts, 1);
        EXPECT_EQ(r.dog->tracker().unhealthy, 0);
        EXPECT_EQ(r.dog->tracker().lastPID, r.lastApp);
        const Date runStart = r.sim.wallNow();
        if (c.crashAt) r.recordCrash(runStart.adding(*c.crashAt));
        r.sim.advance(c.ranFor);
        const double end = r.sim.now();
        r.sim.endProcess(r.lastApp);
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

TEST_F(WatchdogSim, RecognisesTheApplicationProcess) {
    struct Case {
        const char* name;
        std::int32_t pid;
        bool expected;
    };
    auto with = [&](std::string exe, bool foreign = false, bool readable = true) {
        SimGuardPlatform::Process p{std::move(exe)};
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
        {"another bundle's copy", with("/opt/Old/Corve.app/Contents/MacOS/Corve"), true},
        {"replaced by an update", with(kApp.string() + " (deleted)"), true},
        {"another user's, path readable", with(kApp.string(), true, true), true},
        {"another user's, path hidden", with(kApp.string(), true, false), false},
        {"a helper", with("/Applications/Corve.app/Contents/MacOS/CorveGuard"), false},
        {"same name elsewhere", with("/usr/bin/Corve"), false},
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

} // namespace
} // namespace corve
