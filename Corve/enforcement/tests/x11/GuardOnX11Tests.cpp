// The model and the enforcer over the X11 workspace of a private Xvfb with openbox; the launch agent,
// notices and the other services are simulated.
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/shell/MacModel.hpp"
#include "DesktopServices.hpp"
#include "kit/enforcement/GuardState.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/Store.hpp"
#include "platform/MemoryUserDefaults.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/tests/x11/Backend.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace corve::testing {
namespace {

using platform::testing::secondsSince;
using platform::testing::waitUntil;

std::uint32_t wmState(const platform::testing::XSession& session, xcb_window_t window) {
    const auto values = session.property32(window, "WM_STATE");
    return values.empty() ? 0 : values[0];
}

std::optional<GuardState> readGuard(const std::filesystem::path& folder) {
    auto bytes = platform::posix::read(GuardState::url(folder));
    if (!bytes) return std::nullopt;
    try {
        return json::decodeText<GuardState>(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TEST(GuardOnX11, BlockedStandinIsTurnedAwayCoveredAndReleased) {
    if (!onPath("Xvfb") || !onPath("openbox")) GTEST_SKIP() << "Xvfb and openbox are needed (scripts/bootstrap)";
    constexpr int kIconic = 3, kNormal = 1;
    const std::string standin = CORVE_ENFORCER_STANDIN;
    Calendar::pinCurrent("Europe/Berlin", "en_US");

    platform::testing::XSession session;
    ScopedEnv data("XDG_DATA_HOME", (session.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (session.dir / "config").string());
    platform::testing::Backend backend(session);
    SimulatedServices sim(backend.runLoop);
    platform::testing::CapturingLogger logger;
    DesktopPlatform parts(sim, {backend.runLoop, backend.clocks, backend.workspace(), backend.windowServer(),
                                backend.inputIdle(), logger});
    const platform::Platform& platform = parts.platform;
    auto& files = parts.files;
    const std::filesystem::path folder = files.applicationSupportFolder() / "Corve";

    // One stand-in runs before the block.
    const pid_t before = session.start({standin});
    const xcb_window_t beforeWindow = session.waitForWindow(before);
    ASSERT_NE(beforeWindow, XCB_NONE);
    // Old enough not to count as just launched when the block starts.
    platform::testing::spin(3.5);

    // A running harder session over the stand-in's app id.
    files.createDirectories(folder);
    BlockTargets targets;
    targets.apps.push_back(AppRule{"corve-standin", AppRule::Level::block});
    AppState state;
    state.rules.push_back(
        Rule::blockNow("Stand-ins", 60, Difficulty::harder, targets, std::nullopt, backend.clocks.now()));
    Store(folder / "state.json").save(state);

    BlockPanel panel;
    std::vector<std::string> printed;
    Enforcer::Links links;
    links.print = [&](std::string_view line) { printed.emplace_back(line); };
    links.resources = std::nullopt;
    MacModel::Services services;
    services.makeEnforcer = Enforcer::factory(platform, links);
    services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
    services.blockPanel = &panel;
    services.stateFolder = folder;
    sim.defaults.setBool(MacModel::kOnboardedKey, true);
    auto model = std::make_unique<MacModel>(platform, services);
    model->markStarted();
    model->evaluate();
    ASSERT_TRUE(model->enforcer());
    auto& enforcer = static_cast<Enforcer&>(*model->enforcer());

    // guard.json holds the hold, with this process's id.
    ASSERT_TRUE(waitUntil([&] { return readGuard(folder) && readGuard(folder)->holdUntil; }, 10));
    EXPECT_EQ(readGuard(folder)->pid, ::getpid());

    // A stand-in started during the block is closed politely and exits 0.
    const auto launchAt = std::chrono::steady_clock::now();
    const pid_t during = session.start({standin});
    int status = -1;
    ASSERT_TRUE(waitUntil([&] { return ::waitpid(during, &status, WNOHANG) == during; }, 15))
        << "the stand-in started during the block is still running";
    const double turnedAway = secondsSince(launchAt);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(turnedAway, 3.0 * 4) << "sanitizers and a small machine get a margin; the target is 3 s";

    // The earlier one, hidden by the sweep, is activated: iconic again and covered with its frame.
    const bool hiddenBySweep = waitUntil([&] { return wmState(session, beforeWindow) == kIconic; }, 10);
    if (!hiddenBySweep) {
        for (const auto& app : backend.workspace().runningApplications())
            std::printf("app %d %s hidden=%d policy=%d\n", app.pid, app.bundleID.value_or("-").c_str(), app.isHidden,
                        static_cast<int>(app.activationPolicy));
        std::printf("blocking %zu hidden %zu wmstate %u before %d\n", enforcer.blocking().size(),
                    enforcer.apps().hidden().size(), wmState(session, beforeWindow), before);
    }
    ASSERT_TRUE(hiddenBySweep);
    panel.dismiss();
    const int shows = panel.shows();
    const auto activateAt = std::chrono::steady_clock::now();
    backend.workspace().activate(before);
    ASSERT_TRUE(waitUntil([&] { return panel.shows() > shows && wmState(session, beforeWindow) == kIconic; }, 10));
    const double covered = secondsSince(activateAt);
    ASSERT_TRUE(panel.notice());
    ASSERT_TRUE(panel.notice()->thing.asApp());
    EXPECT_EQ(panel.notice()->thing.asApp()->bundleID, "corve-standin");
    // The window manager animates iconifying, so the frame read while covering may be caught shrinking:
    // the cover area's size rules are checked on the simulation; here it must be the window's, not none.
    ASSERT_TRUE(panel.frame());
    EXPECT_GT(panel.frame()->width, 0);
    EXPECT_GT(panel.frame()->height, 0);

    // The block ends: the stand-in is shown again and guard.json carries no hold.
    const auto releaseAt = std::chrono::steady_clock::now();
    model->commit(AppState{});
    ASSERT_TRUE(waitUntil([&] { return wmState(session, beforeWindow) == kNormal; }, 10));
    const double released = secondsSince(releaseAt);
    ASSERT_TRUE(waitUntil([&] { return readGuard(folder) && !readGuard(folder)->holdUntil; }, 10));
    EXPECT_FALSE(enforcer.isBlocked("corve-standin"));
    EXPECT_TRUE(std::none_of(printed.begin(), printed.end(),
                             [](const std::string& l) { return l.starts_with("Corve: app blocking"); }));

    std::printf("GuardOnX11: turned away in %.2f s, covered in %.2f s, released in %.2f s\n", turnedAway, covered,
                released);
    model.reset();
    Calendar::unpinCurrent();
}

} // namespace
} // namespace corve::testing
