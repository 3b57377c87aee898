// The browser half of the enforcer end to end on a private headless GNOME Shell: Debian's Chromium,
// read over AT-SPI and steered with keys through our extension's keyboard (the extension answering
// this test's program), by the model's one-second step; the other services are simulated.
#include "Corve/enforcement/tests/wayland/BrowserTabs.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"
#include "platform/linux/gnome/GnomeShellKeys.hpp"
#include "platform/linux/tests/gnome/HeadlessShell.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corve::testing {
namespace {

// Ends a process we started and then what it left behind (a browser's helpers, the accessibility
// bus), each by pid.
void endTree(pid_t pid) {
    const auto left = platform::testing::descendantsOf(pid);
    platform::testing::endProcess(pid);
    // No longer our children: asked by signal, then killed after a grace period.
    for (const pid_t child : left) ::kill(child, SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    for (const pid_t child : left) {
        while (::kill(child, 0) == 0 && platform::testing::secondsSince(start) < 3.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::kill(child, 0) == 0) ::kill(child, SIGKILL);
    }
}

// A private headless GNOME Shell with our extension answering this test's program, the accessibility
// bus, the reader keyed through the extension's keyboard (or through keys that are refused, the
// focused window still told by the extension), the Shell's desktop backend, and foot as the other
// window; the scenario runs there.
void onGnome(const std::function<void(const SteeredDesktop&)>& scenario, bool refusedKeys = false) {
    using platform::testing::HeadlessShell;
    using platform::testing::PrivateBuses;
    if (const auto missing = HeadlessShell::missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
    if (!platform::testing::programExists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed";
    PrivateBuses buses;
    HeadlessShell shell(buses);
    ASSERT_TRUE(shell.installExtension({HeadlessShell::thisProgram()}));
    if (const auto why = shell.start(); !why.empty())
        GTEST_SKIP() << "the headless GNOME Shell cannot run here: " << why;
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.session, "com.tembrook.corve.mac.Shell", 20))
        << platform::testing::lastLines(shell.log(), 20);
    ScopedEnv data("XDG_DATA_HOME", (buses.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (buses.dir / "config").string());

    std::vector<pid_t> started;
    struct Ender {
        std::vector<pid_t>& pids;
        ~Ender() {
            for (auto it = pids.rbegin(); it != pids.rend(); ++it) endTree(*it);
        }
    } ender{started};
    auto env = HeadlessShell::clientEnvironment();
    env.push_back("LANG=C.UTF-8");
    started.push_back(buses.start({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env));

    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::CapturingLogger logger;
    platform::linux_backend::DesktopEntryOptions options;
    options.dataFolders = {"/usr/share"};
    platform::linux_backend::DesktopEntryIndex entries(options);
    platform::linux_backend::GnomeShellDesktop desktop(*buses.session, runLoop, clocks, logger, entries,
                                                       platform::WorkspaceSetup::none);
    ASSERT_TRUE(waitUntil([&] { return desktop.isAvailable(); }, 20));
    std::string whyNot;
    std::unique_ptr<platform::linux_backend::BrowserKeys> keys =
        platform::linux_backend::GnomeShellKeys::open(*buses.session, whyNot);
    ASSERT_TRUE(keys) << whyNot;
    if (refusedKeys) {
        std::shared_ptr<platform::linux_backend::BrowserKeys> told(std::move(keys));
        keys = std::make_unique<RefusedKeys>([told] { return told->focusedWindow(); });
    }
    platform::linux_backend::AtspiAccessibility::Buses axBuses;
    axBuses.session = buses.sessionAddress;
    auto ax = platform::linux_backend::AtspiAccessibility::openWithKeys(std::move(keys), axBuses, logger);
    ASSERT_TRUE(waitUntil([&] { return ax->isTrusted(true); }, 15));

    // The Shell gives a new window no focus by itself here: the user's click is an activation.
    scenario({"Gnome", desktop, *ax, runLoop, clocks, logger,
              [&](const std::string& page) {
                  const pid_t pid = buses.start(chromiumArguments(buses.dir, page), env);
                  started.push_back(pid);
                  waitUntil([&] { return desktop.application(pid).has_value(); }, 60);
                  desktop.activate(pid);
                  return pid;
              },
              [&] {
                  const pid_t pid = buses.start({"foot", "--app-id=corve-other", "--", "sleep", "600"}, env);
                  started.push_back(pid);
                  waitUntil([&] { return desktop.application(pid).has_value(); }, 30);
                  desktop.activate(pid);
                  return pid;
              }});
    ax.reset();
}

TEST(BrowserTabsOnGnome, ABlockedSiteGoesToTheBlockPageAndComesBackWhenTheBlockEnds) {
    onGnome(blockedTabGoesToTheBlockPageAndBack);
}

TEST(BrowserTabsOnGnome, AnUnreachableBlockedSiteGoesToTheBlockPage) {
    onGnome(unreachableBlockedSiteGoesToTheBlockPage);
}

TEST(BrowserTabsOnGnome, ABrowserWhoseKeysAreRefusedIsCoveredAsAnApp) {
    onGnome(unsteerableBrowserIsCoveredAsAnApp, true);
}

} // namespace
} // namespace corve::testing
