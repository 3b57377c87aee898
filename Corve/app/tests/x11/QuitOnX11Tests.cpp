// The app's quit path on a private X session: Xvfb and openbox, temporary XDG folders, a private
// session bus with a stand-in notification server that logs its calls. A quit signal during a
// hardcore block leaves the app running with one notice; once nothing holds, the same signal
// saves and ends it. Every process the test caused, the watchdog included, is ended by its pid.

#include "AppOnX11.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace corve::x11test;

namespace {

// Seconds from 1970 to 2001-01-01, the state files' epoch.
constexpr double kReferenceOffset = 978307200;

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The session with a stand-in notification server on its bus that logs its calls.
class QuitSession : public AppSession {
public:
    QuitSession() : AppSession("quit", {"data/Corve", "config/Corve"}) {}

    // Xvfb, a session bus with the logging notification server, and openbox.
    bool start() {
        if (!startServer() || !startBus()) return false;
        children.push_back(
            spawn({"/usr/bin/python3", "-m", "dbusmock", "--session", "-t", "notification_daemon"}, env, log));
        startWindowManager();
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
    ASSERT_TRUE(session.start()) << readFile(session.log);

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
    // The notice passes through the sanitized app, the session bus and the mock's log, each read by
    // a new gdbus: on a loaded machine that chain alone has taken over ten seconds.
    EXPECT_TRUE(waitFor([&] { return occurrences(session.notices(), "stays on during Hardcore") > 0; }, 30))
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
