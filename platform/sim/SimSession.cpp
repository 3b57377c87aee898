/*
 * Simulates a user session: applications, windows, input idle time, power assertions and system
 * events. Workspace calls change the application list immediately, while the resulting events are
 * posted to the run loop and reach observers on a later turn. An observer may therefore find the
 * workspace already further on than the event it receives. Idle times are computed from the
 * timeline's awake clock, and each available flag makes its fake answer as if the facility could
 * not be read.
 */
#include "platform/sim/SimSession.hpp"

#include <algorithm>

#include "platform/sim/SimWorld.hpp"

namespace platform::sim {

SimWorkspace::SimWorkspace(RunLoop& runLoop, const SimTimeline& timeline) : runLoop_(runLoop), timeline_(timeline) {}

// The pointer goes into the apps_ vector, so it is valid only until an application is launched or
// quits.
SimWorkspace::Entry* SimWorkspace::find(std::int32_t pid) {
    for (auto& entry : apps_)
        if (entry.app.pid == pid) return &entry;
    return nullptr;
}

std::vector<RunningApp> SimWorkspace::runningApplications() const {
    std::vector<RunningApp> result;
    if (!available) return result;
    for (const auto& entry : apps_) result.push_back(entry.app);
    return result;
}

std::optional<RunningApp> SimWorkspace::frontmostApplication() const {
    if (!available || !frontmost_) return std::nullopt;
    return application(*frontmost_);
}

std::optional<RunningApp> SimWorkspace::application(std::int32_t pid) const {
    if (!available) return std::nullopt;
    for (const auto& entry : apps_)
        if (entry.app.pid == pid) return entry.app;
    return std::nullopt;
}

bool SimWorkspace::hide(std::int32_t pid) {
    // Recorded before the lookup, so requests for unknown processes are listed too.
    requests.push_back({Action::hide, pid});
    auto entry = find(pid);
    if (!entry) return false;
    entry->app.isHidden = true;
    // Hiding the frontmost application leaves none in front; no other is activated and no event is
    // sent.
    if (frontmost_ == pid) {
        entry->app.isActive = false;
        frontmost_.reset();
    }
    return true;
}

bool SimWorkspace::unhide(std::int32_t pid) {
    requests.push_back({Action::unhide, pid});
    auto entry = find(pid);
    if (!entry) return false;
    entry->app.isHidden = entry->app.hiddenByUs = false;
    return true;
}

bool SimWorkspace::terminate(std::int32_t pid) {
    requests.push_back({Action::terminate, pid});
    auto entry = find(pid);
    if (!entry) return false;
    // The result says that the process was found, not that it ended. The entry must not be used
    // after quit, which erases it.
    if (!entry->ignoresTerminate) quit(pid);
    return true;
}

bool SimWorkspace::activate(std::int32_t pid) {
    requests.push_back({Action::activate, pid});
    auto entry = find(pid);
    if (!entry) return false;
    // An ignored activation still reports success, so the caller learns the outcome only from the
    // state or the event.
    if (entry->ignoresActivate) return true;
    makeFrontmost(pid);
    return true;
}

Subscription SimWorkspace::observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) {
    return observers_.add(
        [observer = std::move(observer)](WorkspaceEvent event, RunningApp app) { observer(event, app); });
}

std::int32_t SimWorkspace::launch(const Launch& launch) {
    Entry entry;
    entry.app.pid = nextPid_++;
    entry.app.bundleID = launch.bundleID;
    entry.app.name = launch.name;
    entry.app.activationPolicy = launch.activationPolicy;
    // A launch date lies the given seconds before the wall clock: 30 means half a minute ago, the
    // default 0 means now.
    if (launch.launchedSecondsAgo) entry.app.launchDate = timeline_.wallNow().adding(-*launch.launchedSecondsAgo);
    entry.ignoresTerminate = launch.ignoresTerminate;
    entry.ignoresActivate = launch.ignoresActivate;
    entry.app.isHidden = entry.app.hiddenByUs = launch.hiddenByAnEarlierRun;
    apps_.push_back(entry);
    emit(WorkspaceEvent::launched, entry.app);
    return entry.app.pid;
}

void SimWorkspace::userActivates(std::int32_t pid) {
    if (find(pid)) makeFrontmost(pid);
}

// Needs a process that is in the list, because the entry is used unchecked; both callers look it
// up first. Activating the current frontmost application again sends no second event.
void SimWorkspace::makeFrontmost(std::int32_t pid) {
    if (frontmost_ == pid) return;
    for (auto& entry : apps_) entry.app.isActive = entry.app.pid == pid;
    auto entry = find(pid);
    entry->app.isHidden = false;
    frontmost_ = pid;
    emit(WorkspaceEvent::activated, entry->app);
}

void SimWorkspace::quit(std::int32_t pid) {
    auto it = std::find_if(apps_.begin(), apps_.end(), [&](const Entry& e) { return e.app.pid == pid; });
    if (it == apps_.end()) return;
    // Copied before the erase so that the event can still carry the application, marked as
    // terminated.
    auto app = it->app;
    app.isTerminated = true;
    app.isActive = false;
    apps_.erase(it);
    if (frontmost_ == pid) frontmost_.reset();
    emit(WorkspaceEvent::terminated, app);
}

void SimWorkspace::setIgnoresTerminate(std::int32_t pid, bool ignores) {
    if (auto entry = find(pid)) entry->ignoresTerminate = ignores;
}

void SimWorkspace::emit(WorkspaceEvent event, const RunningApp& app) {
    // Events raised while unavailable are dropped, not kept for later. Those already posted are
    // still delivered, each with the application as it was when the event was raised.
    if (!available) return;
    runLoop_.post([this, event, app] { observers_.notify(event, app); });
}

std::optional<std::vector<WindowInfo>> SimWindowServer::windows(bool onScreenOnly) const {
    // No value means that the list cannot be read, which differs from an empty list of windows.
    if (!windowList) return std::nullopt;
    if (!onScreenOnly) return windowList;
    std::vector<WindowInfo> result;
    for (const auto& window : *windowList)
        if (window.isOnScreen) result.push_back(window);
    return result;
}

SimInputIdle::SimInputIdle(const SimTimeline& timeline)
    : timeline_(timeline), lastInput_(timeline.awakeUptime()), lastKeyDown_(timeline.awakeUptime()) {}

std::optional<double> SimInputIdle::secondsSinceLastInput() const {
    if (!available) return std::nullopt;
    // The awake clock can jump back on a reboot: last input at 1000 and a clock now at 20 would
    // give -980, which becomes 0.
    return std::max(0.0, timeline_.awakeUptime() - lastInput_);
}

std::optional<double> SimInputIdle::secondsSinceLastKeyDown() const {
    if (!available) return std::nullopt;
    return std::max(0.0, timeline_.awakeUptime() - lastKeyDown_);
}

void SimInputIdle::input(bool keyDown) {
    lastInput_ = timeline_.awakeUptime();
    if (keyDown) lastKeyDown_ = lastInput_;
}

std::optional<bool> SimPowerAssertions::preventsIdleDisplaySleep(std::int32_t pid) const {
    ++queries;
    if (!available) return std::nullopt;
    auto found = keepsDisplayAwake.find(pid);
    // An unlisted process answers false; only unavailability gives no value.
    return found != keepsDisplayAwake.end() && found->second;
}

Subscription SimSystemEvents::observe(std::function<void(SystemEvent)> observer) {
    return observers_.add(std::move(observer));
}

void SimSystemEvents::emit(SystemEvent event) {
    // Only notifies: sessionEnding is a separate field and must be set by the caller.
    runLoop_.post([this, event] { observers_.notify(event); });
}

} // namespace platform::sim
