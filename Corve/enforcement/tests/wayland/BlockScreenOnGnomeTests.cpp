// The block screen end to end on a headless GNOME Shell with our extension: the model, the enforcer
// and the real panel (Qt on Wayland) over the GNOME backend, with two foot terminals as the apps;
// the other services are simulated. Keys reach the panel through Mutter's remote desktop.
#include "Corve/enforcement/BlockHostWindow.hpp"
#include "Corve/enforcement/BlockPanel.hpp"
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/enforcement/tests/x11/DesktopServices.hpp"
#include "Corve/enforcement/tests/x11/QtApplicationScope.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"
#include "platform/linux/gnome/GnomeShellExtension.hpp"
#include "platform/linux/tests/gnome/HeadlessShell.hpp"
#include "platform/linux/tests/gnome/KeysInThisProcess.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace corve::testing {
namespace {

using platform::linux_backend::GnomeShellDesktop;
using platform::linux_backend::GnomeShellExtension;
using platform::testing::secondsSince;
using platform::testing::waitUntil;

TEST(BlockScreenOnGnome, TheSweepHidesActivatingShowsTheScreenFullScreenAndEscapeHandsBack) {
    using platform::testing::HeadlessShell;
    using platform::testing::PrivateBuses;
    if (const auto missing = HeadlessShell::missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
    PrivateBuses buses;
    HeadlessShell shell(buses);
    ASSERT_TRUE(shell.installExtension({HeadlessShell::thisProgram()}));
    if (const auto why = shell.start(); !why.empty())
        GTEST_SKIP() << "the headless GNOME Shell cannot run here: " << why;
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.session, "com.tembrook.corve.mac.Shell", 20))
        << platform::testing::lastLines(shell.log(), 20);
    // The user's keyboard, there before any window of this process.
    platform::testing::RemoteKeyboard keyboard(*buses.session);
    ASSERT_EQ(keyboard.failure(), "");
    Calendar::pinCurrent("Europe/Berlin", "en_US");

    ScopedEnv data("XDG_DATA_HOME", (buses.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (buses.dir / "config").string());
    WaylandApplicationScope gui("wayland-0", buses.dir / "runtime");
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::CapturingLogger logger;
    platform::linux_backend::DesktopEntryOptions options;
    options.dataFolders = {buses.dir / "data"};
    platform::linux_backend::DesktopEntryIndex entries(options);
    GnomeShellDesktop desktopBackend(*buses.session, runLoop, clocks, logger, entries, platform::WorkspaceSetup::none);
    // A busy Shell can answer the first reading late; the backend asks again.
    ASSERT_TRUE(waitUntil([&] { return desktopBackend.isAvailable(); }, 20));
    SimulatedServices sim(runLoop);
    DesktopPlatform parts(sim, {runLoop, clocks, desktopBackend.workspace(), desktopBackend.windowServer(),
                                desktopBackend.inputIdle(), logger});
    const platform::Platform& platform = parts.platform;
    auto& files = parts.files;
    const std::filesystem::path folder = files.applicationSupportFolder() / "Corve";
    auto& workspace = desktopBackend.workspace();

    auto foot = [&](const std::string& appID) {
        return buses.start({"foot", "--app-id=" + appID, "--title=" + appID, "--", "sleep", "600"},
                           HeadlessShell::clientEnvironment());
    };
    const pid_t other = foot("corve-other");
    ASSERT_TRUE(waitUntil([&] { return workspace.application(other).has_value(); }, 20));
    const pid_t blocked = foot("corve-standin");
    ASSERT_TRUE(waitUntil([&] { return workspace.application(blocked).has_value(); }, 20));
    ASSERT_EQ(workspace.application(blocked)->bundleID, "corve-standin");
    // What the backend and the Shell say of the windows and the focus, for a failure's message.
    auto described = [&] {
        std::string out = "backend front: ";
        const auto front = workspace.frontmostApplication();
        out += front ? std::to_string(front->pid) : "none";
        out += "; windows:";
        for (const auto& w : desktopBackend.shellWindows())
            out += " [" + std::to_string(w.pid) + " " + w.kind + " '" + w.title + "'" +
                   (w.minimized ? " minimized" : "") + (w.onScreen ? " on screen" : "") + (w.above ? " above" : "") +
                   " at " + std::to_string(int(w.frame.x)) + "," + std::to_string(int(w.frame.y)) + " " +
                   std::to_string(int(w.frame.width)) + "x" + std::to_string(int(w.frame.height)) + "]";
        out += "; Shell's focus: " + HeadlessShell::frontmostAsTheShellSees(*buses.session);
        return out;
    };
    // Mutter can give the new window the focus a moment after the test's activation of the other
    // app, so that the other app is in front only briefly: its activation is waited for as the event,
    // which a look at the front app could miss. (The sweep then covers the blocked app rather than
    // only hiding it; either way it ends up hidden.)
    auto firstShown = [&](pid_t pid) {
        for (const auto& w : desktopBackend.shellWindows())
            if (w.pid == pid && w.onScreen && w.frame.width > 0 && w.frame.height > 0) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return firstShown(other) && firstShown(blocked); }, 20)) << described();
    bool otherActivated = false;
    auto activations = workspace.observe([&](platform::WorkspaceEvent event, const platform::RunningApp& app) {
        if (event == platform::WorkspaceEvent::activated && app.pid == other) otherActivated = true;
    });
    ASSERT_TRUE(workspace.activate(other));
    ASSERT_TRUE(waitUntil([&] { return otherActivated; }, 10)) << described();
    activations.reset();
    // Old enough not to count as just launched when the block starts.
    platform::testing::spin(3.0);

    files.createDirectories(folder);
    BlockTargets targets;
    targets.apps.push_back(AppRule{"corve-standin", AppRule::Level::block});
    AppState state;
    state.rules.push_back(Rule::blockNow("Stand-ins", 60, Difficulty::harder, targets, std::nullopt, clocks.now()));
    Store(folder / "state.json").save(state);

    BlockHostDesktop desktop(runLoop, desktopBackend.panelHost());
    BlockPanel panel(platform, desktop);
    Enforcer::Links links;
    links.print = [](std::string_view) {};
    links.resources = std::nullopt;
    MacModel::Services services;
    services.makeEnforcer = Enforcer::factory(platform, links);
    services.installCrashRecorder = [](const std::filesystem::path&) { return CrashLedger{}; };
    services.blockPanel = &panel;
    services.stateFolder = folder;
    sim.defaults.setBool(MacModel::kOnboardedKey, true);
    auto model = std::make_unique<MacModel>(platform, services);
    model->markStarted();
    model->evaluate();
    ASSERT_TRUE(model->enforcer());

    auto shellWindow = [&](pid_t pid) -> std::optional<GnomeShellDesktop::Window> {
        for (const auto& w : desktopBackend.shellWindows())
            if (w.pid == pid) return w;
        return std::nullopt;
    };
    auto frontmostIs = [&](pid_t pid) {
        return workspace.frontmostApplication() && workspace.frontmostApplication()->pid == pid;
    };

    // The sweep hides the running blocked app: minimized, off the screen.
    ASSERT_TRUE(waitUntil([&] { return shellWindow(blocked) && shellWindow(blocked)->minimized; }, 10));
    ASSERT_TRUE(waitUntil([&] { return workspace.application(blocked)->isHidden; }, 10));
    // A screen the sweep put up is gone from the Shell before the test goes on: the screen looked for
    // next must be the one the activation brings.
    panel.dismiss();
    ASSERT_TRUE(waitUntil([&] { return !shellWindow(::getpid()).has_value(); }, 10)) << described();

    // The user brings it forward: the screen comes up over it, full screen on its monitor, focused.
    const auto activateAt = std::chrono::steady_clock::now();
    // The apps that came to the front from here on, with their second, for a failure's message.
    std::string fronts;
    auto frontTrail = workspace.observe([&](platform::WorkspaceEvent event, const platform::RunningApp& app) {
        if (event != platform::WorkspaceEvent::activated) return;
        char at[16];
        std::snprintf(at, sizeof at, "%.2f s ", secondsSince(activateAt));
        fronts += std::string(" [") + at + app.bundleID.value_or(std::to_string(app.pid)) + "]";
    });
    ASSERT_TRUE(workspace.activate(blocked));
    std::optional<GnomeShellDesktop::Window> screen;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto w = shellWindow(::getpid());
            if (w && w->title.starts_with("Stillwend: ") && w->above && w->frame == (platform::Rect{0, 0, 1280, 800}) &&
                frontmostIs(::getpid()))
                screen = w;
            return screen.has_value();
        },
        10))
        << "no block screen was presented";
    const double shown = secondsSince(activateAt);
    ASSERT_TRUE(panel.notice()) << "the screen left as soon as it came; in front since the activation:" << fronts
                                << "; " << described();
    EXPECT_EQ(screen->title, "Stillwend: " + panel.notice()->thing.asApp()->name + " is blocked");
    EXPECT_EQ(desktopBackend.windows(true)->front().ownerPID, ::getpid());

    // The blocked app brought forward under it is hidden again and the screen takes the focus back:
    // the same screen all along, never left.
    bool left = false;
    const auto screenIsBack = [&] {
        if (!panel.notice()) left = true;
        const auto w = shellWindow(::getpid());
        const auto app = shellWindow(blocked);
        return w && w->above && w->frame == (platform::Rect{0, 0, 1280, 800}) && frontmostIs(::getpid()) && app &&
               app->minimized;
    };
    int blockedCameForward = 0;
    auto forward = workspace.observe([&](platform::WorkspaceEvent event, const platform::RunningApp& app) {
        if (event == platform::WorkspaceEvent::activated && app.pid == blocked) ++blockedCameForward;
    });
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(workspace.activate(blocked));
        ASSERT_TRUE(waitUntil([&] { return blockedCameForward > round; }, 10)) << "the blocked app never came forward";
        ASSERT_TRUE(waitUntil(screenIsBack, 10)) << "the block screen did not take the focus back: " << described();
        platform::testing::spin(1.0);
        EXPECT_TRUE(screenIsBack()) << described();
        EXPECT_FALSE(left) << "the block screen left when the blocked app came forward under it";
    }
    forward.reset();

    // The user going to another app leaves it, and that app keeps the focus.
    ASSERT_TRUE(workspace.activate(other));
    ASSERT_TRUE(waitUntil([&] { return !shellWindow(::getpid()).has_value(); }, 10))
        << "the block screen stayed when the user went to another app: " << described();
    EXPECT_FALSE(panel.notice());
    platform::testing::spin(1.0);
    EXPECT_TRUE(frontmostIs(other)) << described();

    // Once more over the blocked app, for the keys.
    ASSERT_TRUE(workspace.activate(blocked));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto w = shellWindow(::getpid());
            return w && w->above && frontmostIs(::getpid());
        },
        10))
        << "no block screen over the blocked app brought forward: " << described();

    // Escape, pressed as the user would, leaves it and hands activation back to the app in front before.
    const auto escapeAt = std::chrono::steady_clock::now();
    const std::string keyFailure = platform::testing::pressKeyInThisProcess(keyboard, 0xff1b);
    ASSERT_EQ(keyFailure, "") << "no key reached the panel; " << described();
    ASSERT_TRUE(waitUntil([&] { return !shellWindow(::getpid()).has_value(); }, 10))
        << "the block screen stayed after Escape: " << described();
    const double gone = secondsSince(escapeAt);
    EXPECT_FALSE(panel.notice());
    EXPECT_TRUE(waitUntil([&] { return frontmostIs(other); }, 10)) << "the app in front before is not active again";

    // The block ends: the hidden app comes back, behind the app the user is in.
    const auto releaseAt = std::chrono::steady_clock::now();
    model->commit(AppState{});
    ASSERT_TRUE(waitUntil([&] { return shellWindow(blocked) && !shellWindow(blocked)->minimized; }, 10))
        << "the blocked app stayed hidden";
    const double released = secondsSince(releaseAt);
    platform::testing::spin(1.5);
    EXPECT_TRUE(frontmostIs(other)) << "the released app took the front";

    std::printf(
        "BlockScreenOnGnome: shown in %.2f s after activation, gone %.2f s after Escape, shown again %.2f s "
        "after the block ended\n",
        shown, gone, released);
    model.reset();
}

} // namespace
} // namespace corve::testing
