/*
 * Checks what the enforcer does with running apps that a rule blocks: quit them, cover them with a
 * hide and a notice, or leave them alone. The tests change a simulated desktop, let the enforcer
 * react through settle(), tick() or an advance of the clock, then read the request log, the panel
 * and the set of hidden apps. That set matters as much as the log, because it decides which apps
 * are shown again when a block ends. Rules are edited directly in the host's state, so the tests
 * follow an edit with tick().
 */
#include "Corve/enforcement/tests/EnforcerWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corve::testing {
namespace {

using Action = platform::sim::SimWorkspace::Action;

// Counts exact matches of action and process id over the whole log, which grows until a test
// clears it. Expectations are therefore totals so far, not what the last step added.
int count(const EnforcerWorld& w, Action action, std::int32_t pid) {
    return static_cast<int>(std::count(w.world.workspace.requests.begin(), w.world.workspace.requests.end(),
                                       platform::sim::SimWorkspace::Request{action, pid}));
}

// An enforcer running a block over the game, with its first pass done.
struct GuardWorld : EnforcerWorld {
    GuardWorld() {
        // The rule goes in before the first tick, so a game launched later meets a block already
        // in force.
        host.state.rules.push_back(appSession(wall(), {"com.example.game"}));
        started().tick();
    }
    std::int32_t launchGame(std::optional<double> secondsAgo, bool ignoresTerminate = false) {
        return world.workspace.launch({.bundleID = "com.example.game",
                                       .name = "Game",
                                       .launchedSecondsAgo = secondsAgo,
                                       .ignoresTerminate = ignoresTerminate});
    }
    // The next process id the simulated workspace gives out has this window.
    void windowFor(std::int32_t pid, double width, double height) {
        // Replaces the whole list, so only one window exists at a time.
        world.windowServer.windowList = std::vector<platform::WindowInfo>{{pid, 0, {100, 100, width, height}, true}};
    }
};

TEST(AppGuard, LaunchIsTurnedAwayOrCoveredByAgeAndWindows) {
    struct Case {
        std::optional<double> age;
        double width;
        bool covered;
    };
    const Case cases[] = {
        {2.9, 800, false},        // just started: quit whatever it shows
        {5, 80, true},            // older, with a window of at least 80 × 60
        {5, 79, false},           // a window too narrow counts as none
        {std::nullopt, 10, true}, // no launch date: covered
    };
    // A new world for each case restarts the process ids, which lets the window be set up for 501
    // before the launch.
    for (const auto& c : cases) {
        GuardWorld w;
        w.windowFor(501, c.width, 60);
        const auto pid = w.launchGame(c.age);
        ASSERT_EQ(pid, 501);
        w.settle();
        EXPECT_EQ(count(w, Action::hide, pid), c.covered ? 1 : 0) << c.width;
        EXPECT_EQ(count(w, Action::terminate, pid), c.covered ? 0 : 1) << c.width;
        ASSERT_TRUE(w.panel.notice());
        // The case without a launch date is covered although its window is only 10 wide, so its
        // frame is left unchecked. A quit app's notice goes to turnedAwayFrame(), even at age 2.9
        // with a window 800 wide.
        if (c.covered && c.width >= 80) {
            EXPECT_EQ(w.panel.frame(), (platform::Rect{100, 100, c.width, 60}));
        } else if (!c.covered) {
            EXPECT_EQ(w.panel.frame(), w.enforcer->turnedAwayFrame());
        }
    }
}

TEST(AppGuard, RepeatedTurnAwayWithinTenSecondsShowsNothing) {
    GuardWorld w;
    w.launchGame(0.5);
    w.settle();
    EXPECT_EQ(w.panel.shows(), 1);
    w.world.advance(9);
    w.launchGame(0.5);
    w.settle();
    EXPECT_EQ(w.panel.shows(), 1);
    // The quiet period silences only the notice: the second launch, process 502, is still quit.
    EXPECT_EQ(count(w, Action::terminate, 502), 1);
    // The third launch comes about 20 s after the first and 11 s after the second, so it lies
    // outside the ten seconds counted from either.
    w.world.advance(11);
    w.launchGame(0.5);
    w.settle();
    EXPECT_EQ(w.panel.shows(), 2);
}

TEST(AppGuard, StubbornAppIsAskedAgainThenCoveredUnlessTheBlockEnded) {
    for (const bool blockEnds : {false, true}) {
        GuardWorld w;
        const auto pid = w.launchGame(0.5, /*ignoresTerminate=*/true);
        w.settle();
        ASSERT_EQ(count(w, Action::terminate, pid), 1);
        if (blockEnds) {
            w.host.state.rules.clear();
            w.enforcer->tick();
        }
        // No tick() follows the launch when the block stays, so the second quit request comes from
        // work the enforcer scheduled itself. Once the block has ended that work must do nothing,
        // and the total stays at 1.
        w.world.advance(1.0);
        EXPECT_EQ(count(w, Action::terminate, pid), blockEnds ? 1 : 2);
        EXPECT_EQ(count(w, Action::hide, pid), 0);
        // At 2.5 s after the first request the app is hidden instead of being asked a third time.
        // That brings a second notice, hence 2 shows against 1 when the block ended.
        w.world.advance(1.5);
        EXPECT_EQ(count(w, Action::hide, pid), blockEnds ? 0 : 1);
        EXPECT_EQ(w.enforcer->apps().hidden().contains(pid), !blockEnds);
        EXPECT_EQ(w.panel.shows(), blockEnds ? 1 : 2);
    }
}

TEST(AppGuard, ActivationCoversAndSelfIsNeverTouched) {
    GuardWorld w;
    const auto pid = w.launchGame(100.0);
    w.windowFor(pid, 400, 300);
    w.settle();
    // Handling the launch may already have hidden the game, so the log is emptied to tie the
    // single hide below to the activation.
    w.world.workspace.requests.clear();
    w.world.workspace.userActivates(pid);
    w.settle();
    EXPECT_EQ(count(w, Action::hide, pid), 1);

    // Our own process, under any identifier, even when an allow-only block would catch it.
    Rule allowOnly = appSession(w.wall(), {"org.example.editor"});
    allowOnly.allowOnly = true;
    w.host.state.rules = {allowOnly};
    w.enforcer->tick();
    w.world.workspace.ownPid = w.world.workspace.launch({.bundleID = "Corve", .name = "Corve"});
    w.world.workspace.userActivates(w.world.workspace.ownPid);
    w.settle();
    // Runs the sweep over running apps as well, so that both it and the activation are shown to
    // spare the own process.
    w.enforcer->tick();
    EXPECT_EQ(count(w, Action::hide, w.world.workspace.ownPid), 0);
    EXPECT_EQ(count(w, Action::terminate, w.world.workspace.ownPid), 0);
}

TEST(AppGuard, SweepLeavesUserHiddenAndAccessoryAppsAloneAndTakesUpWhatAnEarlierRunHid) {
    // Starts without a rule, unlike GuardWorld, so that the apps are already running when the
    // block begins and the sweep in tick() has to find them.
    EnforcerWorld w;
    auto& enforcer = w.started();
    auto& ws = w.world.workspace;
    const auto shown = ws.launch({.bundleID = "com.example.game", .name = "Game", .launchedSecondsAgo = 100.0});
    const auto userHidden = ws.launch({.bundleID = "com.example.game", .name = "Game", .launchedSecondsAgo = 100.0});
    const auto earlierHidden = ws.launch(
        {.bundleID = "com.example.game", .name = "Game", .launchedSecondsAgo = 100.0, .hiddenByAnEarlierRun = true});
    const auto helper = ws.launch({.bundleID = "com.example.game",
                                   .name = "Game helper",
                                   .activationPolicy = platform::ActivationPolicy::accessory,
                                   .launchedSecondsAgo = 100.0});
    w.settle();
    ws.hide(userHidden);
    // Keeps the hide made on the user's behalf out of the counts below.
    ws.requests.clear();
    w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game"}));
    enforcer.tick();
    EXPECT_EQ(count(w, Action::hide, shown), 1);
    EXPECT_EQ(count(w, Action::hide, userHidden), 0);
    EXPECT_EQ(count(w, Action::hide, helper), 0);
    EXPECT_EQ(count(w, Action::hide, earlierHidden), 0);
    // No new hide is requested for an app that is already hidden, yet it has to enter the set, or
    // the end of the block would leave it hidden.
    EXPECT_TRUE(enforcer.apps().hidden().contains(earlierHidden));
    EXPECT_FALSE(w.panel.notice()); // none of them was frontmost

    // A remembered app that quit is forgotten without an unhide; the block's end shows the rest.
    ws.quit(shown);
    w.host.state.rules.clear();
    enforcer.tick();
    EXPECT_TRUE(enforcer.apps().hidden().empty());
    EXPECT_EQ(count(w, Action::unhide, shown), 0);
    EXPECT_TRUE(ws.application(userHidden)->isHidden);
    EXPECT_EQ(count(w, Action::unhide, earlierHidden), 1);
    EXPECT_FALSE(ws.application(earlierHidden)->isHidden);
}

TEST(AppGuard, AnAppTheDesktopCannotNameWhenItsBlockEndsIsShownOnceItCanUnlessItEnded) {
    for (const bool processRuns : {true, false}) {
        GuardWorld w;
        auto& ws = w.world.workspace;
        w.windowFor(501, 400, 300);
        const auto game = w.launchGame(100.0);
        ASSERT_EQ(game, 501);
        // Gives the game an entry in the process table, which can still tell whether it runs while
        // the workspace is unavailable.
        w.world.processes.processes[game] = {"game", std::nullopt};
        w.settle();
        ASSERT_TRUE(w.enforcer->apps().hidden().contains(game));

        // The block ends while the desktop cannot answer for its apps (nor tell of an app that quit).
        w.host.state.rules.clear();
        ws.available = false;
        if (!processRuns) {
            ws.quit(game);
            w.world.processes.processes.erase(game);
        }
        // No unhide can be sent now. The entry is kept while the process runs, so that a later
        // tick can retry, and dropped when the process is gone.
        w.enforcer->tick();
        EXPECT_EQ(count(w, Action::unhide, game), 0);
        EXPECT_EQ(w.enforcer->apps().hidden().contains(game), processRuns) << processRuns;

        ws.available = true;
        w.enforcer->tick();
        EXPECT_EQ(count(w, Action::unhide, game), processRuns ? 1 : 0) << processRuns;
        EXPECT_FALSE(w.enforcer->apps().hidden().contains(game));
    }
}

TEST(AppGuard, RevealAndPreviousApp) {
    GuardWorld w;
    auto& ws = w.world.workspace;
    const auto editor = ws.launch({.bundleID = "org.example.editor", .name = "Editor"});
    ws.userActivates(editor);
    const auto game = w.launchGame(100.0);
    w.windowFor(game, 400, 300);
    ws.userActivates(game);
    w.settle();
    ASSERT_TRUE(w.enforcer->apps().hidden().contains(game));
    // Back to the editor: the game is blocked.
    ASSERT_TRUE(w.enforcer->apps().previousApp());
    EXPECT_EQ(w.enforcer->apps().previousApp()->pid, editor);
    // A previous app that has quit must not be offered, as there is nothing left to go back to.
    ws.quit(editor);
    w.settle();
    EXPECT_FALSE(w.enforcer->apps().previousApp());

    w.enforcer->apps().reveal("com.example.other");
    EXPECT_TRUE(w.enforcer->apps().hidden().contains(game));
    w.enforcer->apps().reveal("com.example.game");
    EXPECT_FALSE(w.enforcer->apps().hidden().contains(game));
    // Revealing goes by bundle identifier and takes two requests, one to unhide the app and one to
    // bring it forward.
    EXPECT_EQ(count(w, Action::unhide, game), 1);
    EXPECT_EQ(count(w, Action::activate, game), 1);
}

TEST(AppGuard, ScreenSharingNamesAreCutLikeTheKernelCutsThem) {
    EnforcerWorld w;
    auto& enforcer = w.make();
    auto& table = w.world.processes;
    table.processes[10] = {"bash", std::nullopt};
    EXPECT_FALSE(enforcer.apps().isScreenShared());
    // Linux keeps at most 15 characters of a process name, so this daemon appears as
    // "gnome-remote-de", the form used for process 13 below. The full name must not match.
    table.processes[11] = {"gnome-remote-desktop-daemon", std::nullopt}; // never seen whole
    EXPECT_FALSE(enforcer.apps().isScreenShared());
    table.processes[12] = {"x11vnc", std::nullopt};
    EXPECT_TRUE(enforcer.apps().isScreenShared());
    table.processes.erase(12);
    table.processes[13] = {"gnome-remote-de", std::nullopt};
    EXPECT_TRUE(enforcer.apps().isScreenShared());
    // Process 13 is still in the table, but a failed listing counts as no screen sharing.
    table.listingFails = true;
    EXPECT_FALSE(enforcer.apps().isScreenShared());
    // A longer name in the list could never equal a cut one, so its program would go unnoticed.
    for (const auto& name : AppGuard::screenSharingProcessNames()) EXPECT_LE(name.size(), 15u);
}

} // namespace
} // namespace corve::testing
