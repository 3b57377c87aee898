// The app program natively on Wayland on a private headless KWin: a fresh home opens the onboarding,
// a set-up home the main window, each seen through KWin's own scripting (the desktop backend the
// test opens on KWin's bus) and each taking keys through KWin's fake input; a block holding covers a
// native Wayland app brought forward full screen, Escape leaves it hidden, and the block's end brings
// it back. The app to block is GTK's gcr-viewer: foot dies at its start on KWin's virtual output,
// which tells no physical size (foot divides by the output's width in whole inches).

#include "Corve/app/tests/wayland/AppOnWayland.hpp"
#include "platform/linux/CompositorDesktop.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"
#include "platform/linux/tests/wayland/KWinKeyboard.hpp"
#include "platform/linux/tests/wayland/KWinSession.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using corve::waylandtest::AppOnWayland;
using corve::waylandtest::AppWindow;
using corve::x11test::since;
using platform::testing::waitUntil;

// KWin, seen through the KWin backend (its script tells the test each window's title and focus).
struct KWinDesktop {
    // The test's keyboard is a client without a desktop entry of its own.
    platform::testing::KWinSession session{false, true};
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::CapturingLogger logger;
    platform::linux_backend::DesktopEntryIndex entries{platform::linux_backend::DesktopEntryOptions{}};
    std::unique_ptr<platform::linux_backend::DesktopBackend> backend;
    std::unique_ptr<platform::testing::KWinKeyboard> keyboard;
    std::string why;
    corve::waylandtest::Desktop desktop;

    KWinDesktop() {
        if (session.unavailable) return;
        auto opening = platform::linux_backend::openKWinDesktop(
            {session.environment(), runLoop, clocks, logger, entries}, *session.bus, *session.bus);
        if (!opening.backend) {
            why = opening.reason;
            return;
        }
        backend = std::move(opening.backend);
        keyboard = std::make_unique<platform::testing::KWinKeyboard>((session.dir / "runtime" / session.socket).string());
        desktop.name = "KWin";
        desktop.windowsOf = [this](pid_t pid) {
            std::vector<AppWindow> out;
            const auto& compositor = dynamic_cast<platform::linux_backend::CompositorDesktop&>(*backend);
            for (const auto& w : compositor.state().windows)
                if (w.pid == pid && w.onScreen)
                    out.push_back(AppWindow{w.title, int(w.bounds.width), int(w.bounds.height), w.focused, false});
            return out;
        };
        desktop.pressControl = [this](char key) {
            return keyboard->press({KEY_LEFTCTRL, platform::testing::KWinKeyboard::letter(key)});
        };
    }

    std::optional<platform::RunningApp> application(pid_t pid) const { return backend->workspace().application(pid); }
};

TEST(AppOnKWin, AFreshHomeShowsTheOnboardingAndASetUpHomeTheMainWindowBothTakingKeys) {
    KWinDesktop kwin;
    CORVE_REQUIRE_KWIN(kwin.session);
    ASSERT_TRUE(kwin.backend) << kwin.why;
    ASSERT_EQ(kwin.keyboard->failure, "");
    AppOnWayland app(kwin.session.dir, kwin.session.clientEnvironment());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;
    corve::waylandtest::onboardingThenMainWindow(app, kwin.desktop);
}

TEST(AppOnKWin, ABlockCoversANativeAppBroughtForwardFullScreenAndItsEndBringsTheAppBack) {
    KWinDesktop kwin;
    CORVE_REQUIRE_KWIN(kwin.session);
    if (::access("/usr/bin/gcr-viewer", X_OK) != 0)
        GTEST_SKIP() << "gcr-viewer is needed (scripts/bootstrap installs gcr)";
    ASSERT_TRUE(kwin.backend) << kwin.why;
    ASSERT_EQ(kwin.keyboard->failure, "");
    AppOnWayland app(kwin.session.dir, kwin.session.clientEnvironment());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;

    // The app to block, natively on Wayland (this KWin runs no Xwayland); old enough not to count as
    // just launched.
    const auto file = kwin.session.dir / "note.txt";
    std::ofstream(file) << "not a certificate\n";
    const pid_t viewer = kwin.session.start({"gcr-viewer", file.string()});
    ASSERT_TRUE(waitUntil([&] { return kwin.desktop.windowsOf(viewer).size() == 1; }, 30));
    ASSERT_EQ(kwin.application(viewer)->bundleID, "gcr-viewer");
    platform::testing::spin(3.0);
    const AppWindow before = kwin.desktop.windowsOf(viewer).front();

    // A block holding over it, to end a while after the app is up: the sweep minimizes it.
    app.setUp();
    constexpr double kBlockSeconds = 90;
    app.holdBlock({"gcr-viewer"}, -60, kBlockSeconds);
    const pid_t pid = app.start();
    const auto blockEnds = app.startedAt + std::chrono::seconds(int(kBlockSeconds));
    ASSERT_TRUE(waitUntil([&] { return kwin.application(viewer) && kwin.application(viewer)->isHidden; }, 30))
        << app.output();
    std::printf("gcr-viewer hidden %.0f ms after start\n", since(app.startedAt) * 1000);
    // The app's own main window up first, so that what follows measures the block screen alone.
    ASSERT_TRUE(
        AppOnWayland::waitForWindow([&] { return kwin.desktop.windowsOf(pid); }, corve::waylandtest::isMainWindow, 30))
        << AppOnWayland::describe(kwin.desktop.windowsOf(pid));

    // The user brings it forward: the block screen covers it, full screen on its output, in front.
    const auto isScreenShown = corve::waylandtest::isBlockScreenShown;
    const auto isBlockScreen = [&](const AppWindow& w) { return isScreenShown(w) && w.focused; };
    const auto broughtAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(kwin.backend->workspace().activate(viewer));
    // Shown first, then given the focus.
    ASSERT_TRUE(AppOnWayland::waitForWindow([&] { return kwin.desktop.windowsOf(pid); }, isScreenShown, 30))
        << AppOnWayland::describe(kwin.desktop.windowsOf(pid)) << "\n"
        << app.output();
    std::printf("block screen shown %.0f ms after gcr-viewer came forward\n", since(broughtAt) * 1000);
    const auto screen = AppOnWayland::waitForWindow([&] { return kwin.desktop.windowsOf(pid); }, isBlockScreen, 30);
    ASSERT_TRUE(screen) << AppOnWayland::describe(kwin.desktop.windowsOf(pid)) << "\n" << app.output();
    std::printf("block screen focused %.0f ms after gcr-viewer came forward\n", since(broughtAt) * 1000);

    // Escape leaves the screen; the app stays away.
    ASSERT_TRUE(kwin.keyboard->press({KEY_ESC}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = kwin.desktop.windowsOf(pid);
            return std::none_of(windows.begin(), windows.end(), isScreenShown) && kwin.application(viewer) &&
                   kwin.application(viewer)->isHidden;
        },
        30))
        << AppOnWayland::describe(kwin.desktop.windowsOf(pid)) << "\n"
        << app.output();

    // The block ends: the app comes back as large as it was.
    const double left = std::chrono::duration<double>(blockEnds - std::chrono::steady_clock::now()).count();
    ASSERT_TRUE(waitUntil([&] { return kwin.desktop.windowsOf(viewer).size() == 1; }, std::max(left, 0.0) + 30))
        << app.output();
    const AppWindow after = kwin.desktop.windowsOf(viewer).front();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(app.output().find("Sanitizer"), std::string::npos) << app.output();
}

} // namespace
