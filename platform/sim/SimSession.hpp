#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputIdle.hpp"
#include "platform/ObserverList.hpp"
#include "platform/PowerAssertions.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SystemEvents.hpp"
#include "platform/WindowServer.hpp"
#include "platform/Workspace.hpp"

namespace platform::sim {

class SimTimeline;

// The applications of the session as a small state machine. The test plays the user and the
// applications (launch, activate, quit); the code under test sends requests, which are
// recorded and take effect unless the application was told to ignore them.
class SimWorkspace : public Workspace {
public:
    enum class Action { hide, unhide, terminate, activate };
    struct Request {
        Action action;
        std::int32_t pid;
        friend bool operator==(const Request&, const Request&) = default;
    };

    struct Launch {
        std::optional<std::string> bundleID;
        std::string name;
        ActivationPolicy activationPolicy = ActivationPolicy::regular;
        // Seconds before now that the application started; none: it reports no launch date.
        std::optional<double> launchedSecondsAgo = 0.0;
        bool ignoresTerminate = false;
        bool ignoresActivate = false;
        // Out of sight since an earlier run of the code under test hid it.
        bool hiddenByAnEarlierRun = false;
    };

    SimWorkspace(RunLoop& runLoop, const SimTimeline& timeline);

    bool isAvailable() const override { return available; }
    WorkspaceSetup pendingSetup() const override { return available ? WorkspaceSetup::none : setup; }
    std::vector<RunningApp> runningApplications() const override;
    std::optional<RunningApp> frontmostApplication() const override;
    std::optional<RunningApp> application(std::int32_t pid) const override;
    std::int32_t ownPID() const override { return ownPid; }
    bool hide(std::int32_t pid) override;
    bool unhide(std::int32_t pid) override;
    bool terminate(std::int32_t pid) override;
    bool activate(std::int32_t pid) override;
    Subscription observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) override;

    // The test's side. launch() announces the launch; activate the app to bring it forward.
    std::int32_t launch(const Launch& launch);
    void userActivates(std::int32_t pid);
    // The application ends by itself (a crash or a quit).
    void quit(std::int32_t pid);
    void setIgnoresTerminate(std::int32_t pid, bool ignores);

    bool available = true;
    // What an unavailable workspace waits for.
    WorkspaceSetup setup = WorkspaceSetup::none;
    std::int32_t ownPid = 100;
    // Every request of the code under test, in order.
    std::vector<Request> requests;

private:
    struct Entry {
        RunningApp app;
        bool ignoresTerminate = false;
        bool ignoresActivate = false;
    };
    Entry* find(std::int32_t pid);
    void makeFrontmost(std::int32_t pid);
    void emit(WorkspaceEvent event, const RunningApp& app);

    RunLoop& runLoop_;
    const SimTimeline& timeline_;
    std::vector<Entry> apps_; // launch order
    std::optional<std::int32_t> frontmost_;
    std::int32_t nextPid_ = 501;
    ObserverList<WorkspaceEvent, RunningApp> observers_;
};

// Windows, screens and pointer as the test sets them.
class SimWindowServer : public WindowServer {
public:
    std::optional<std::vector<WindowInfo>> windows(bool onScreenOnly) const override;
    std::vector<ScreenInfo> screens() const override { return screenList; }
    std::optional<Point> mouseLocation() const override { return mouse; }

    // Front to back; none: the list cannot be read.
    std::optional<std::vector<WindowInfo>> windowList = std::vector<WindowInfo>{};
    std::vector<ScreenInfo> screenList{ScreenInfo{{0, 0, 1440, 900}, {0, 25, 1440, 875}}};
    std::optional<Point> mouse = Point{720, 450};
};

// Input times follow the timeline's awake clock: the user was last active when input() was
// last called (or when the world began).
class SimInputIdle : public InputIdle {
public:
    explicit SimInputIdle(const SimTimeline& timeline);
    std::optional<double> secondsSinceLastInput() const override;
    std::optional<double> secondsSinceLastKeyDown() const override;

    void input(bool keyDown);
    bool available = true;

private:
    const SimTimeline& timeline_;
    double lastInput_;
    double lastKeyDown_;
};

class SimPowerAssertions : public PowerAssertions {
public:
    std::optional<bool> preventsIdleDisplaySleep(std::int32_t pid) const override;
    std::map<std::int32_t, bool> keepsDisplayAwake;
    bool available = true;
    mutable int queries = 0;
};

// One method per system event: emit().
class SimSystemEvents : public SystemEvents {
public:
    explicit SimSystemEvents(RunLoop& runLoop) : runLoop_(runLoop) {}
    Subscription observe(std::function<void(SystemEvent)> observer) override;
    bool isSessionEnding() const override { return sessionEnding; }
    void emit(SystemEvent event);
    bool sessionEnding = false;

private:
    RunLoop& runLoop_;
    ObserverList<SystemEvent> observers_;
};

} // namespace platform::sim
