// The app's quit path on a private X session: Xvfb and openbox, temporary XDG folders, a private
// session bus with a stand-in notification server that logs its calls. A quit signal during a
// hardcore block leaves the app running with one notice; once nothing holds, the same signal
// saves and ends it. Every process the test caused, the watchdog included, is ended by its pid.

#include "ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace corve::x11test;

namespace {

// Seconds from 1970 to 2001-01-01, the state files' epoch.
constexpr double kReferenceOffset = 978307200;

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class QuitSession {
public:
    QuitSession() {
        char pattern[] = "/tmp/corve-quit-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        for (const char* sub : {"data/Corve", "config/Corve", "home", "runtime"}) fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        log = dir / "log.txt";
    }
    ~QuitSession() {
        for (pid_t pid : processesOf(dir)) end(pid); // strays first: not our children
        for (pid_t pid : processesOf(dir)) ::kill(pid, SIGKILL);
        for (auto it = children.rbegin(); it != children.rend(); ++it) end(*it);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::vector<std::string> baseEnv() const {
        std::vector<std::string> e;
        for (const char* name : {"PATH", "LANG"})
            if (const char* value = std::getenv(name)) e.push_back(std::string(name) + "=" + value);
        e.push_back("HOME=" + (dir / "home").string());
        e.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        e.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        e.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        e.push_back("ASAN_OPTIONS=detect_leaks=0");
        e.push_back("CORVE_TEST_MARKER=" + dir.string());
        return e;
    }

    // Xvfb, a session bus with the logging notification server, and openbox.
    bool startDesktop() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        children.push_back(
            spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                  baseEnv(), log));
        ::close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
        ::close(fds[0]);
        if (n <= 0) return false;
        env = baseEnv();
        env.push_back("DISPLAY=:" + std::string(buffer, std::strcspn(buffer, "\n")));
        const fs::path busFile = dir / "bus";
        children.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                                  "--address=unix:path=" + (dir / "runtime/bus").string()},
                                 env, busFile));
        if (!waitFor([&] { return !readFile(busFile).empty(); }, 10)) return false;
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "runtime/bus").string());
        children.push_back(
            spawn({"/usr/bin/python3", "-m", "dbusmock", "--session", "-t", "notification_daemon"}, env, log));
        children.push_back(spawn({"openbox"}, env, log));
        // Up once it owns its name (asked without starting anything: the bus could start another
        // notification server for a call).
        return waitFor(
            [&] {
                const fs::path out = dir / "probe.txt";
                fs::remove(out);
                const pid_t probe =
                    spawn({"gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                           "-m", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"},
                          env, out);
                return exitStatus(probe, 10) == 0 && readFile(out).find("true") != std::string::npos;
            },
            20);
    }

    pid_t startApp() {
        const pid_t pid = spawn({CORVE_APP_PROGRAM}, env, dir / "app.txt");
        children.push_back(pid);
        return pid;
    }

    // The stand-in server's record of its Notify calls, as text.
    std::string notices() {
        const fs::path out = dir / "notices.txt";
        fs::remove(out);
        const pid_t call =
            spawn({"gdbus", "call", "--session", "-d", "org.freedesktop.Notifications", "-o",
                   "/org/freedesktop/Notifications", "-m", "org.freedesktop.DBus.Mock.GetMethodCalls", "Notify"},
                  env, out);
        exitStatus(call, 10);
        return readFile(out);
    }
    fs::path state() const { return dir / "data/Corve"; }

    fs::path dir;
    fs::path log;
    std::vector<std::string> env;
    std::vector<pid_t> children;
};

bool desktopTools() {
    if (!onPath("Xvfb") || !onPath("openbox") || !onPath("dbus-daemon") || !onPath("gdbus")) return false;
    const pid_t probe = spawn({"/usr/bin/python3", "-c", "import dbusmock"}, {}, "/dev/null");
    return probe > 0 && exitStatus(probe, 30) == 0;
}

} // namespace

TEST(QuitOnX11, ASignalDuringHardcoreKeepsTheAppWithOneNoticeAndOnceNothingHoldsItSavesAndExits) {
    if (!desktopTools())
        GTEST_SKIP() << "Xvfb, openbox, dbus-daemon, gdbus or python3-dbusmock is missing (scripts/bootstrap)";
    QuitSession session;
    ASSERT_TRUE(session.startDesktop()) << readFile(session.log);

    // Onboarded, with a hardcore session from now until a minute from now.
    const double now = static_cast<double>(std::time(nullptr)) - kReferenceOffset;
    const double ends = now + 60;
    std::ofstream(session.dir / "config/Corve/defaults.json")
        << "{\"corve.onboarded\": true, \"corve.loginItem.off\": true}";
    std::ofstream(session.state() / "state.json")
        << "{\"rules\":[{\"id\":\"5A0E7C1B-2D3F-4A5B-8C6D-7E8F9A0B1C2D\",\"name\":\"Deep work\",\"kind\":\"session\","
           "\"difficulty\":\"hardcore\",\"isEnabled\":true,\"targets\":{\"bundleIDs\":[\"com.example.game\"]},"
           "\"allowOnly\":false,\"blockAdult\":false,\"endsAt\":"
        << std::to_string(ends) << ",\"startedAt\":" << std::to_string(now)
        << ",\"dailyMinutes\":30,\"opensPerDay\":3,\"minutesPerOpen\":5}],\"states\":[],"
           "\"settings\":{\"breakMinutes\":5,\"uninstallProtection\":false,\"messageStyles\":[\"plain\"],"
           "\"lastTargets\":{}}}";

    const auto launchAt = std::chrono::steady_clock::now();
    const pid_t app = session.startApp();
    // Enforcement runs once the watchdog's file is written.
    ASSERT_TRUE(waitFor([&] { return fs::exists(session.state() / "guard.json"); }, 40))
        << readFile(session.dir / "app.txt");
    std::printf("enforcing after %.2f s\n", since(launchAt));
    const double left = ends - (static_cast<double>(std::time(nullptr)) - kReferenceOffset);
    ASSERT_GT(left, 15) << "the app took too long to start for this test's session";

    ::kill(app, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return occurrences(session.notices(), "stays on during Hardcore") > 0; }, 10))
        << session.notices() << readFile(session.dir / "app.txt");
    std::printf("notice after %.2f s\n", since(signalled));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(::waitpid(app, nullptr, WNOHANG), 0) << "the app ended during a hardcore block";
    EXPECT_EQ(occurrences(session.notices(), "stays on during Hardcore"), 1) << session.notices();

    // The session ends; the same signal now quits.
    const double wait = ends - (static_cast<double>(std::time(nullptr)) - kReferenceOffset) + 3;
    std::this_thread::sleep_for(std::chrono::duration<double>(wait > 0 ? wait : 0));
    ::kill(app, SIGTERM);
    const auto quitAt = std::chrono::steady_clock::now();
    EXPECT_EQ(exitStatus(app, 30), 0) << readFile(session.dir / "app.txt");
    std::printf("exit after %.2f s\n", since(quitAt));
    EXPECT_TRUE(fs::exists(session.state() / "usage.json"));
    EXPECT_TRUE(readFile(session.state() / "crashes.log").empty());
    EXPECT_EQ(occurrences(session.notices(), "stays on during Hardcore"), 1);
}
