// The app program natively on Wayland (Qt's default platform there), on a private headless sway,
// each window found in sway's tree and keys given through the virtual-keyboard protocol: a fresh
// home opens the onboarding, a set-up home the main window; a block holding covers a native Wayland
// app (foot) brought forward, Escape leaves it hidden, and the block's end brings it back as it was,
// also when the app was killed and started again in between; Ctrl+Q meanwhile opens the waiting room.

#include "Corve/app/tests/wayland/AppOnWayland.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using corve::waylandtest::AppOnWayland;
using corve::waylandtest::AppWindow;
using corve::x11test::exitStatus;
using corve::x11test::since;
using platform::testing::waitUntil;

// A window in sway's tree, shown or not.
struct SwayWindow {
    AppWindow window;
    bool visible = false;
    int x = 0, y = 0;
    std::string workspace;
    std::vector<std::string> marks;
};

void collect(const nlohmann::json& node, int pid, bool floating, const std::string& workspace,
             std::vector<SwayWindow>& out) {
    if (!node.is_object()) return; // no answer from sway this time
    const std::string here = node.value("type", "") == "workspace" ? node.value("name", "") : workspace;
    if (node.value("pid", 0) == pid) {
        const auto& rect = node.value("rect", nlohmann::json::object());
        const auto& geometry = node.value("window_rect", nlohmann::json::object());
        SwayWindow w{AppWindow{node.value("name", ""), geometry.value("width", 0), geometry.value("height", 0),
                               node.value("focused", false), floating, node.value("fullscreen_mode", 0) != 0},
                     node.value("visible", false), rect.value("x", 0), rect.value("y", 0), here, {}};
        for (const auto& mark : node.value("marks", nlohmann::json::array()))
            if (mark.is_string()) w.marks.push_back(mark.get<std::string>());
        out.push_back(w);
    }
    for (const auto& child : node.value("nodes", nlohmann::json::array())) collect(child, pid, floating, here, out);
    for (const auto& child : node.value("floating_nodes", nlohmann::json::array()))
        collect(child, pid, true, here, out);
}

// sway, with a keyboard through the virtual-keyboard protocol.
struct SwayDesktop {
    platform::testing::SwaySession sway;
    corve::waylandtest::Desktop desktop;

    SwayDesktop() {
        if (sway.unavailable) return;
        // The headless seat has no keyboard: a virtual one stays for the test, so that the app's
        // toolkit holds a keyboard before the keys come.
        sway.start({"wtype", "-s", "600000", "-k", "Shift_L"});
        desktop.name = "sway";
        desktop.tiles = true;
        desktop.windowsOf = [this](pid_t pid) {
            std::vector<AppWindow> out;
            for (const auto& w : all(pid))
                if (w.visible) out.push_back(w.window);
            return out;
        };
        desktop.pressControl = [this](char key) { return wtype({"-M", "ctrl", std::string(1, key), "-m", "ctrl"}); };
    }

    std::vector<SwayWindow> all(pid_t pid) const {
        std::vector<SwayWindow> out;
        collect(nlohmann::json::parse(sway.tree(), nullptr, false), pid, false, "", out);
        return out;
    }
    std::optional<SwayWindow> only(pid_t pid) const {
        const auto windows = all(pid);
        return windows.size() == 1 ? std::optional(windows.front()) : std::nullopt;
    }
    bool wtype(std::vector<std::string> args) {
        args.insert(args.begin(), "wtype");
        return exitStatus(sway.start(args), 10) == 0;
    }
};

bool swayTools() { return platform::testing::onPath("wtype") && platform::testing::onPath("dbus-daemon"); }

TEST(AppOnSway, AFreshHomeShowsTheOnboardingAndASetUpHomeTheMainWindowBothTakingKeys) {
    SwayDesktop sway;
    CORVE_REQUIRE_SWAY(sway.sway);
    if (!swayTools()) GTEST_SKIP() << "wtype and dbus-daemon are needed (scripts/bootstrap)";
    AppOnWayland app(sway.sway.dir, sway.sway.clientEnvironment());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;
    corve::waylandtest::onboardingThenMainWindow(app, sway.desktop);
}

// The app to block, tiled on the first workspace and old enough not to count as just launched; 0
// when it never showed.
pid_t startBlockedFoot(SwayDesktop& sway) {
    const pid_t foot = sway.sway.start({"foot", "--app-id=corve-blocked", "--title=Blocked foot", "sleep", "600"});
    if (!waitUntil([&] { return sway.only(foot) && sway.only(foot)->visible; }, 30)) return 0;
    platform::testing::spin(3.0);
    return foot;
}

TEST(AppOnSway, ABlockCoversANativeAppBroughtForwardAndItsEndBringsTheAppBackAsItWasAfterARestart) {
    SwayDesktop sway;
    CORVE_REQUIRE_SWAY(sway.sway);
    if (!swayTools() || !platform::testing::onPath("foot")) GTEST_SKIP() << "wtype, foot and dbus-daemon are needed";
    AppOnWayland app(sway.sway.dir, sway.sway.clientEnvironment());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;

    const pid_t foot = startBlockedFoot(sway);
    ASSERT_GT(foot, 0);
    const SwayWindow before = *sway.only(foot);
    ASSERT_FALSE(before.window.floating);

    // A block holding over it, to end a while after the app is up.
    app.setUp();
    constexpr double kBlockSeconds = 60;
    app.holdBlock({"corve-blocked"}, -60, kBlockSeconds);
    const pid_t pid = app.start();
    const auto blockEnds = app.startedAt + std::chrono::seconds(int(kBlockSeconds));
    // The sweep puts foot away, marked with where it was.
    ASSERT_TRUE(waitUntil([&] { return sway.only(foot) && !sway.only(foot)->visible; }, 30)) << app.output();
    ASSERT_EQ(sway.only(foot)->marks.size(), 1u);
    std::printf("foot hidden %.0f ms after start\n", since(app.startedAt) * 1000);

    // The user brings foot forward: the block screen covers it, full screen on its output, with the focus.
    const auto broughtAt = std::chrono::steady_clock::now();
    ASSERT_NE(sway.sway.command("[app_id=corve-blocked] focus").find("true"), std::string::npos);
    const auto isBlockScreen = [](const AppWindow& w) {
        return w.fullscreen && w.width == 1280 && w.height == 800 && w.focused;
    };
    const auto screen = AppOnWayland::waitForWindow([&] { return sway.desktop.windowsOf(pid); }, isBlockScreen, 15);
    ASSERT_TRUE(screen) << AppOnWayland::describe(sway.desktop.windowsOf(pid)) << "\n" << app.output();
    std::printf("block screen up %.0f ms after foot came forward\n", since(broughtAt) * 1000);

    // Escape leaves the screen; foot is away again.
    ASSERT_TRUE(sway.wtype({"-k", "Escape"}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = sway.desktop.windowsOf(pid);
            return std::none_of(windows.begin(), windows.end(), isBlockScreen) && sway.only(foot) &&
                   !sway.only(foot)->visible;
        },
        15))
        << AppOnWayland::describe(sway.desktop.windowsOf(pid));

    // Ctrl+Q in the main window (as a click there focuses it) while the block holds opens the quit
    // flow's waiting room, a window of its own in front, floating at its own size as a dialog.
    const auto isMain = [](const AppWindow& w) { return w.title == "Stillwend"; };
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = sway.desktop.windowsOf(pid);
            return windows.size() == 1 && isMain(windows.front());
        },
        15))
        << AppOnWayland::describe(sway.desktop.windowsOf(pid));
    sway.sway.command("[pid=" + std::to_string(pid) + " title=\"^Stillwend$\"] focus");
    ASSERT_TRUE(AppOnWayland::waitForWindow(
        [&] { return sway.desktop.windowsOf(pid); }, [&](const AppWindow& w) { return isMain(w) && w.focused; }, 10));
    ASSERT_TRUE(sway.desktop.pressControl('q'));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = sway.desktop.windowsOf(pid);
            return std::count_if(windows.begin(), windows.end(), isMain) == 2 &&
                   std::any_of(windows.begin(), windows.end(),
                               [&](const AppWindow& w) { return isMain(w) && w.focused && w.floating && w.width > 0; });
        },
        15))
        << AppOnWayland::describe(sway.desktop.windowsOf(pid));
    std::printf("waiting room: %s\n", AppOnWayland::describe(sway.desktop.windowsOf(pid)).c_str());

    // The app is killed and started again (by the user, or its watchdog first): the new run finds
    // foot by its mark.
    ::kill(pid, SIGKILL);
    ASSERT_EQ(exitStatus(pid, 10), 128 + SIGKILL);
    app.start();

    // The block ends: foot comes back as it was, tiled on its workspace, without our mark; beside the
    // main window, which came to that workspace meanwhile.
    const double left = std::chrono::duration<double>(blockEnds - std::chrono::steady_clock::now()).count();
    ASSERT_TRUE(waitUntil([&] { return sway.only(foot) && sway.only(foot)->visible; }, std::max(left, 0.0) + 30))
        << app.output();
    const SwayWindow after = *sway.only(foot);
    EXPECT_EQ(after.workspace, before.workspace);
    EXPECT_FALSE(after.window.floating);
    EXPECT_EQ(after.window.height, before.window.height);
    EXPECT_TRUE(after.marks.empty());
    EXPECT_EQ(app.output().find("Sanitizer"), std::string::npos) << app.output();
}

// The app killed while a block holds: its watchdog opens it again, the blocked app stays in the
// scratchpad meanwhile, and brought forward it is covered by the new run's block screen.
TEST(AppOnSway, KilledWhileABlockHoldsTheAppComesBackAndTheBlockedAppStaysHidden) {
    SwayDesktop sway;
    CORVE_REQUIRE_SWAY(sway.sway);
    if (!swayTools() || !platform::testing::onPath("foot")) GTEST_SKIP() << "wtype, foot and dbus-daemon are needed";
    AppOnWayland app(sway.sway.dir, sway.sway.clientEnvironment());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;
    const pid_t foot = startBlockedFoot(sway);
    ASSERT_GT(foot, 0);
    app.setUp();
    app.holdBlock({"corve-blocked"}, -60, 600);
    pid_t pid = app.start();
    ASSERT_TRUE(waitUntil([&] { return sway.only(foot) && !sway.only(foot)->visible; }, 30)) << app.output();

    // The app's processes, the ones its watchdog opened among them.
    const auto apps = [&] {
        std::vector<pid_t> found;
        for (const pid_t p : corve::x11test::processesOf(app.home)) {
            std::error_code ec;
            const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(p) + "/exe", ec);
            if (!ec && exe == std::filesystem::path(CORVE_APP_PROGRAM)) found.push_back(p);
        }
        return found;
    };
    const auto isBlockScreen = [](const AppWindow& w) {
        return w.fullscreen && w.width == 1280 && w.height == 800 && w.focused;
    };
    for (int round = 1; round <= 2; ++round) {
        // Seen by its watchdog first: one only just started may not watch it yet.
        platform::testing::spin(5.0);
        const auto killed = std::chrono::steady_clock::now();
        ::kill(pid, SIGKILL);
        pid_t next = -1;
        bool shown = false;
        ASSERT_TRUE(waitUntil(
            [&] {
                shown = shown || (sway.only(foot) && sway.only(foot)->visible);
                for (const pid_t p : apps())
                    if (p != pid) next = p;
                return next > 0;
            },
            60))
            << "round " << round << ": no new app\n"
            << app.output();
        std::printf("round %d: a new app %.2f s after the kill\n", round, since(killed));
        EXPECT_FALSE(shown) << "round " << round << ": foot came out of the scratchpad while the app was down";
        pid = next;
        const auto broughtAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil(
            [&] {
                sway.sway.command("[app_id=corve-blocked] focus");
                return AppOnWayland::waitForWindow([&] { return sway.desktop.windowsOf(pid); }, isBlockScreen, 1)
                    .has_value();
            },
            30))
            << "round " << round << ": " << AppOnWayland::describe(sway.desktop.windowsOf(pid)) << "\n"
            << app.output();
        std::printf("round %d: block screen up %.2f s after foot was brought forward\n", round, since(broughtAt));
        ASSERT_TRUE(sway.wtype({"-k", "Escape"}));
        ASSERT_TRUE(waitUntil([&] { return sway.only(foot) && !sway.only(foot)->visible; }, 15));
    }
    EXPECT_EQ(app.output().find("Sanitizer"), std::string::npos) << app.output();
}

} // namespace
