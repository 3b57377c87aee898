#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/linux/ProcTable.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/WatchdogAgent.hpp"
#include "platform/linux/tests/dbus/MockObject.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::ServiceStatus;
using platform::linux_backend::WatchdogAgent;
using platform::testing::MockObject;
using platform::testing::PrivateBuses;
using platform::testing::waitUntil;

TEST(WatchdogAgentUnit, ExecStartQuotesByTheUnitFileRules) {
    struct Case {
        std::string path;
        std::optional<std::string> exec;
    };
    const Case cases[] = {
        {"/opt/Stillwend/CorveGuard", "\"/opt/Stillwend/CorveGuard\""},
        {"/home/a b/100% sure/CorveGuard", "\"/home/a b/100%% sure/CorveGuard\""},
        {"/tmp/$HOME/\"q\"/back\\slash/CorveGuard", "\"/tmp/$$HOME/\\\"q\\\"/back\\\\slash/CorveGuard\""},
        {"/tmp/line\nbreak/CorveGuard", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WatchdogAgent::execStart(c.path), c.exec) << c.path;

    const auto text = WatchdogAgent::unitText("/home/a b/100% sure/CorveGuard");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\nExecStart=\"/home/a b/100%% sure/CorveGuard\"\n"), std::string::npos) << *text;
    // Restarted after every end, with no start limit that gives up.
    EXPECT_NE(text->find("\nRestart=always\n"), std::string::npos);
    EXPECT_NE(text->find("[Unit]\nDescription=Stillwend watchdog\nStartLimitIntervalSec=0\n"), std::string::npos);
    EXPECT_NE(text->find("\nRestartSec=1\n"), std::string::npos);
    EXPECT_EQ(text->find("StartLimitBurst"), std::string::npos);
    EXPECT_NE(text->find("[Install]\nWantedBy=default.target\n"), std::string::npos);
    // Pinged within its interval: a stopped watchdog is ended and restarted by the manager.
    EXPECT_NE(text->find("\nWatchdogSec=20\nNotifyAccess=main\n"), std::string::npos) << *text;
    EXPECT_EQ(text->find("Environment="), std::string::npos);
    EXPECT_FALSE(WatchdogAgent::unitText("/a\rb"));

    // The data folder of the state folder it serves, whatever the manager's environment says.
    const auto pinned = WatchdogAgent::unitText("/opt/CorveGuard", "/home/a \"b\"/100%/data");
    ASSERT_TRUE(pinned);
    EXPECT_NE(pinned->find("\nEnvironment=\"XDG_DATA_HOME=/home/a \\\"b\\\"/100%%/data\"\n"), std::string::npos)
        << *pinned;
    EXPECT_FALSE(WatchdogAgent::unitText("/opt/CorveGuard", "/home/a\nb"));
}

// A watchdog program at a path with a space and a percent sign.
std::filesystem::path installStandin(const std::filesystem::path& dir) {
    const auto folder = dir / "Corve app 100%";
    std::filesystem::create_directories(folder);
    const auto guard = folder / "CorveGuard";
    std::filesystem::copy_file(CORVE_GUARD_STANDIN_PATH, guard);
    std::filesystem::permissions(guard, std::filesystem::perms::owner_all);
    return guard;
}

struct AgentWorld {
    PrivateBuses buses;
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::ProcTable processes;
    platform::testing::RecordingLogger logger;
    std::filesystem::path guard = installStandin(buses.dir);
    // The state folder of the buses' data folder: the one a watchdog started with their environment serves.
    WatchdogAgent::Paths paths = WatchdogAgent::pathsFor(guard, buses.dir / "config", buses.dir / "data" / "Corve");
    WatchdogAgent agent{runLoop, *buses.session, processes, logger, paths};

    ~AgentWorld() {
        for (pid_t pid : agent.runningGuards()) platform::testing::endProcess(pid);
        for (pid_t pid : agent.spawned()) platform::testing::endProcess(pid);
    }

    std::optional<std::string> unregister() {
        bool done = false;
        std::optional<std::string> failure;
        agent.unregisterService([&](std::optional<std::string> f) {
            failure = f;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return failure;
    }
};

TEST(WatchdogAgentSystemd, RegistersThroughTheUserManagerInOrder) {
    AgentWorld w;
    w.buses.startMock(false,
                      {"org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager"});
    ASSERT_TRUE(PrivateBuses::waitForName(*w.buses.session, "org.freedesktop.systemd1"));
    MockObject manager(*w.buses.session, "org.freedesktop.systemd1", "/org/freedesktop/systemd1");
    const QString iface = "org.freedesktop.systemd1.Manager";
    ASSERT_TRUE(manager.addMethod(iface, "Reload", "", "", ""));
    ASSERT_TRUE(manager.addMethod(iface, "EnableUnitFiles", "asbb", "ba(sss)", "ret = (True, [])"));
    ASSERT_TRUE(manager.addMethod(iface, "DisableUnitFiles", "asb", "a(sss)", "ret = []"));
    ASSERT_TRUE(manager.addMethod(iface, "StartUnit", "ss", "o", "ret = '/org/freedesktop/systemd1/job/1'"));
    ASSERT_TRUE(manager.addMethod(iface, "StopUnit", "ss", "o", "ret = '/org/freedesktop/systemd1/job/2'"));
    ASSERT_TRUE(manager.addMethod(iface, "GetUnitFileState", "s", "s", "ret = 'enabled'"));

    EXPECT_EQ(w.agent.manager(), WatchdogAgent::Manager::systemd);
    EXPECT_EQ(w.agent.status(), ServiceStatus::notRegistered) << "no unit file yet";
    manager.clearCalls();

    EXPECT_EQ(w.agent.registerService(), std::nullopt);
    EXPECT_EQ(manager.calledMethods(), (std::vector<std::string>{"Reload", "EnableUnitFiles", "StartUnit"}));
    std::ifstream unit(w.paths.unitFile);
    std::string text((std::istreambuf_iterator<char>(unit)), {});
    EXPECT_EQ(text, *WatchdogAgent::unitText(w.guard, w.buses.dir / "data"));
    EXPECT_TRUE(w.agent.spawned().empty()) << "systemd starts it, not us";

    EXPECT_EQ(w.agent.status(), ServiceStatus::enabled);
    manager.clearCalls();
    EXPECT_EQ(w.unregister(), std::nullopt);
    EXPECT_EQ(manager.calledMethods(), (std::vector<std::string>{"StopUnit", "DisableUnitFiles", "Reload"}));
    EXPECT_FALSE(std::filesystem::exists(w.paths.unitFile));
    EXPECT_EQ(w.agent.status(), ServiceStatus::notRegistered);
    EXPECT_TRUE(w.logger.contains("systemd user unit com.tembrook.corve.mac.guard.service"));
}

TEST(WatchdogAgentSystemd, ManagerFailureIsReported) {
    AgentWorld w;
    w.buses.startMock(false,
                      {"org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager"});
    ASSERT_TRUE(PrivateBuses::waitForName(*w.buses.session, "org.freedesktop.systemd1"));
    MockObject manager(*w.buses.session, "org.freedesktop.systemd1", "/org/freedesktop/systemd1");
    ASSERT_TRUE(manager.addMethod("org.freedesktop.systemd1.Manager", "Reload", "", "", ""));
    // EnableUnitFiles is unknown to this manager.
    auto failure = w.agent.registerService();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("EnableUnitFiles"), std::string::npos) << *failure;
}

TEST(WatchdogAgentFallback, AutostartEntryAndOneSpawnedWatchdog) {
    AgentWorld w;
    EXPECT_EQ(w.agent.manager(), WatchdogAgent::Manager::autostart);
    EXPECT_EQ(w.agent.status(), ServiceStatus::notRegistered);

    EXPECT_EQ(w.agent.registerService(), std::nullopt);
    ASSERT_EQ(w.agent.spawned().size(), 1u);
    const pid_t pid = w.agent.spawned().front();
    ASSERT_TRUE(waitUntil([&] { return w.agent.runningGuards() == std::vector<pid_t>{pid}; }));
    EXPECT_EQ(w.agent.status(), ServiceStatus::enabled);
    EXPECT_TRUE(std::filesystem::exists(w.paths.autostart));
    EXPECT_EQ(w.paths.autostart.filename(), "com.tembrook.corve.mac.guard.desktop");
    // Its own session, and none of our streams.
    EXPECT_EQ(::getsid(pid), pid);
    for (int fd : {0, 1, 2}) {
        std::error_code ec;
        EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec),
                  "/dev/null");
    }

    // A second registration finds it running and starts no other.
    EXPECT_EQ(w.agent.registerService(), std::nullopt);
    EXPECT_EQ(w.agent.spawned().size(), 1u);

    EXPECT_EQ(w.unregister(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(w.paths.autostart));
    EXPECT_TRUE(waitUntil([&] { return platform::testing::hasExited(pid); })) << "SIGTERM ends it";
    EXPECT_EQ(w.agent.status(), ServiceStatus::notRegistered);
    EXPECT_TRUE(w.logger.contains("no systemd user manager"));
}

// The app writes its record, and tells the watchdog, as soon as it has started one: the word waits
// until the watchdog reads such signals instead of ending it (the stand-in never reads them, as a
// watchdog still starting); stopping it still ends it.
TEST(WatchdogAgentFallback, TheWordToAWatchdogStillStartingWaitsForIt) {
    AgentWorld w;
    ASSERT_EQ(w.agent.registerService(), std::nullopt);
    ASSERT_EQ(w.agent.spawned().size(), 1u);
    const pid_t pid = w.agent.spawned().front();
    ASSERT_TRUE(waitUntil([&] { return w.agent.runningGuards() == std::vector<pid_t>{pid}; }));
    EXPECT_TRUE(w.agent.tellRecordChanged(pid, 600));
    EXPECT_TRUE(w.agent.tellProgramReplaced(pid));
    // Both wait, pending for the process (SIGHUP is bit 0, SIGUSR1 bit 9 of the mask).
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line, pending;
    while (std::getline(status, line))
        if (line.starts_with("ShdPnd:")) pending = line.substr(7);
    ASSERT_FALSE(pending.empty()) << "the watchdog was ended by the word";
    const unsigned long long mask = std::stoull(pending, nullptr, 16);
    EXPECT_EQ(mask & ((1ull << (SIGHUP - 1)) | (1ull << (SIGUSR1 - 1))),
              (1ull << (SIGHUP - 1)) | (1ull << (SIGUSR1 - 1)))
        << pending;
    EXPECT_EQ(w.unregister(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return platform::testing::hasExited(pid); })) << "SIGTERM ends it";
}

// The process holding a write lock on the file, as the system tells anyone who asks; 0 for none.
pid_t lockHolderOf(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
    ::close(fd);
    return asked && probe.l_type != F_UNLCK ? probe.l_pid : 0;
}

TEST(WatchdogAgentProcess, KnownByTheLockOfItsFolderAndTheFileItRuns) {
    using State = platform::ServiceProcess::State;
    AgentWorld w;
    std::filesystem::create_directories(w.paths.lockFile.parent_path());
    const std::string ours = "CORVE_STANDIN_LOCK=" + w.paths.lockFile.string();
    const std::filesystem::path otherLock = w.buses.dir / "guard.lock";
    EXPECT_EQ(w.agent.process().state, State::none);

    // Look-alikes: another program under the watchdog's name and place in a bundle, and a copy of
    // the watchdog's own bytes elsewhere, each holding this folder's lock; and the very program
    // holding the lock of another folder.
    const auto decoys = w.buses.dir / "Decoy.app/Contents/MacOS";
    std::filesystem::create_directories(decoys);
    std::filesystem::copy_file(CORVE_GUARD_STANDIN_PATH, decoys / "CorveGuard");
    std::filesystem::copy_file(w.guard, decoys / "Copy");
    const std::pair<std::filesystem::path, std::filesystem::path> lookAlikes[] = {
        {decoys / "CorveGuard", w.paths.lockFile}, {decoys / "Copy", w.paths.lockFile}, {w.guard, otherLock}};
    for (const auto& [program, lock] : lookAlikes) {
        SCOPED_TRACE(program.string());
        const pid_t decoy = w.buses.start({program.string()}, {"CORVE_STANDIN_LOCK=" + lock.string()});
        ASSERT_TRUE(waitUntil([&] { return lockHolderOf(lock) == decoy; }));
        EXPECT_EQ(w.agent.process().state, State::none);
        EXPECT_FALSE(w.agent.continueProcess(decoy));
        // The record signal would end a look-alike: it is never sent to one.
        EXPECT_FALSE(w.agent.tellRecordChanged(decoy, -1));
        EXPECT_TRUE(w.agent.runningGuards().empty());
        EXPECT_EQ(::kill(decoy, 0), 0);
        platform::testing::endProcess(decoy);
    }

    // The watchdog itself holding this folder's lock: running; stopped; continued.
    const pid_t real = w.buses.start({w.guard.string()}, {ours});
    ASSERT_TRUE(waitUntil([&] { return w.agent.process() == platform::ServiceProcess{State::running, real}; }));
    ::kill(real, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return w.agent.process() == platform::ServiceProcess{State::stopped, real}; }));
    EXPECT_TRUE(w.agent.continueProcess(real));
    EXPECT_TRUE(waitUntil([&] { return w.agent.process().state == State::running; }));
    EXPECT_EQ(w.agent.runningGuards(), std::vector<pid_t>{real});
    platform::testing::endProcess(real);
    EXPECT_TRUE(waitUntil([&] { return w.agent.process().state == State::none; }));
}

// Two genuine watchdogs side by side, one for this state folder and one for another: only ours
// counts. Killed, it is started again; the other is neither taken for it nor touched.
TEST(WatchdogAgentProcess, AWatchdogOfAnotherFolderIsNotOurs) {
    using State = platform::ServiceProcess::State;
    AgentWorld w;
    // The real watchdog, beside a program in the application's place (it ends where there is none).
    const auto macos = w.buses.dir / "Real.app/Contents/MacOS";
    std::filesystem::create_directories(macos);
    std::filesystem::copy_file(CORVE_GUARD_PROGRAM_PATH, macos / "CorveGuard");
    std::filesystem::copy_file("/bin/sleep", macos / "Corve");
    w.paths.guard = macos / "CorveGuard";
    WatchdogAgent agent{w.runLoop, *w.buses.session, w.processes, w.logger, w.paths};
    pid_t other = 0;
    struct Ending {
        std::function<void()> fn;
        ~Ending() { fn(); }
    } ending{[&] {
        for (const pid_t pid : agent.spawned()) platform::testing::endProcess(pid);
        platform::testing::endProcess(other);
    }};

    std::vector<std::string> elsewhere;
    for (const auto& each : w.buses.env)
        if (!each.starts_with("XDG_DATA_HOME=")) elsewhere.push_back(each);
    elsewhere.push_back("XDG_DATA_HOME=" + (w.buses.dir / "other").string());
    other = platform::testing::spawnWith({w.paths.guard.string()}, elsewhere);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(w.buses.dir / "other/Corve/guard.lock"); }, 10));
    platform::testing::spin(0.3);
    EXPECT_EQ(agent.process().state, State::none);

    const pid_t ours = w.buses.start({w.paths.guard.string()});
    ASSERT_TRUE(waitUntil([&] { return agent.process() == platform::ServiceProcess{State::running, ours}; }, 10));
    EXPECT_EQ(agent.runningGuards(), std::vector<pid_t>{ours});

    ::kill(ours, SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return agent.process().state == State::none; }, 10));
    EXPECT_TRUE(agent.runningGuards().empty());
    // Without a user manager, registering starts a new watchdog for this folder.
    ASSERT_EQ(agent.registerService(), std::nullopt);
    ASSERT_EQ(agent.spawned().size(), 1u);
    const pid_t started = agent.spawned().front();
    ASSERT_TRUE(waitUntil([&] { return agent.process() == platform::ServiceProcess{State::running, started}; }, 10));
    EXPECT_EQ(agent.runningGuards(), std::vector<pid_t>{started});
    // Unregistering ends ours alone.
    bool done = false;
    agent.unregisterService([&](std::optional<std::string>) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(waitUntil([&] { return platform::testing::hasExited(started); }, 10));
    EXPECT_EQ(::kill(other, 0), 0);
}

TEST(WatchdogAgentFallback, NoWatchdogProgramIsNotFound) {
    AgentWorld w;
    std::filesystem::remove(w.guard);
    EXPECT_EQ(w.agent.status(), ServiceStatus::notFound);
    auto failure = w.agent.registerService();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("missing"), std::string::npos);
    EXPECT_TRUE(w.agent.spawned().empty());
    EXPECT_FALSE(std::filesystem::exists(w.paths.autostart));
}

// Only where the machine was booted with systemd can a real user manager run; and since the unit
// then goes where that manager looks (the user's own configuration), only when asked for.
TEST(WatchdogAgentRealSystemd, RegistersWithARealUserManager) {
    if (!std::filesystem::exists("/run/systemd/system"))
        GTEST_SKIP() << "this machine has not been booted with systemd (no /run/systemd/system), so systemd --user "
                        "cannot run here";
    if (!std::getenv("CORVE_REAL_SYSTEMD_TEST"))
        GTEST_SKIP() << "it installs a unit in the user's own systemd configuration for a moment; set "
                        "CORVE_REAL_SYSTEMD_TEST=1 to run it";
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) GTEST_SKIP() << "no user bus to reach the user manager";
    auto bus = QDBusConnection::connectToBus(QString::fromUtf8(address), "corve-real-user-bus");
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::ProcTable processes;
    platform::testing::RecordingLogger logger;
    char pattern[] = "/tmp/corve-unit-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    const auto guard = installStandin(dir);
    // The unit goes where the real manager looks; it is removed again below.
    auto paths = WatchdogAgent::defaultPaths();
    paths.guard = guard;
    paths.autostart = dir / "unused.desktop";
    WatchdogAgent agent(runLoop, bus, processes, logger, paths);
    if (agent.manager() != WatchdogAgent::Manager::systemd) GTEST_SKIP() << "no systemd user manager on the user bus";
    EXPECT_EQ(agent.registerService(), std::nullopt);
    EXPECT_EQ(agent.status(), ServiceStatus::enabled);
    EXPECT_TRUE(waitUntil([&] { return !agent.runningGuards().empty(); }, 10));
    bool done = false;
    agent.unregisterService([&](std::optional<std::string> failure) {
        EXPECT_EQ(failure, std::nullopt);
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(waitUntil([&] { return agent.runningGuards().empty(); }, 10));
    std::filesystem::remove_all(dir);
}

} // namespace
