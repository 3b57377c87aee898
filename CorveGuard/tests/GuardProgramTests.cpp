// The watchdog program itself, run as a separate process on a copy of the application folder with
// the stand-in as the application.

#include "CorveGuard/tests/ProcessHelpers.hpp"
#include "posix/Clocks.hpp"

#include <gtest/gtest.h>

namespace corve {
namespace {

using namespace corve::testing;

class GuardProgram : public ::testing::Test {
protected:
    void SetUp() override {
        adoptOrphans();
        const fs::path macos = dir.path / "Corve.app" / "Contents" / "MacOS";
        guard = macos / "CorveGuard";
        app = macos / "Corve";
        place(CORVE_GUARD_PROGRAM, guard);
        place(CORVE_GUARD_STANDIN, app);
        stateFolder = dir.path / "data" / "Corve";
        fs::create_directories(stateFolder);
        record = dir.path / "starts";
        log = dir.path / "guard.log";
    }

    void TearDown() override {
        std::vector<pid_t> pids{watchdog};
        for (const auto& s : standinStarts(record)) pids.push_back(s.pid);
        killAll(pids);
    }

    std::vector<std::string> env() const {
        return {"XDG_DATA_HOME=" + (dir.path / "data").string(), "CORVE_STANDIN_RECORD=" + record.string()};
    }

    void writeGuard(bool holding, pid_t pid) {
        std::string text = "{\"boot\":\"" + posix::bootSession() + "\",\"pid\":" + std::to_string(pid);
        if (holding) text += ",\"holdUntil\":" + std::to_string(posix::uptime() + 600);
        writeAtomically(stateFolder / "guard.json", text + "}");
    }

    std::size_t starts() const { return standinStarts(record).size(); }

    TempDir dir;
    fs::path guard, app, stateFolder, record, log;
    pid_t watchdog = 0;
};

TEST_F(GuardProgram, ReopensAKilledApplicationOnlyWhileAHoldRuns) {
    const pid_t first = startProgram(app, {}, env());
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitFor([&] { return starts() == 1; }, 10));
    writeGuard(true, first);

    watchdog = startProgram(guard, {}, env(), log);
    ASSERT_GT(watchdog, 0);
    // Let it start and watch the application; if the kill comes first it reopens it all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_EQ(::waitpid(first, nullptr, 0), first);
    const auto killedAt = std::chrono::steady_clock::now();

    ASSERT_TRUE(waitFor([&] { return starts() == 2; }, 10));
    // The check runs half a second after the exit; the first relaunch is never delayed.
    EXPECT_LT(std::chrono::steady_clock::now() - killedAt, std::chrono::seconds(3));
    const StandinStart second = standinStarts(record)[1];
    EXPECT_EQ(second.args, std::vector<std::string>{"--relaunched-by-guard"});
    EXPECT_EQ(readText(log), "CorveGuard: opening Corve (attempt 1)\n");

    // The hold has ended: a killed application stays down, and is reaped by the watchdog.
    writeGuard(false, second.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(second.pid, SIGKILL), 0);
    EXPECT_TRUE(waitFor([&] { return processGone(second.pid); }, 5)) << "left a zombie";
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(starts(), 2u);
    EXPECT_EQ(readText(log), "CorveGuard: opening Corve (attempt 1)\n");

    // SIGTERM ends it at once.
    ASSERT_EQ(::kill(watchdog, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(watchdog, &status, 0), watchdog);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    watchdog = 0;
}

TEST_F(GuardProgram, EndsWhenTheApplicationIsRemoved) {
    watchdog = startProgram(guard, {}, env(), log);
    ASSERT_GT(watchdog, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fs::remove(app);
    writeAtomically(stateFolder / "usage.json", "{}"); // any change in the folder brings a check
    int status = -1;
    ASSERT_TRUE(waitFor([&] { return ::waitpid(watchdog, &status, WNOHANG) == watchdog; }, 10));
    watchdog = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readText(log), "CorveGuard: Corve.app is gone; exiting\n");
    EXPECT_EQ(starts(), 0u);
}

} // namespace
} // namespace corve
