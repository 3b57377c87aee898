// The block screen end to end on a private headless KWin: the model, the enforcer and the real panel
// (Qt on Wayland) over the KWin backend and its script, with two stand-ins as the apps; the other
// services are simulated. KWin offers no virtual keyboard to a test (wtype is refused), so Escape is
// handed to the panel's window by the toolkit; what follows goes through KWin again.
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
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"
#include "platform/linux/tests/wayland/KWinSession.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace corve::testing {
namespace {

using platform::testing::secondsSince;
using platform::testing::waitUntil;

// `onXwayland`: the app's windows are X11 windows under KWin's Xwayland (Qt's xcb platform), as
// when a user forces it; KWin makes only normal windows and dialogs of X11 programs full screen.
void sweepHidesCoversFullScreenAndEscapeHandsBack(bool onXwayland) {
    platform::testing::KWinSession session(onXwayland);
    CORVE_REQUIRE_KWIN(session);
    Calendar::pinCurrent("Europe/Berlin", "en_US");

    ScopedEnv data("XDG_DATA_HOME", (session.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (session.dir / "config").string());
    std::optional<ScopedEnv> authority;
    std::optional<GuiApplicationScope> x11;
    std::optional<WaylandApplicationScope> wayland;
    if (onXwayland) {
        if (!session.xauthority.empty()) authority.emplace("XAUTHORITY", session.xauthority);
        x11.emplace(session.display);
    } else {
        wayland.emplace(session.socket, session.dir / "runtime");
    }
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::CapturingLogger logger;
    platform::linux_backend::DesktopEntryOptions options;
    options.dataFolders = {session.dir / "data"};
    platform::linux_backend::DesktopEntryIndex entries(options);
    const auto environment = session.environment();
    auto opening = platform::linux_backend::openKWinDesktop({environment, runLoop, clocks, logger, entries},
                                                            *session.bus, *session.bus);
    ASSERT_TRUE(opening.backend) << opening.reason;
    auto& desktopBackend = *opening.backend;
    SimulatedServices sim(runLoop);
    DesktopPlatform parts(sim, {runLoop, clocks, desktopBackend.workspace(), desktopBackend.windowServer(),
                                desktopBackend.inputIdle(), logger});
    const platform::Platform& platform = parts.platform;
    auto& files = parts.files;
    const std::filesystem::path folder = files.applicationSupportFolder() / "Corve";
    auto& workspace = desktopBackend.workspace();
    auto& windowServer = desktopBackend.windowServer();
    auto onScreenOf = [&](pid_t pid) {
        std::vector<platform::WindowInfo> result;
        for (const auto& w : windowServer.windows(true).value_or(std::vector<platform::WindowInfo>{}))
            if (w.ownerPID == pid) result.push_back(w);
        return result;
    };

    auto standin = [&](const std::string& appID) {
        return session.start({CORVE_PLATFORM_STANDIN_PATH, "--app-id", appID, "--title", appID});
    };
    const pid_t other = standin("corve-other");
    ASSERT_TRUE(waitUntil([&] { return workspace.application(other).has_value(); }, 20));
    const pid_t blocked = standin("corve-standin");
    ASSERT_TRUE(waitUntil([&] { return workspace.application(blocked).has_value(); }, 20));
    ASSERT_EQ(workspace.application(blocked)->bundleID, "corve-standin");
    ASSERT_TRUE(workspace.activate(other));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == other; }, 10));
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

    // The sweep hides the running blocked app: KWin minimizes it.
    ASSERT_TRUE(waitUntil([&] { return workspace.application(blocked)->isHidden; }, 10));
    EXPECT_TRUE(onScreenOf(blocked).empty());
    // A screen the sweep put up is gone before the test goes on: the screen looked for next must be
    // the one the activation brings.
    panel.dismiss();
    const auto own = static_cast<pid_t>(::getpid());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto all = windowServer.windows(false).value_or(std::vector<platform::WindowInfo>{});
            return std::none_of(all.begin(), all.end(), [&](const auto& w) { return w.ownerPID == own; });
        },
        10));

    // The user brings it forward: the screen comes up over it, full screen on its output, in front.
    const auto activateAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(workspace.activate(blocked));
    const platform::Rect output{0, 0, 1280, 800};
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto mine = onScreenOf(own);
            return mine.size() == 1 && mine[0].bounds == output && workspace.frontmostApplication() &&
                   workspace.frontmostApplication()->pid == own;
        },
        10))
        << "no block screen was presented full screen and in front";
    const double shown = secondsSince(activateAt);
    ASSERT_TRUE(panel.notice());
    EXPECT_EQ(visibleWindowTitle("Stillwend: "), "Stillwend: " + panel.notice()->thing.asApp()->name + " is blocked");

    // The blocked app brought forward under it is hidden again and the screen takes the front back:
    // the same screen all along, never left.
    bool left = false;
    const auto screenIsBack = [&] {
        if (!panel.notice()) left = true;
        const auto mine = onScreenOf(own);
        return mine.size() == 1 && mine[0].bounds == output && workspace.frontmostApplication() &&
               workspace.frontmostApplication()->pid == own && workspace.application(blocked)->isHidden;
    };
    int blockedCameForward = 0;
    auto forward = workspace.observe([&](platform::WorkspaceEvent event, const platform::RunningApp& app) {
        if (event == platform::WorkspaceEvent::activated && app.pid == blocked) ++blockedCameForward;
    });
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(workspace.activate(blocked));
        ASSERT_TRUE(waitUntil([&] { return blockedCameForward > round; }, 10)) << "the blocked app never came forward";
        ASSERT_TRUE(waitUntil(screenIsBack, 10)) << "the block screen did not take the front back";
        platform::testing::spin(1.0);
        EXPECT_TRUE(screenIsBack());
        EXPECT_FALSE(left) << "the block screen left when the blocked app came forward under it";
    }
    forward.reset();

    // The user going to another app leaves it, and that app keeps the front.
    ASSERT_TRUE(workspace.activate(other));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(own).empty(); }, 10))
        << "the block screen stayed when the user went to another app";
    EXPECT_FALSE(panel.notice());
    platform::testing::spin(1.0);
    EXPECT_EQ(workspace.frontmostApplication()->pid, other);

    // Once more over the blocked app, for the keys.
    ASSERT_TRUE(workspace.activate(blocked));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto mine = onScreenOf(own);
            return mine.size() == 1 && workspace.frontmostApplication() && workspace.frontmostApplication()->pid == own;
        },
        10))
        << "no block screen over the blocked app brought forward";

    // Escape leaves it and hands activation back to the app in front before.
    const auto escapeAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(pressEscapeIn("Stillwend: "));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(own).empty(); }, 10)) << "the block screen stayed";
    const double gone = secondsSince(escapeAt);
    EXPECT_FALSE(panel.notice());
    EXPECT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == other; }, 10))
        << "the app in front before is not active again";

    // The block ends: the hidden app comes back, behind the app the user is in.
    const auto releaseAt = std::chrono::steady_clock::now();
    model->commit(AppState{});
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(blocked).size() == 1; }, 10));
    const double released = secondsSince(releaseAt);
    EXPECT_FALSE(workspace.application(blocked)->isHidden);
    platform::testing::spin(1.5);
    EXPECT_EQ(workspace.frontmostApplication()->pid, other) << "the released app took the front";

    std::printf(
        "BlockScreenOnKWin%s: shown in %.2f s, gone %.2f s after Escape, shown again %.2f s after the block "
        "ended\n",
        onXwayland ? " (Xwayland)" : "", shown, gone, released);
    model.reset();
    Calendar::unpinCurrent();
}

TEST(BlockScreenOnKWin, TheSweepHidesActivatingShowsTheScreenFullScreenAndEscapeHandsBack) {
    sweepHidesCoversFullScreenAndEscapeHandsBack(false);
}

TEST(BlockScreenOnKWin, OnXwaylandTheScreenCoversTheWholeOutputToo) {
    sweepHidesCoversFullScreenAndEscapeHandsBack(true);
}

} // namespace
} // namespace corve::testing
