// The app program natively on Wayland on a private headless GNOME Shell: a fresh home opens the
// onboarding, a set-up home the main window, each seen through our Shell extension (which answers
// this test; the app's own copy of it waits for a new login) and each taking keys through Mutter's
// remote-desktop keyboard. The Shell gives a new window no focus by itself here: the test brings the
// app forward, as a click would.

#include "Corve/app/tests/wayland/AppOnWayland.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"
#include "platform/linux/tests/gnome/HeadlessShell.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using corve::waylandtest::AppOnWayland;
using corve::waylandtest::AppWindow;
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

    GnomeDesktop() {
        if (!shell.installExtension({HeadlessShell::thisProgram()})) {
            why = "the extension cannot be installed";
            return;
        }
        if (why = shell.start(); !why.empty()) return;
        backend.emplace(*buses.session, runLoop, clocks, logger, entries, platform::WorkspaceSetup::none);
        // The user's keyboard, there before any window of the app.
        keyboard.emplace(*buses.session);
        desktop.name = "GNOME Shell";
        desktop.windowsOf = [this](pid_t pid) {
            const auto front = backend->frontmostApplication();
            std::vector<AppWindow> out;
            for (const auto& w : backend->shellWindows())
                if (w.pid == pid && w.onScreen)
                    out.push_back(AppWindow{w.title, int(w.frame.width), int(w.frame.height),
                                            front && front->pid == pid, false});
            return out;
        };
        desktop.bringForward = [this](pid_t pid) { backend->activate(pid); };
        desktop.pressControl = [this](char key) {
            return keyboard->pressWith(0xffe3, static_cast<std::uint32_t>(key)); // Control_L, a letter's keysym
        };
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

} // namespace
