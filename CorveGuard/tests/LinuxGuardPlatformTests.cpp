#include "CorveGuard/LinuxGuardPlatform.hpp"
#include "CorveGuard/Watchdog.hpp"
#include "CorveGuard/tests/ProcessHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace corve {
namespace {

using namespace corve::testing;

TEST(LinuxGuardPlatform, TimersRunInDeadlineOrderOnLaterTurns) {
    LinuxGuardPlatform p;
    std::vector<int> order;
    const double start = p.monotonicNow();
    p.schedule(0.06, 0.1, [&] { order.push_back(3); });
    const auto cancelled = p.schedule(0.03, 0.1, [&] { order.push_back(99); });
    p.schedule(0.02, 0.1, [&] { order.push_back(2); });
    p.schedule(0, 0.1, [&] { order.push_back(1); });
    EXPECT_TRUE(order.empty()); // never inside the call
    p.cancel(cancelled);
    ASSERT_TRUE(p.runUntil([&] { return order.size() == 3; }, 5));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(p.monotonicNow() - start, 0.06);
    // Nothing is left to wake the loop.
    EXPECT_FALSE(p.runUntil([&] { return order.size() > 3; }, 0.1));
}

// A timer with leeway wakes the loop on the next multiple of its leeway, never before its time.
TEST(LinuxGuardPlatform, LeewayAlignsTheWakeUp) {
    LinuxGuardPlatform p;
    const double leeway = 0.25;
    const double deadline = p.monotonicNow() + 0.1;
    double firedAt = 0;
    p.schedule(0.1, leeway, [&] { firedAt = p.monotonicNow(); });
    // The wake-up is armed on a multiple of the leeway, no earlier than the deadline and within
    // one leeway of it. (When the callback then runs depends on how busy the machine is.)
    const double wake = p.armedWake();
    EXPECT_GE(wake, deadline);
    EXPECT_LE(wake - deadline, leeway + 0.01);
    EXPECT_NEAR(std::remainder(wake, leeway), 0.0, 1e-9);
    ASSERT_TRUE(p.runUntil([&] { return firedAt > 0; }, 5));
    EXPECT_GE(firedAt, wake);
}

TEST(LinuxGuardPlatform, FolderWatchSeesEntriesAndTheFoldersEnd) {
    TempDir dir;
    const fs::path folder = dir.path / "Corve";
    fs::create_directories(folder);
    std::ofstream(folder / "crashes.log") << "x";
    LinuxGuardPlatform p;
    int events = 0;
    ASSERT_NE(p.watchFolder(folder, [&] { ++events; }), 0u);

    writeAtomically(folder / "guard.json", "{}");
    ASSERT_TRUE(p.runUntil([&] { return events > 0; }, 5));

    // Appending to a file is not a change of the folder.
    events = 0;
    std::ofstream(folder / "crashes.log", std::ios::app) << "more";
    EXPECT_FALSE(p.runUntil([&] { return events > 0; }, 0.2));

    fs::remove_all(folder);
    ASSERT_TRUE(p.runUntil([&] { return events > 0; }, 5));
    fs::create_directories(folder);
    events = 0;
    writeAtomically(folder / "guard.json", "{}");
    EXPECT_FALSE(p.runUntil([&] { return events > 0; }, 0.2));

    EXPECT_EQ(p.watchFolder(dir.path / "missing", [] {}), 0u);
}

// With pidfds and with the periodic look that stands in for them: the exit is seen, the child is
// reaped, and the application got exactly its argument vector.
TEST(LinuxGuardPlatform, SpawnedChildIsWatchedAndReaped) {
    for (const bool usePidfd : {true, false}) {
        SCOPED_TRACE(usePidfd);
        TempDir dir;
        const fs::path record = dir.path / "starts";
        ::setenv("CORVE_STANDIN_RECORD", record.c_str(), 1);
        LinuxGuardPlatform p(LinuxGuardPlatform::Options{usePidfd, 0.1});
        ASSERT_TRUE(p.spawn(CORVE_GUARD_STANDIN, {"--relaunched-by-guard", "two words"}));
        ::unsetenv("CORVE_STANDIN_RECORD");
        ASSERT_TRUE(waitFor([&] { return !standinStarts(record).empty(); }, 10));
        const StandinStart s = standinStarts(record)[0];
        EXPECT_EQ(s.args, (std::vector<std::string>{"--relaunched-by-guard", "two", "words"}));
        EXPECT_EQ(readText(record), std::to_string(s.pid) + " --relaunched-by-guard two words\n");

        bool exited = false;
        const auto w = p.watchExit(s.pid, [&] { exited = true; });
        ASSERT_FALSE(w.alreadyExited);
        ::kill(s.pid, SIGKILL);
        ASSERT_TRUE(p.runUntil([&] { return exited && p.unreapedChildren() == 0; }, 5));
        EXPECT_TRUE(processGone(s.pid));
    }
}

TEST(LinuxGuardPlatform, ExitWatchOfAnEndedProcessSaysSo) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    for (const bool usePidfd : {true, false}) {
        LinuxGuardPlatform p(LinuxGuardPlatform::Options{usePidfd, 0.1});
        EXPECT_TRUE(p.watchExit(child, [] {}).alreadyExited);
    }
}

TEST(LinuxGuardPlatform, FailedStartLeavesNoChild) {
    LinuxGuardPlatform p;
    EXPECT_FALSE(p.spawn("/nonexistent/Corve.app/Contents/MacOS/Corve", {"--relaunched-by-guard"}));
    EXPECT_EQ(p.unreapedChildren(), 0u);
}

TEST(LinuxGuardPlatform, ProcessFacts) {
    LinuxGuardPlatform p;
    EXPECT_EQ(p.ownExecutablePath("ignored"), fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(p.signalZero(::getpid()), 0);
    EXPECT_EQ(p.executablePath(::getpid()), fs::read_symlink("/proc/self/exe").string());
    const auto pids = p.listProcesses();
    ASSERT_TRUE(pids);
    EXPECT_NE(std::find(pids->begin(), pids->end(), ::getpid()), pids->end());
    EXPECT_EQ(p.resolvingSymlinks("/nonexistent/x"), fs::path("/nonexistent/x"));
    if (::geteuid() != 0) {
        EXPECT_EQ(p.signalZero(1), EPERM);
    }
}

// An update replaces the application's executable while it runs: the running copy still counts, so
// no second one is opened.
TEST(LinuxGuardPlatform, ApplicationReplacedByAnUpdateIsStillFound) {
    adoptOrphans();
    TempDir dir;
    const fs::path macos = dir.path / "Corve.app" / "Contents" / "MacOS";
    const fs::path app = macos / "Corve";
    fs::create_directories(macos);
    fs::copy_file(CORVE_GUARD_STANDIN, app);
    const pid_t pid = startProgram(app, {}, {});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitFor(
        [&] {
            return fs::exists("/proc/" + std::to_string(pid) + "/exe") &&
                   fs::read_symlink("/proc/" + std::to_string(pid) + "/exe") == app;
        },
        10));
    fs::remove(app);
    fs::copy_file(CORVE_GUARD_STANDIN, app);

    LinuxGuardPlatform p;
    ASSERT_EQ(p.executablePath(pid), app.string() + " (deleted)");
    Watchdog dog(p, GuardPaths::make(p, (macos / "CorveGuard").string(), dir.path / "data" / "state.json"));
    EXPECT_TRUE(dog.isAppProcess(pid));
    EXPECT_EQ(dog.findAppProcess(), pid);
    killAll({pid});
}

} // namespace
} // namespace corve
