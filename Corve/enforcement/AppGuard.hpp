#pragma once

#include "kit/enforcement/AppGuardPolicy.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Clocks.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ProcessTable.hpp"
#include "platform/RunLoop.hpp"
#include "platform/WindowServer.hpp"
#include "platform/Workspace.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corve {

// The frontmost-app guard: watches launches, activations and terminations, hides a blocked app and
// reports it so that the block screen can cover it, turns away a blocked app that is just starting,
// remembers what it hid so it can show it again when its block ends, and hands activation back when
// the user leaves the block screen. It decides nothing itself: its owner gives it the blocked
// predicate, and the kit's policies say cover or turn away. Main loop only. Rectangles are in
// global display coordinates (top-left origin).
class AppGuard {
public:
    static constexpr std::string_view kOwnBundleID = "com.tembrook.corve.mac";
    // A window smaller than this is no window for the launch decision or the cover rectangle.
    static constexpr double kMinWindowWidth = 80;
    static constexpr double kMinWindowHeight = 60;
    // Follow-ups after a turn-away: ask again, then cover what still runs.
    static constexpr double kTerminateAgainAfter = 1.0;
    static constexpr double kCoverAfter = 2.5;
    static constexpr double kConfirmActivationAfter = 0.3;

    AppGuard(platform::Workspace& workspace, platform::WindowServer& windowServer, platform::ProcessTable& processes,
             platform::RunLoop& runLoop, platform::Clocks& clocks);
    AppGuard(const AppGuard&) = delete;
    AppGuard& operator=(const AppGuard&) = delete;

    // Replaced by the owner after construction; called synchronously on the main loop.
    std::function<bool(std::string_view bundleID)> isBlocked = [](std::string_view) { return false; };
    // After the app was hidden and remembered, with the rectangle its windows covered before.
    std::function<void(const platform::RunningApp& app, std::optional<platform::Rect> frame)> onCover =
        [](const platform::RunningApp&, std::optional<platform::Rect>) {};
    // After the app was asked to quit; `isRepeat` when it was turned away a moment ago.
    std::function<void(const platform::RunningApp& app, bool isRepeat)> onTurnedAway = [](const platform::RunningApp&,
                                                                                          bool) {};

    // Starts watching the workspace and seeds the history with the frontmost app; once.
    void start();
    // Hides every running blocked regular app, covers the frontmost one, then releases (unless
    // `release` is false: the caller released just before, with the same verdicts).
    void sweep(bool release = true);
    // Shows again every remembered app that is no longer blocked (or gone) and forgets it.
    void releaseUnblocked();
    // Shows and activates every remembered process of the identifier.
    void reveal(std::string_view bundleID);
    // Hands activation to the process; tried once more when it did not take.
    void activate(std::int32_t pid, bool retried = false);
    // The app to go back to when the user leaves the block screen.
    std::optional<platform::RunningApp> previousApp() const;

    // Ordinary windows (layer 0, at least 80 × 60) of a process, in window-list order.
    std::vector<platform::Rect> windowFrames(std::int32_t pid, bool onScreenOnly) const;
    std::vector<platform::Rect> screenFrames() const;
    // Where the block screen should cover the process's windows; none without windows.
    std::optional<platform::Rect> coverFrame(std::int32_t pid) const;
    // A screen-sharing server runs.
    bool isScreenShared() const;
    // A presentation app shows a window that fills a screen.
    bool isPresenting() const;

    // The screen-sharing servers, as their names appear in the process table.
    static const std::vector<std::string>& screenSharingProcessNames();

    // Handlers of the workspace's events.
    void appDidLaunch(const platform::RunningApp& app);
    void appDidActivate(const platform::RunningApp& app);
    void appDidTerminate(const platform::RunningApp& app);

    const std::map<std::int32_t, platform::RunningApp>& hidden() const { return hidden_; }
    const ActivationHistory& history() const { return history_; }
    // This application's own identifier; its own process counts as itself too.
    std::string corve{kOwnBundleID};

private:
    bool isSelf(const platform::RunningApp& app) const;
    void coverStep(const platform::RunningApp& app);
    void turnAway(const platform::RunningApp& app, bool isRepeat);
    std::optional<platform::RunningApp> stillRunning(std::int32_t pid) const;

    platform::Workspace& workspace_;
    platform::WindowServer& windowServer_;
    platform::ProcessTable& processes_;
    platform::RunLoop& runLoop_;
    platform::Clocks& clocks_;
    AppGuardPolicy policy_;
    ActivationHistory history_;
    std::map<std::int32_t, platform::RunningApp> hidden_;
    // What releaseUnblocked() walks: the hidden apps as they were when it began. Kept between
    // passes so that its names reuse their storage.
    std::vector<std::pair<std::int32_t, std::string>> releaseWalk_;
    platform::Subscription observer_;
    bool started_ = false;
    platform::Lifetime lifetime_;
};

} // namespace corve
