// The watchdog program itself, run as a separate process on a copy of the application folder with
// the stand-in as the application.

#include "CorveGuard/Watchdog.hpp"
#include "CorveGuard/tests/ProcessHelpers.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Json.hpp"
#include "posix/Clocks.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace corve {
namespace {

using namespace corve::testing;

const std::string kHoldEnded = "CorveGuard: Corve ended its hold\n";

class GuardProgram : public ::testing::Test {
protected:
    void SetUp() override {
        adoptOrphans();
        const fs::path macos = dir.path / "Corve.app" / "Contents" / "MacOS";
        guard = macos / "CorveGuard";
        app = macos / "Corve";
        place(CORVE_GUARD_PROGRAM, guard);
        // A copy, not a link: the watchdog knows the application by its file, and tests running at
        // once must not take each other's stand-ins for their own.
        fs::copy_file(CORVE_GUARD_STANDIN, app);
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
        return {"XDG_DATA_HOME=" + (dir.path / "data").string(), "CORVE_STANDIN_RECORD=" + record.string(),
                "CORVE_STANDIN_GUARD_PID_FILE=" + (stateFolder / "guard.pid").string()};
    }

    void writeGuard(bool holding, pid_t pid) {
        std::string text = "{\"boot\":\"" + posix::bootSession() + "\",\"pid\":" + std::to_string(pid);
        if (holding) text += ",\"holdUntil\":" + std::to_string(posix::uptime() + 600);
        writeAtomically(stateFolder / "guard.json", text + "}");
    }

    // A hardcore commitment in the ledger's second copy, beside the state folder.
    void writeCommitment(double seconds) {
        HoldLedger ledger;
        ledger.holds.push_back(HoldLedger::Hold{Rule{}, RuleState{}, posix::wallNow().adding(seconds),
                                                posix::uptime() + seconds, posix::bootSession()});
        const fs::path copy = dir.path / "data" / "com.tembrook.corve.mac" / "holds.json";
        fs::create_directories(copy.parent_path());
        writeAtomically(copy, json::encodeText(ledger));
    }

    // The hold ended in the application: an idle record, then its word to the watchdog.
    void endHold(pid_t appPID) {
        writeGuard(false, appPID);
        const std::size_t before = readText(log).size();
        ASSERT_EQ(::kill(appPID, SIGUSR2), 0);
        ASSERT_TRUE(waitFor([&] { return readText(log).find(kHoldEnded, before) != std::string::npos; }, 10));
    }

    std::size_t starts() const { return standinStarts(record).size(); }
    pid_t lastStart() const { return standinStarts(record).back().pid; }

    // Starts the application and the watchdog during a hold; false when either did not come up.
    bool startBoth() {
        const pid_t first = startProgram(app, {}, env());
        if (first <= 0 || !waitFor([&] { return starts() == 1; }, 10)) return failedToStart("the application's start");
        writeGuard(true, first);
        watchdog = startProgram(guard, {}, env(), log);
        if (watchdog <= 0) return failedToStart("the watchdog's start");
        // Up once it has announced itself and watches the application for its exit.
        if (!waitFor([&] { return announced() == std::to_string(watchdog) + "\n"; }, 10))
            return failedToStart("the watchdog's guard.pid");
        if (!waitFor([&] { return watches(first); }, 10)) return failedToStart("the watchdog watching the application");
        return true;
    }

    // guard.pid when it is a file: a FIFO a test put there would hold the reader.
    std::string announced() const {
        std::error_code ec;
        const fs::path file = stateFolder / "guard.pid";
        return fs::is_regular_file(fs::symlink_status(file, ec)) ? readText(file) : std::string();
    }

    bool failedToStart(const char* step) const {
        std::fprintf(stderr, "not seen within its time: %s\nguard.pid: %s\nthe watchdog's log:\n%s\n", step,
                     announced().c_str(), readText(log).c_str());
        return false;
    }

    // Whether the watchdog holds a process descriptor of the process: it has seen it run.
    bool watches(pid_t pid) const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(watchdog) + "/fdinfo", ec)) {
            if (readText(entry.path()).find("\nPid:\t" + std::to_string(pid) + "\n") != std::string::npos) return true;
        }
        return false;
    }

    // Kills the application and waits for the next start; the seconds it took, or a negative value.
    double killAndAwaitRelaunch(pid_t pid, int signal = SIGKILL) {
        const std::size_t before = starts();
        const auto killedAt = std::chrono::steady_clock::now();
        if (::kill(pid, signal) != 0) return -1;
        if (!waitFor([&] { return starts() > before; }, 15)) return -1;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count();
        std::printf("relaunched %.2f s after signal %d\n", took, signal);
        return took;
    }

    static char stateOf(pid_t pid) {
        const std::string text = readText("/proc/" + std::to_string(pid) + "/stat");
        const auto close = text.rfind(')');
        return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
    }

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

    // The hold was ended in the application: a killed application stays down, and is reaped by
    // the watchdog.
    endHold(second.pid);
    ASSERT_EQ(::kill(second.pid, SIGKILL), 0);
    EXPECT_TRUE(waitFor([&] { return processGone(second.pid); }, 5)) << "left a zombie";
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(starts(), 2u);
    EXPECT_EQ(readText(log), "CorveGuard: opening Corve (attempt 1)\n" + kHoldEnded);

    // SIGTERM ends it at once.
    ASSERT_EQ(::kill(watchdog, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(watchdog, &status, 0), watchdog);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    watchdog = 0;
}

// A guard.json deleted or put out of reach (a FIFO, which must never stall the watchdog) ends no
// hold the watchdog has seen.
TEST_F(GuardProgram, RecordGoneOrAFifoEndsNoHold) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "deleted");
        ASSERT_TRUE(startBoth());
        fs::remove(stateFolder / "guard.json");
        if (fifo) {
            ASSERT_EQ(::mkfifo((stateFolder / "guard.json").c_str(), 0600), 0);
        }
        EXPECT_GT(killAndAwaitRelaunch(standinStarts(record).back().pid), 0);
        std::vector<pid_t> pids{watchdog};
        for (const auto& st : standinStarts(record)) pids.push_back(st.pid);
        killAll(pids);
        watchdog = 0;
        fs::remove(stateFolder / "guard.json");
        fs::remove(record);
    }
}

// Started with nothing but a FIFO for guard.json and a commitment in the ledger's second copy: the
// watchdog does not stall, and reopens the application at once.
TEST_F(GuardProgram, CommitmentAloneHoldsBesideAFifo) {
    ASSERT_EQ(::mkfifo((stateFolder / "guard.json").c_str(), 0600), 0);
    writeCommitment(600);
    watchdog = startProgram(guard, {}, env(), log);
    ASSERT_GT(watchdog, 0);
    ASSERT_TRUE(waitFor([&] { return starts() == 1; }, 10));
    EXPECT_EQ(standinStarts(record)[0].args, std::vector<std::string>{"--relaunched-by-guard"});
}

// Renamed and then killed: the application is started from the program held open since the
// watchdog began, and the process it starts is known as the application.
TEST_F(GuardProgram, RenamedApplicationIsStartedFromTheHeldProgram) {
    ASSERT_TRUE(startBoth());
    const fs::path hidden = dir.path / "hidden";
    fs::rename(app, hidden);
    ASSERT_GT(killAndAwaitRelaunch(standinStarts(record)[0].pid), 0);
    const pid_t second = lastStart();
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(second) + "/exe"), hidden);
    // Running and recognised: no further start.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_EQ(starts(), 2u);
    // And reopened again when killed in turn.
    EXPECT_GT(killAndAwaitRelaunch(second), 0);
}

// An update puts a new program at the path: the watchdog starts the program it holds until it is
// told (SIGHUP) and no hold runs, and afterwards the new one.
TEST_F(GuardProgram, UpdateIsStartedOnceTheWatchdogIsTold) {
    ASSERT_TRUE(startBoth());
    fs::remove(app);
    fs::copy_file(CORVE_GUARD_STANDIN, app);
    const auto exeOf = [](pid_t pid) { return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").string(); };
    ASSERT_GT(killAndAwaitRelaunch(standinStarts(record)[0].pid), 0);
    EXPECT_EQ(exeOf(lastStart()), app.string() + " (deleted)");

    // Anyone may send the signal: during the hold the held program stays; after it, the new one.
    ASSERT_EQ(::kill(watchdog, SIGHUP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_GT(killAndAwaitRelaunch(lastStart()), 0);
    EXPECT_EQ(exeOf(lastStart()), app.string() + " (deleted)");
    endHold(lastStart());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writeGuard(true, lastStart());
    ASSERT_GT(killAndAwaitRelaunch(lastStart()), 0);
    EXPECT_EQ(exeOf(lastStart()), app.string());
    // The watchdog is still there, and the new copy is known as the application.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(starts(), 4u);
    EXPECT_EQ(::kill(watchdog, 0), 0);
}

// Quitting by itself during a hold (as for the session ending) is reopened only after the session
// grace, a kill at once; both whether the watchdog started the application or not.
TEST_F(GuardProgram, QuitIsReopenedAfterTheSessionGraceAKillAtOnce) {
    const double grace = Watchdog::Options{}.sessionGrace;
    ASSERT_TRUE(startBoth());
    struct Step {
        const char* name;
        int signal;
        bool quit;
    };
    // The first application is this test's child, which it does not reap before the watchdog looks.
    for (const Step step : {Step{"not its child, quits", SIGUSR1, true}, Step{"its child, killed", SIGKILL, false},
                            Step{"its child, quits", SIGUSR1, true}, Step{"its child, killed", SIGTERM, false}}) {
        SCOPED_TRACE(step.name);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double took = killAndAwaitRelaunch(lastStart(), step.signal);
        ASSERT_GT(took, 0);
        if (step.quit) {
            EXPECT_GE(took, grace);
        } else {
            EXPECT_LT(took, grace);
        }
    }
}

// A stopped application is continued.
TEST_F(GuardProgram, StoppedApplicationIsContinued) {
    ASSERT_TRUE(startBoth());
    const pid_t first = standinStarts(record)[0].pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    ASSERT_TRUE(waitFor([&] { return stateOf(first) == 'T'; }, 5));
    const auto stoppedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return stateOf(first) != 'T'; }, 10));
    std::printf("continued after %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count());
    EXPECT_EQ(starts(), 1u);
    EXPECT_EQ(readText(log), "CorveGuard: Corve was stopped; continuing it\n");
}

// The watchdog stopped while the application is killed: once continued, it reopens it.
TEST_F(GuardProgram, StoppedWatchdogReopensOnceContinued) {
    ASSERT_TRUE(startBoth());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(watchdog, SIGSTOP), 0);
    ASSERT_TRUE(waitFor([&] { return stateOf(watchdog) == 'T'; }, 5));
    const pid_t first = standinStarts(record)[0].pid;
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_EQ(::waitpid(first, nullptr, 0), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(starts(), 1u);
    ASSERT_EQ(::kill(watchdog, SIGCONT), 0);
    EXPECT_TRUE(waitFor([&] { return starts() == 2; }, 10));
}

// Killed again and again, with every signal a user would send: reopened each time, never given up.
TEST_F(GuardProgram, KilledAgainAndAgainIsAlwaysReopened) {
    ASSERT_TRUE(startBoth());
    const int signals[] = {SIGKILL, SIGTERM, SIGINT, SIGQUIT, SIGKILL, SIGKILL, SIGKILL};
    for (const int signal : signals) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double took = killAndAwaitRelaunch(lastStart(), signal);
        ASSERT_GT(took, 0) << "signal " << signal;
        EXPECT_LT(took, 8) << "signal " << signal;
    }
    EXPECT_EQ(starts(), 8u);
    EXPECT_EQ(readText(log).find("didn't come up"), std::string::npos);
}

// guard.pid: the watchdog's pid and a line feed, the user's alone; withdrawn when it is stopped.
TEST_F(GuardProgram, AnnouncesItsPidUntilStopped) {
    ASSERT_TRUE(startBoth());
    struct stat st {};
    ASSERT_EQ(::stat((stateFolder / "guard.pid").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::kill(watchdog, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(watchdog, &status, 0), watchdog);
    watchdog = 0;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(fs::exists(stateFolder / "guard.pid"));
}

// A folder or a FIFO in place of guard.pid, there at the start or made while it runs, is set aside
// and the pid written in its place; the watchdog rests afterwards instead of retrying its write.
TEST_F(GuardProgram, DamagedPidFileIsSetAsideAndTheWatchdogRests) {
    const fs::path pidFile = stateFolder / "guard.pid";
    // Put in place whole: a running watchdog writes the file again as soon as it goes.
    const auto damage = [&](bool folder) {
        const fs::path made = stateFolder / "damage";
        if (folder) {
            fs::create_directory(made);
            writeAtomically(made / "inside", "x");
            // A folder cannot be renamed over a file: removed, then put there before it comes back.
            ASSERT_TRUE(waitFor(
                [&] {
                    fs::remove(pidFile);
                    return ::rename(made.c_str(), pidFile.c_str()) == 0;
                },
                10));
        } else {
            ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0);
            ASSERT_EQ(::rename(made.c_str(), pidFile.c_str()), 0);
        }
    };
    const auto cpuSeconds = [&] {
        const std::string text = readText("/proc/" + std::to_string(watchdog) + "/stat");
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int n = 3; n <= 15 && fields >> field; ++n)
            if (n == 14 || n == 15) ticks += std::stod(field);
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    };
    // The FIFO first: what the folder round sets aside stays.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "FIFO");
        damage(folder);
        ASSERT_TRUE(startBoth());
        damage(folder);
        EXPECT_TRUE(waitFor([&] { return announced() == std::to_string(watchdog) + "\n"; }, 10));
        std::size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(stateFolder))
            if (entry.path().filename().string().starts_with("guard.damaged-")) ++aside;
        EXPECT_EQ(aside, folder ? 2u : 0u);
        const double before = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double used = cpuSeconds() - before;
        std::printf("the watchdog used %.2f s of CPU in 2 s\n", used);
        EXPECT_LT(used, 0.5);
        std::vector<pid_t> pids{watchdog};
        for (const auto& st : standinStarts(record)) pids.push_back(st.pid);
        killAll(pids);
        watchdog = 0;
        fs::remove(record);
    }
}

// Under a systemd unit with a watchdog interval it pings the manager's socket at half the
// interval, from its own loop; the application it starts gets none of the manager's variables.
TEST_F(GuardProgram, PingsAServiceManagerThatAsksForIt) {
    const fs::path socketPath = dir.path / "notify";
    const int manager = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(manager, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(manager, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    writeCommitment(600);
    auto variables = env();
    variables.push_back("NOTIFY_SOCKET=" + socketPath.string());
    variables.push_back("WATCHDOG_USEC=400000");
    watchdog = startProgram(guard, {}, variables, log);
    ASSERT_GT(watchdog, 0);
    for (int n = 0; n < 3; ++n) {
        pollfd ready{manager, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << "no ping " << n + 1;
        char message[64] = {};
        ASSERT_EQ(::recv(manager, message, sizeof message - 1, 0), 10);
        EXPECT_STREQ(message, "WATCHDOG=1");
    }
    ::close(manager);
    ASSERT_TRUE(waitFor([&] { return starts() == 1; }, 10));
    const std::string environment = readText("/proc/" + std::to_string(lastStart()) + "/environ");
    EXPECT_EQ(environment.find("NOTIFY_SOCKET="), std::string::npos);
    EXPECT_EQ(environment.find("WATCHDOG_USEC="), std::string::npos);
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
