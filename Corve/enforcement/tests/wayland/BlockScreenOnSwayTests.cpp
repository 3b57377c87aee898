// The block screen end to end on a private headless sway: the model, the enforcer and the real panel
// (Qt on Wayland) over the sway backend, with two foot terminals as the apps; the other services are
// simulated. Keys reach the panel through the virtual-keyboard protocol (wtype).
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
#include "platform/linux/sway/SwayDesktop.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace corve::testing {
namespace {

using platform::testing::secondsSince;
using platform::testing::waitUntil;

// One view of a sway window from the test's own reading of the tree.
struct SwayView {
    long long id = 0;
    int pid = 0;
    std::string title;
    std::string output;
    bool focused = false;
    bool visible = false;
    bool fullscreen = false;
    bool sticky = false;
};

void collect(const nlohmann::json& node, const std::string& output, std::vector<SwayView>& out) {
    std::string here = output;
    if (node.value("type", "") == "output") here = node.value("name", "");
    if (node.contains("pid") && node["pid"].is_number_integer())
        out.push_back(SwayView{node.value("id", 0LL), node.value("pid", 0), node.value("name", ""), here,
                               node.value("focused", false), node.value("visible", false),
                               node.value("fullscreen_mode", 0) != 0, node.value("sticky", false)});
    for (const char* key : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(key, nlohmann::json::array())) collect(child, here, out);
}

std::vector<SwayView> viewsOf(const platform::testing::SwaySession& session, int pid) {
    std::vector<SwayView> all, result;
    collect(nlohmann::json::parse(session.tree(), nullptr, false), "", all);
    for (const auto& v : all)
        if (v.pid == pid) result.push_back(v);
    return result;
}

TEST(BlockScreenOnSway, TheSweepHidesActivatingShowsTheScreenFullScreenAndEscapeHandsBack) {
    platform::testing::SwaySession session;
    if (session.unavailable) GTEST_SKIP() << "no headless sway: " << *session.unavailable;
    if (!onPath("foot") || !onPath("wtype")) GTEST_SKIP() << "foot and wtype are needed (scripts/bootstrap)";
    Calendar::pinCurrent("Europe/Berlin", "en_US");

    ScopedEnv data("XDG_DATA_HOME", (session.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (session.dir / "config").string());
    WaylandApplicationScope gui(session.waylandName, session.dir / "runtime");
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::CapturingLogger logger;
    platform::linux_backend::DesktopEntryOptions options;
    options.dataFolders = {session.dir / "data"};
    platform::linux_backend::DesktopEntryIndex entries(options);
    const auto environment = session.environment();
    auto opening = platform::linux_backend::openSwayDesktop({environment, runLoop, clocks, logger, entries});
    ASSERT_TRUE(opening.backend) << opening.reason;
    auto& desktopBackend = *opening.backend;
    SimulatedServices sim(runLoop);
    DesktopPlatform parts(sim, {runLoop, clocks, desktopBackend.workspace(), desktopBackend.windowServer(),
                                desktopBackend.inputIdle(), logger});
    const platform::Platform& platform = parts.platform;
    auto& files = parts.files;
    const std::filesystem::path folder = files.applicationSupportFolder() / "Corve";
    auto& workspace = desktopBackend.workspace();

    auto foot = [&](const std::string& appID) {
        return session.start({"foot", "--app-id=" + appID, "--title=" + appID, "-o", "tweak.render-timer=none"});
    };
    const pid_t other = foot("corve-other");
    ASSERT_TRUE(waitUntil([&] { return workspace.application(other).has_value(); }, 20));
    const pid_t blocked = foot("corve-standin");
    ASSERT_TRUE(waitUntil([&] { return workspace.application(blocked).has_value(); }, 20));
    ASSERT_TRUE(workspace.activate(other));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == other; }, 10));
    const std::string blockedOutput = viewsOf(session, blocked).at(0).output;
    // The headless seat has no keyboard: a virtual one stays for the test, so that the panel's
    // toolkit holds a keyboard before the key that matters comes.
    session.start({"wtype", "-s", "600000", "-k", "Shift_L"});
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

    // The sweep hides the running blocked app: it leaves the visible workspace for the scratchpad.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto views = viewsOf(session, blocked);
            return views.size() == 1 && !views[0].visible;
        },
        10))
        << session.tree();
    ASSERT_TRUE(waitUntil([&] { return workspace.application(blocked)->isHidden; }, 10));
    // A screen the sweep put up is gone before the test goes on: the screen looked for next must be
    // the one the activation brings.
    panel.dismiss();
    ASSERT_TRUE(waitUntil([&] { return viewsOf(session, ::getpid()).empty(); }, 10)) << session.tree();

    // The user brings it forward: the screen comes up over it, full screen on its output.
    const auto activateAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(workspace.activate(blocked));
    std::optional<SwayView> screen;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& v : viewsOf(session, ::getpid()))
                if (v.title.starts_with("Stillwend: ") && v.fullscreen && v.visible) screen = v;
            return screen.has_value();
        },
        10))
        << "no block screen was presented: " << session.tree();
    const double shown = secondsSince(activateAt);
    ASSERT_TRUE(panel.notice());
    EXPECT_EQ(screen->title, "Stillwend: " + panel.notice()->thing.asApp()->name + " is blocked");
    // On the output the blocked app was on (the guard has put it out of sight again).
    EXPECT_EQ(screen->output, blockedOutput);
    EXPECT_TRUE(screen->sticky);

    // It takes the keyboard. The blocked app brought forward under it is hidden again and the
    // screen takes back the focus and the full screen (sway drops the full screen when a window
    // under it is focused): the same screen all along, never left.
    ASSERT_TRUE(waitUntil([&] { return viewsOf(session, ::getpid()).at(0).focused; }, 10)) << session.tree();
    bool left = false;
    const auto screenIsBack = [&] {
        if (!panel.notice()) left = true;
        const auto views = viewsOf(session, blocked);
        if (views.size() != 1 || views[0].visible) return false;
        for (const auto& v : viewsOf(session, ::getpid()))
            if (v.id == screen->id && v.focused && v.fullscreen && v.visible) return true;
        return false;
    };
    int blockedCameForward = 0;
    auto forward = workspace.observe([&](platform::WorkspaceEvent event, const platform::RunningApp& app) {
        if (event == platform::WorkspaceEvent::activated && app.pid == blocked) ++blockedCameForward;
    });
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(workspace.activate(blocked));
        ASSERT_TRUE(waitUntil([&] { return blockedCameForward > round; }, 10)) << "the blocked app never came forward";
        ASSERT_TRUE(waitUntil(screenIsBack, 10))
            << "the block screen did not take back the focus and the full screen: " << session.tree();
        platform::testing::spin(1.0);
        EXPECT_TRUE(screenIsBack()) << session.tree();
        EXPECT_FALSE(left) << "the block screen left when the blocked app came forward under it";
    }
    forward.reset();

    // The user going to another app leaves it, and that app keeps the focus.
    session.command("[pid=" + std::to_string(other) + "] focus");
    ASSERT_TRUE(waitUntil([&] { return viewsOf(session, ::getpid()).empty(); }, 10))
        << "the block screen stayed when the user went to another app: " << session.tree();
    EXPECT_FALSE(panel.notice());
    platform::testing::spin(1.0);
    EXPECT_EQ(workspace.frontmostApplication()->pid, other) << session.tree();

    // Once more over the blocked app, for the keys.
    ASSERT_TRUE(workspace.activate(blocked));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& v : viewsOf(session, ::getpid()))
                if (v.focused && v.fullscreen && v.visible) return true;
            return false;
        },
        10))
        << "no block screen over the blocked app brought forward: " << session.tree();

    // Escape leaves it and hands activation back to the app in front before.
    const auto escapeAt = std::chrono::steady_clock::now();
    const pid_t keys = session.start({"wtype", "-k", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return viewsOf(session, ::getpid()).empty(); }, 10))
        << "the block screen stayed: " << session.tree();
    const double gone = secondsSince(escapeAt);
    EXPECT_FALSE(panel.notice());
    EXPECT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == other; }, 10))
        << "the app in front before is not active again";
    waitUntil([&] { return platform::testing::hasExited(keys); }, 5);

    // The block ends: the hidden app comes back onto its workspace, tiled beside the other.
    const auto releaseAt = std::chrono::steady_clock::now();
    model->commit(AppState{});
    ASSERT_TRUE(waitUntil(
        [&] {
            auto views = viewsOf(session, blocked);
            return views.size() == 1 && views[0].visible && views[0].output == blockedOutput;
        },
        10))
        << session.tree();
    const double released = secondsSince(releaseAt);
    EXPECT_EQ(session.tree().find("_stillwend_hidden"), std::string::npos);
    EXPECT_TRUE(waitUntil([&] { return !workspace.application(blocked)->isHidden; }, 10));
    platform::testing::spin(1.5);
    EXPECT_EQ(workspace.frontmostApplication()->pid, other) << "the released app took the focus";

    std::printf(
        "BlockScreenOnSway: shown in %.2f s, gone %.2f s after Escape, shown again %.2f s after the block "
        "ended\n",
        shown, gone, released);
    model.reset();
    Calendar::unpinCurrent();
}

} // namespace
} // namespace corve::testing
