// The app program natively on Wayland (Qt's default platform there), on a private headless sway with
// a private session bus and temporary XDG folders: a fresh home opens the onboarding, a set-up home
// the main window, each found in sway's tree, and each takes keys (Ctrl+Q quits while nothing
// holds). Every process the test caused, the watchdog the app started included, is ended by its pid.

#include "Corve/app/tests/x11/ChildProcesses.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using corve::x11test::exitStatus;
using corve::x11test::readFile;
using corve::x11test::since;
using corve::x11test::waitFor;

namespace {

namespace fs = std::filesystem;

// One of the app's windows as sway shows it.
struct SwayWindow {
    std::string title;
    bool floating = false;
    bool focused = false;
    int width = 0, height = 0; // the window's own size, without sway's border
};

void collect(const nlohmann::json& node, int pid, bool floating, std::vector<SwayWindow>& out) {
    if (node.value("pid", 0) == pid && node.value("visible", false)) {
        const auto& geometry = node.value("window_rect", nlohmann::json::object());
        out.push_back(SwayWindow{node.value("name", ""), floating, node.value("focused", false),
                                 geometry.value("width", 0), geometry.value("height", 0)});
    }
    for (const auto& child : node.value("nodes", nlohmann::json::array())) collect(child, pid, floating, out);
    for (const auto& child : node.value("floating_nodes", nlohmann::json::array())) collect(child, pid, true, out);
}

class AppOnSway {
public:
    platform::testing::SwaySession sway;

    AppOnSway() {
        if (sway.unavailable) return;
        // The app's home, which the watchdog it starts shares (sway's own home is elsewhere).
        marker_ = (sway.dir / "home").string();
        // Qt picks its platform itself: Wayland, as the session says.
        for (const auto& entry : sway.clientEnvironment())
            if (!entry.starts_with("QT_QPA_PLATFORM=")) env_.push_back(entry);
        const fs::path busFile = sway.dir / "bus.txt";
        const std::string address = "unix:path=" + (sway.dir / "runtime/bus").string();
        children_.push_back(corve::x11test::spawn(
            {"dbus-daemon", "--session", "--nofork", "--print-address=1", "--address=" + address}, env_, busFile));
        if (!waitFor([&] { return !readFile(busFile).empty(); }, 10)) unavailable = "no private session bus in 10 s";
        env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        // The headless seat has no keyboard: a virtual one stays for the test, so that the app's
        // toolkit holds a keyboard before the keys come.
        children_.push_back(
            corve::x11test::spawn({"wtype", "-s", "600000", "-k", "Shift_L"}, env_, sway.dir / "wtype.txt"));
    }
    ~AppOnSway() {
        if (marker_.empty()) return;
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) corve::x11test::end(*it);
        // The watchdog the app started is no child of ours: ended by its pid, SIGTERM, then SIGKILL.
        for (pid_t pid : corve::x11test::processesOf(marker_)) ::kill(pid, SIGTERM);
        waitFor([&] { return corve::x11test::processesOf(marker_).empty(); }, 5);
        for (pid_t pid : corve::x11test::processesOf(marker_)) ::kill(pid, SIGKILL);
    }
    AppOnSway(const AppOnSway&) = delete;
    AppOnSway& operator=(const AppOnSway&) = delete;

    pid_t startApp() {
        const pid_t pid = corve::x11test::spawn({CORVE_APP_PROGRAM}, env_, sway.dir / "app.txt");
        children_.insert(children_.begin() + 2, pid); // ended before the keyboard and the bus
        return pid;
    }
    std::string appOutput() const { return readFile(sway.dir / "app.txt"); }

    // The visible windows of `pid` in sway's tree.
    std::vector<SwayWindow> windowsOf(pid_t pid) const {
        std::vector<SwayWindow> out;
        collect(nlohmann::json::parse(sway.tree(), nullptr, false), pid, false, out);
        return out;
    }
    std::optional<SwayWindow> window(pid_t pid, const std::string& title) const {
        for (const auto& w : windowsOf(pid))
            if (w.title == title) return w;
        return std::nullopt;
    }

    // Keys through the virtual-keyboard protocol, to the focused window.
    bool pressControl(char key) {
        const pid_t pid = corve::x11test::spawn({"wtype", "-M", "ctrl", std::string(1, key), "-m", "ctrl"}, env_,
                                                sway.dir / "wtype.txt");
        return exitStatus(pid, 10) == 0;
    }

    std::optional<std::string> unavailable;
    fs::path defaults() const { return sway.dir / "config/Corve/defaults.json"; }

private:
    std::string marker_;
    std::vector<std::string> env_;
    std::vector<pid_t> children_;
};

bool swayTools() { return platform::testing::onPath("wtype") && platform::testing::onPath("dbus-daemon"); }

TEST(AppOnSway, AFreshHomeShowsTheOnboardingAndASetUpHomeTheMainWindowBothTakingKeys) {
    AppOnSway session;
    CORVE_REQUIRE_SWAY(session.sway);
    if (!swayTools()) GTEST_SKIP() << "wtype and dbus-daemon are needed (scripts/bootstrap)";
    ASSERT_FALSE(session.unavailable) << *session.unavailable;

    // A first run: the onboarding, in a window of its own fixed size, which sway floats.
    auto startedAt = std::chrono::steady_clock::now();
    pid_t app = session.startApp();
    std::optional<SwayWindow> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = session.window(app, "Stillwend")).has_value(); }, 30))
        << session.appOutput();
    std::printf("onboarding window in sway's tree %.2f s after start\n", since(startedAt));
    EXPECT_TRUE(waitFor(
        [&] {
            shown = session.window(app, "Stillwend");
            return shown && shown->floating && shown->width == 980 && shown->height == 680;
        },
        15))
        << (shown ? std::to_string(shown->width) + "x" + std::to_string(shown->height) +
                        (shown->floating ? " floating" : " tiled")
                  : "gone");
    ASSERT_TRUE(waitFor([&] { return session.window(app, "Stillwend").value_or(SwayWindow{}).focused; }, 15));
    // Nothing holds: Ctrl+Q quits at once.
    ASSERT_TRUE(session.pressControl('q'));
    EXPECT_EQ(exitStatus(app, 30), 0) << session.appOutput();

    // Set up: straight to the main window, tiled by sway over the output.
    fs::create_directories(session.defaults().parent_path());
    std::ofstream(session.defaults()) << "{\"corve.onboarded\": true, \"corve.notifications.asked\": true}";
    startedAt = std::chrono::steady_clock::now();
    app = session.startApp();
    ASSERT_TRUE(waitFor([&] { return (shown = session.window(app, "Stillwend")).has_value(); }, 30))
        << session.appOutput();
    std::printf("main window in sway's tree %.2f s after start\n", since(startedAt));
    EXPECT_TRUE(waitFor(
        [&] {
            shown = session.window(app, "Stillwend");
            return shown && !shown->floating && shown->width > 980;
        },
        15))
        << "not the main window";
    ASSERT_TRUE(waitFor([&] { return session.window(app, "Stillwend").value_or(SwayWindow{}).focused; }, 15));
    ASSERT_TRUE(session.pressControl('q'));
    EXPECT_EQ(exitStatus(app, 30), 0) << session.appOutput();
    const std::string output = session.appOutput();
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
}

} // namespace
