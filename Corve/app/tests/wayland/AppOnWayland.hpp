#pragma once
// The app program natively on a test's Wayland desktop (sway, KWin, GNOME Shell), as a user starts
// it: Qt picks its platform itself (Wayland, as the session says), with a home of its own inside the
// desktop's temporary folder and the desktop's session bus (a private one when the desktop has
// none). Each test says how its desktop lists the app's windows and takes keys; the waits turn Qt's
// event loop, for the desktop backends a test opens. Every process the app caused, the watchdog it
// started included, is ended by its pid: the watchdog is no child of ours and is found by the home
// named in its environment.

#include "Corve/app/tests/x11/ChildProcesses.hpp"
#include "platform/linux/tests/QtWait.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corve::waylandtest {

namespace fs = std::filesystem;
using corve::x11test::exitStatus;
using corve::x11test::readFile;
using corve::x11test::since;
using platform::testing::waitUntil;

// One of the app's windows as the desktop shows it.
struct AppWindow {
    std::optional<std::string> title; // none where the desktop does not tell it
    int width = 0, height = 0; // the window's own size
    bool focused = false;
    bool floating = false; // where the desktop tiles
    bool fullscreen = false;
};

class AppOnWayland {
public:
    // `folder`: the desktop's temporary folder; `session`: what a client of the desktop has.
    AppOnWayland(const fs::path& folder, const std::vector<std::string>& session) : home(folder / "app-home") {
        fs::create_directories(home);
        bool bus = false;
        for (const auto& entry : session) {
            if (entry.starts_with("QT_QPA_PLATFORM=") || entry.starts_with("HOME=") ||
                entry.starts_with("XDG_CONFIG_HOME=") || entry.starts_with("XDG_DATA_HOME=") ||
                entry.starts_with("XDG_CACHE_HOME="))
                continue;
            bus = bus || entry.starts_with("DBUS_SESSION_BUS_ADDRESS=");
            env_.push_back(entry);
        }
        env_.push_back("HOME=" + home.string());
        env_.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        env_.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
        env_.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
        if (bus) return;
        const fs::path busFile = folder / "app-bus.txt";
        const std::string address = "unix:path=" + (folder / "app-bus").string();
        children_.push_back(corve::x11test::spawn(
            {"dbus-daemon", "--session", "--nofork", "--print-address=1", "--address=" + address}, env_, busFile));
        if (!corve::x11test::waitFor([&] { return !readFile(busFile).empty(); }, 10))
            unavailable = "no private session bus in 10 s";
        env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    }
    ~AppOnWayland() {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) corve::x11test::end(*it);
        for (pid_t pid : corve::x11test::processesOf(home)) ::kill(pid, SIGTERM);
        corve::x11test::waitFor([&] { return corve::x11test::processesOf(home).empty(); }, 5);
        for (pid_t pid : corve::x11test::processesOf(home)) ::kill(pid, SIGKILL);
    }
    AppOnWayland(const AppOnWayland&) = delete;
    AppOnWayland& operator=(const AppOnWayland&) = delete;

    // The app program, started now; its output goes to `output()`.
    pid_t start() {
        const pid_t pid = corve::x11test::spawn({CORVE_APP_PROGRAM}, env_, home / "app.txt");
        children_.push_back(pid);
        startedAt = std::chrono::steady_clock::now();
        return pid;
    }
    std::string output() const { return readFile(home / "app.txt"); }

    // A home that has been through the onboarding.
    void setUp() const {
        const fs::path defaults = home / ".config/Corve/defaults.json";
        fs::create_directories(defaults.parent_path());
        std::ofstream(defaults) << "{\"corve.onboarded\": true, \"corve.notifications.asked\": true}";
    }

    // A set-up home with a block of `name` over the apps of these app ids, from `startsIn` to `endsIn`
    // seconds from now (negative: in the past). Rewritten while the app runs, it is taken up as the
    // user's own change.
    void holdBlock(const std::vector<std::string>& appIDs, double startsIn, double endsIn) const {
        constexpr double kReferenceOffset = 978307200; // 1970 to 2001, the state file's epoch
        const double now = static_cast<double>(std::time(nullptr)) - kReferenceOffset;
        std::string targets;
        for (const auto& id : appIDs) targets += (targets.empty() ? "\"" : ",\"") + id + "\"";
        const fs::path state = home / ".local/share/Corve/state.json";
        fs::create_directories(state.parent_path());
        std::ofstream(state.string() + ".part")
            << "{\"rules\":[{\"id\":\"5A0E7C1B-2D3F-4A5B-8C6D-7E8F9A0B1C2D\",\"name\":\"Deep work\","
               "\"kind\":\"session\",\"difficulty\":\"harder\",\"isEnabled\":true,\"targets\":{\"bundleIDs\":["
            << targets << "]},\"allowOnly\":false,\"blockAdult\":false,\"endsAt\":" << std::to_string(now + endsIn)
            << ",\"startedAt\":" << std::to_string(now + startsIn)
            << ",\"dailyMinutes\":30,\"opensPerDay\":3,\"minutesPerOpen\":5}],\"states\":[],"
               "\"settings\":{\"breakMinutes\":5,\"uninstallProtection\":false,\"messageStyles\":[\"plain\"],"
               "\"lastTargets\":{}}}";
        fs::rename(state.string() + ".part", state);
    }

    // The environment another client of the desktop has (a program the app is to block).
    const std::vector<std::string>& environment() const { return env_; }

    // The window `wanted` picks from `windows`, once one shows within `seconds`.
    static std::optional<AppWindow> waitForWindow(const std::function<std::vector<AppWindow>()>& windows,
                                                  const std::function<bool(const AppWindow&)>& wanted,
                                                  double seconds) {
        std::optional<AppWindow> found;
        waitUntil(
            [&] {
                for (const auto& w : windows())
                    if (wanted(w)) found = w;
                return found.has_value();
            },
            seconds);
        return found;
    }

    // How a window looked, for a failed wait's message.
    static std::string describe(const std::vector<AppWindow>& windows) {
        std::string out;
        for (const auto& w : windows)
            out += "['" + w.title.value_or("?") + "' " + std::to_string(w.width) + "x" + std::to_string(w.height) +
                   (w.floating ? " floating" : "") + (w.focused ? " focused" : "") + "] ";
        return out.empty() ? "no window" : out;
    }

    // Whether the app ended by itself with status 0 within `seconds`, and said nothing of a fault.
    bool endedCleanly(pid_t pid, double seconds) const {
        return exitStatus(pid, seconds) == 0 && output().find("Sanitizer") == std::string::npos;
    }

    fs::path home;
    std::optional<std::string> unavailable;
    std::chrono::steady_clock::time_point startedAt;

private:
    std::vector<std::string> env_;
    std::vector<pid_t> children_;
};

// A fresh home: the onboarding, in a window of its own fixed size; a set-up home: the main window.
constexpr int kOnboardingWidth = 980, kOnboardingHeight = 680;
inline bool isOnboarding(const AppWindow& w) {
    return w.title.value_or("Stillwend") == "Stillwend" && w.width == kOnboardingWidth &&
           w.height == kOnboardingHeight;
}
inline bool isMainWindow(const AppWindow& w) {
    return w.title.value_or("Stillwend") == "Stillwend" && w.width > kOnboardingWidth;
}
// The block screen, full screen on the tests' 1280x800 output. The main window may fill the output
// too: the screen is told by its title.
inline bool isBlockScreenShown(const AppWindow& w) {
    return w.title.value_or("").starts_with("Stillwend: ") && w.width == 1280 && w.height == 800;
}

// What a test's desktop tells of the app's windows and how it takes keys.
struct Desktop {
    std::string name;
    std::function<std::vector<AppWindow>(pid_t)> windowsOf; // the visible windows of a process
    std::function<bool(char)> pressControl;                 // Control and a letter, to the focused window
    // Where the desktop gives a new window no focus by itself: the app brought forward, as a click does.
    std::function<void(pid_t)> bringForward;
    bool tiles = false; // a tiling desktop floats the onboarding's fixed size and tiles the main window
};

// A user's first run: the onboarding shows and takes keys (Ctrl+Q quits while nothing holds); then a
// set-up home goes straight to the main window, which takes keys too.
inline void onboardingThenMainWindow(AppOnWayland& app, const Desktop& desktop) {
    for (const bool setUp : {false, true}) {
        if (setUp) app.setUp();
        const pid_t pid = app.start();
        const char* what = setUp ? "main window" : "onboarding";
        const auto wanted = [&](const AppWindow& w) {
            return (setUp ? isMainWindow(w) : isOnboarding(w)) && (!desktop.tiles || w.floating != setUp);
        };
        const auto shown = AppOnWayland::waitForWindow([&] { return desktop.windowsOf(pid); }, wanted, 30);
        ASSERT_TRUE(shown) << what << " on " << desktop.name << ": "
                           << AppOnWayland::describe(desktop.windowsOf(pid)) << "\n"
                           << app.output();
        std::printf("%s on %s %.0f ms after start\n", what, desktop.name.c_str(), since(app.startedAt) * 1000);
        if (desktop.bringForward) desktop.bringForward(pid);
        ASSERT_TRUE(AppOnWayland::waitForWindow(
            [&] { return desktop.windowsOf(pid); }, [&](const AppWindow& w) { return wanted(w) && w.focused; }, 15))
            << what << " never had the focus: " << AppOnWayland::describe(desktop.windowsOf(pid));
        ASSERT_TRUE(desktop.pressControl('q'));
        EXPECT_TRUE(app.endedCleanly(pid, 30)) << app.output();
    }
}

} // namespace corve::waylandtest
