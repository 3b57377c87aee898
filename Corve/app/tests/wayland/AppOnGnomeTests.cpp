// The app program natively on Wayland on a private headless GNOME Shell: a fresh home opens the
// onboarding, a set-up home the main window, each seen through our Shell extension and each taking
// keys through Mutter's remote-desktop keyboard; a block holding covers foot brought forward full
// screen, Escape leaves it hidden, and the block's end brings it back. The Shell reads its extensions
// only when it starts, so the one it runs here was installed before, as by the app's run before the
// user's last login; it answers this test too. The Shell gives a new window no focus by itself here:
// the test brings the app forward, as a click would.

#include "Corve/app/tests/wayland/AppOnWayland.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"
#include "platform/linux/tests/gnome/HeadlessShell.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using corve::waylandtest::AppOnWayland;
using corve::waylandtest::AppWindow;
using corve::x11test::since;
using platform::testing::HeadlessShell;
using platform::testing::PrivateBuses;
using platform::testing::waitUntil;

struct GnomeDesktop {
    PrivateBuses buses;
    HeadlessShell shell{buses};
    std::string why; // why the Shell cannot run here
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::RecordingLogger logger;
    platform::linux_backend::DesktopEntryIndex entries{platform::linux_backend::DesktopEntryOptions{}};
    std::optional<platform::linux_backend::GnomeShellDesktop> backend;
    std::optional<platform::testing::RemoteKeyboard> keyboard;
    corve::waylandtest::Desktop desktop;

    // `answersTheApp`: the extension the Shell runs answers the app too (else only this test).
    explicit GnomeDesktop(bool answersTheApp = false) {
        std::vector<std::filesystem::path> programs{HeadlessShell::thisProgram()};
        if (answersTheApp) programs.emplace_back(CORVE_APP_PROGRAM);
        if (!shell.installExtension(programs)) {
            why = "the extension cannot be installed";
            return;
        }
        if (why = shell.start(); !why.empty()) return;
        backend.emplace(*buses.session, runLoop, clocks, logger, entries, platform::WorkspaceSetup::none);
        // The user's keyboard, there before any window of the app.
        keyboard.emplace(*buses.session);
        desktop.name = "GNOME Shell";
        desktop.windowsOf = [this](pid_t pid) {
            // The window with the focus, as the Shell names it.
            const auto focused = HeadlessShell::frontmostAsTheShellSees(*buses.session);
            std::vector<AppWindow> out;
            for (const auto& w : backend->shellWindows())
                if (w.pid == pid && w.onScreen)
                    out.push_back(AppWindow{w.title, int(w.frame.width), int(w.frame.height),
                                            focused == std::to_string(w.pid) + " '" + w.title + "'", false});
            return out;
        };
        desktop.bringForward = [this](pid_t pid) { backend->activate(pid); };
        desktop.pressControl = [this](char key) {
            return keyboard->pressWith(0xffe3, static_cast<std::uint32_t>(key)); // Control_L, a letter's keysym
        };
    }

    bool isHidden(pid_t pid) const {
        const auto app = backend->application(pid);
        return app && app->isHidden;
    }

    std::vector<std::string> session() const {
        auto env = buses.env;
        for (const auto& entry : HeadlessShell::clientEnvironment()) env.push_back(entry);
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return env;
    }
};

TEST(AppOnGnome, AFreshHomeShowsTheOnboardingAndASetUpHomeTheMainWindowBothTakingKeys) {
    if (const auto missing = HeadlessShell::missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
    GnomeDesktop gnome;
    if (!gnome.why.empty()) GTEST_SKIP() << "the headless GNOME Shell cannot run here: " << gnome.why;
    ASSERT_TRUE(waitUntil([&] { return gnome.backend->isAvailable(); }, 20));
    ASSERT_EQ(gnome.keyboard->failure(), "");
    AppOnWayland app(gnome.buses.dir, gnome.session());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;
    corve::waylandtest::onboardingThenMainWindow(app, gnome.desktop);
}

TEST(AppOnGnome, ABlockCoversANativeAppBroughtForwardFullScreenAndItsEndBringsTheAppBack) {
    if (const auto missing = HeadlessShell::missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
    GnomeDesktop gnome(true);
    if (!gnome.why.empty()) GTEST_SKIP() << "the headless GNOME Shell cannot run here: " << gnome.why;
    ASSERT_TRUE(waitUntil([&] { return gnome.backend->isAvailable(); }, 20));
    ASSERT_EQ(gnome.keyboard->failure(), "");
    AppOnWayland app(gnome.buses.dir, gnome.session());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;

    // The app to block, natively on Wayland, drawn at its size; old enough not to count as just
    // launched.
    const pid_t foot = gnome.buses.start({"foot", "--", "sleep", "600"}, HeadlessShell::clientEnvironment());
    const auto footWindows = [&] { return gnome.desktop.windowsOf(foot); };
    ASSERT_TRUE(waitUntil([&] { return footWindows().size() == 1 && footWindows().front().width > 0; }, 30));
    platform::testing::spin(3.0);
    const AppWindow before = footWindows().front();

    // A block holding over it, to end a while after the app is up: the sweep minimizes it.
    app.setUp();
    constexpr double kBlockSeconds = 90;
    app.holdBlock({"foot"}, -60, kBlockSeconds);
    const pid_t pid = app.start();
    const auto blockEnds = app.startedAt + std::chrono::seconds(int(kBlockSeconds));
    ASSERT_TRUE(waitUntil([&] { return gnome.isHidden(foot); }, 30)) << app.output();
    std::printf("foot hidden %.0f ms after start\n", since(app.startedAt) * 1000);
    // The app's own main window up first, so that what follows measures the block screen alone.
    ASSERT_TRUE(
        AppOnWayland::waitForWindow([&] { return gnome.desktop.windowsOf(pid); }, corve::waylandtest::isMainWindow, 30))
        << AppOnWayland::describe(gnome.desktop.windowsOf(pid));

    // The user brings foot forward: the block screen covers it, full screen on its output, in front.
    const auto isScreenShown = corve::waylandtest::isBlockScreenShown;
    const auto isBlockScreen = [&](const AppWindow& w) { return isScreenShown(w) && w.focused; };
    const auto broughtAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(gnome.backend->activate(foot));
    // Shown first, then given the focus.
    ASSERT_TRUE(AppOnWayland::waitForWindow([&] { return gnome.desktop.windowsOf(pid); }, isScreenShown, 30))
        << AppOnWayland::describe(gnome.desktop.windowsOf(pid)) << "\n"
        << app.output();
    std::printf("block screen shown %.0f ms after foot came forward\n", since(broughtAt) * 1000);
    const auto screen = AppOnWayland::waitForWindow([&] { return gnome.desktop.windowsOf(pid); }, isBlockScreen, 30);
    ASSERT_TRUE(screen) << AppOnWayland::describe(gnome.desktop.windowsOf(pid)) << "\n" << app.output();
    std::printf("block screen focused %.0f ms after foot came forward\n", since(broughtAt) * 1000);

    // Escape leaves the screen; foot stays away.
    ASSERT_TRUE(gnome.keyboard->press(0xff1b)); // Escape
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = gnome.desktop.windowsOf(pid);
            return std::none_of(windows.begin(), windows.end(), isScreenShown) && gnome.isHidden(foot);
        },
        30))
        << AppOnWayland::describe(gnome.desktop.windowsOf(pid));

    // The block ends: foot comes back as large as it was.
    const double left = std::chrono::duration<double>(blockEnds - std::chrono::steady_clock::now()).count();
    ASSERT_TRUE(waitUntil([&] { return footWindows().size() == 1; }, std::max(left, 0.0) + 30)) << app.output();
    const AppWindow after = footWindows().front();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(app.output().find("Sanitizer"), std::string::npos) << app.output();
}

} // namespace
