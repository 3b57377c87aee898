#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
    EXPECT_FALSE(WatchdogAgent::unitText("/a\rb"));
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
    WatchdogAgent::Paths paths = WatchdogAgent::pathsFor(guard, buses.dir / "config", buses.dir / "state");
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
    EXPECT_EQ(text, *WatchdogAgent::unitText(w.guard));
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

TEST(WatchdogAgentProcess, KnownByTheFileItRunsNeverByItsName) {
    using State = platform::ServiceProcess::State;
    AgentWorld w;
    std::filesystem::create_directories(w.buses.dir / "state");
    auto announce = [&](pid_t pid) { std::ofstream(w.paths.pidFile, std::ios::trunc) << pid << "\n"; };
    EXPECT_EQ(w.agent.process().state, State::none);

    // Look-alikes: another program under the watchdog's name and place in a bundle, and a copy of
    // the watchdog's own bytes elsewhere; each announced in the pid file.
    const auto decoys = w.buses.dir / "Decoy.app/Contents/MacOS";
    std::filesystem::create_directories(decoys);
    std::filesystem::copy_file("/bin/sleep", decoys / "CorveGuard");
    std::filesystem::copy_file(w.guard, decoys / "Copy");
    const pid_t sleeper = w.buses.start({(decoys / "CorveGuard").string(), "600"});
    const pid_t copy = w.buses.start({(decoys / "Copy").string()});
    for (const pid_t decoy : {sleeper, copy}) {
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists("/proc/" + std::to_string(decoy) + "/exe"); }));
        announce(decoy);
        platform::testing::spin(0.2);
        EXPECT_EQ(w.agent.process().state, State::none) << decoy;
        EXPECT_FALSE(w.agent.continueProcess(decoy));
        // The record signal would end a look-alike: it is never sent to one.
        EXPECT_FALSE(w.agent.tellRecordChanged(decoy, -1));
        EXPECT_EQ(::kill(decoy, 0), 0);
    }
    EXPECT_TRUE(w.agent.runningGuards().empty());

    // The watchdog itself, announced: running; stopped; continued.
    const pid_t real = w.buses.start({w.guard.string()});
    announce(real);
    ASSERT_TRUE(waitUntil([&] { return w.agent.process() == platform::ServiceProcess{State::running, real}; }));
    ::kill(real, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return w.agent.process() == platform::ServiceProcess{State::stopped, real}; }));
    EXPECT_TRUE(w.agent.continueProcess(real));
    EXPECT_TRUE(waitUntil([&] { return w.agent.process().state == State::running; }));
    // Not announced (the file gone, or a FIFO in its place): still found by the file it runs.
    std::filesystem::remove(w.paths.pidFile);
    ASSERT_EQ(::mkfifo(w.paths.pidFile.c_str(), 0600), 0);
    EXPECT_EQ(w.agent.process(), (platform::ServiceProcess{State::running, real}));
    EXPECT_EQ(w.agent.runningGuards(), std::vector<pid_t>{real});
    for (const pid_t pid : {sleeper, copy, real}) platform::testing::endProcess(pid);
    EXPECT_TRUE(waitUntil([&] { return w.agent.process().state == State::none; }));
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
