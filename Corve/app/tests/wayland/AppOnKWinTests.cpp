// The app program natively on Wayland on a private headless KWin: a fresh home opens the onboarding,
// a set-up home the main window, each seen through KWin's own scripting (the desktop backend the
// test opens on KWin's bus) and each taking keys through KWin's fake input.

#include "Corve/app/tests/wayland/AppOnWayland.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"
#include "platform/linux/tests/wayland/KWinKeyboard.hpp"
#include "platform/linux/tests/wayland/KWinSession.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using corve::waylandtest::AppOnWayland;
using corve::waylandtest::AppWindow;

// KWin, seen through the KWin backend (its script reports windows without titles to the test).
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
            const auto front = backend->workspace().frontmostApplication();
            std::vector<AppWindow> out;
            for (const auto& w : backend->windowServer().windows(true).value_or(std::vector<platform::WindowInfo>{}))
                if (w.ownerPID == pid)
                    out.push_back(AppWindow{std::nullopt, int(w.bounds.width), int(w.bounds.height),
                                            front && front->pid == pid, false});
            return out;
        };
        desktop.pressControl = [this](char key) {
            return keyboard->press({KEY_LEFTCTRL, platform::testing::KWinKeyboard::letter(key)});
        };
    }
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

} // namespace
