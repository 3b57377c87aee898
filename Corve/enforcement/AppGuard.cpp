/*
 * Keeps blocked desktop apps out of sight: a launched app goes to a policy that lets it be, covers
 * it or terminates it, while one that is activated, or found in front by a sweep, is covered.
 * Covering hides the app, remembers it in hidden_ and reports the frame to cover through onCover.
 * That map is what the release and reveal paths work from, so an app hidden without being entered
 * there would not be shown again by them. The callbacks isBlocked, onCover and onTurnedAway are
 * called without a check, so they must be set before start() or sweep(). No lock is taken here:
 * events, delayed steps and direct calls have to come on one thread.
 */
#include "Corve/enforcement/AppGuard.hpp"

#include "kit/enforcement/OverlayPolicy.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace corve {

namespace {

// /proc/<pid>/comm keeps at most this many bytes of a name.
constexpr std::size_t kProcessNameLength = 15;

CGRectValue toCG(const platform::Rect& r) { return CGRectValue{r.x, r.y, r.width, r.height}; }
platform::Rect toRect(const CGRectValue& r) { return platform::Rect{r.x, r.y, r.width, r.height}; }

} // namespace

AppGuard::AppGuard(platform::Workspace& workspace, platform::WindowServer& windowServer,
                   platform::ProcessTable& processes, platform::RunLoop& runLoop, platform::Clocks& clocks)
    : workspace_(workspace), windowServer_(windowServer), processes_(processes), runLoop_(runLoop), clocks_(clocks) {}

bool AppGuard::isSelf(const platform::RunningApp& app) const {
    // Our own windows may carry another identifier on this desktop: the process decides too.
    return (app.bundleID && *app.bundleID == corve) || app.pid == workspace_.ownPID();
}

// Asks the workspace afresh, so delayed steps don't act on an old copy; an app still listed but
// marked terminated counts as gone.
std::optional<platform::RunningApp> AppGuard::stillRunning(std::int32_t pid) const {
    auto app = workspace_.application(pid);
    if (!app || app->isTerminated) return std::nullopt;
    return app;
}

void AppGuard::start() {
    if (started_) return;
    started_ = true;
    observer_ =
        workspace_.observe(lifetime_.guard([this](platform::WorkspaceEvent event, const platform::RunningApp& app) {
            switch (event) {
            case platform::WorkspaceEvent::launched: appDidLaunch(app); break;
            case platform::WorkspaceEvent::activated: appDidActivate(app); break;
            case platform::WorkspaceEvent::terminated: appDidTerminate(app); break;
            }
        }));
    // The app already in front was activated before the observer existed, so it is entered by
    // hand; otherwise the history would lack it until its next activation.
    if (auto front = workspace_.frontmostApplication(); front && front->bundleID)
        history_.activated(*front->bundleID, front->pid);
}

void AppGuard::appDidLaunch(const platform::RunningApp& app) {
    if (!app.bundleID || isSelf(app)) return;
    const std::string bundleID = *app.bundleID;
    // Stays empty when the launch date is unknown, which leaves that case to the policy rather
    // than passing a made-up age.
    std::optional<double> age;
    if (app.launchDate) age = clocks_.now().timeIntervalSince(*app.launchDate);
    const bool blocked = isBlocked(bundleID);
    const bool hasWindows = !windowFrames(app.pid, true).empty();
    const double at = clocks_.uptime();
    const auto decision = policy_.decide(bundleID, blocked, age, hasWindows, at);
    switch (decision.action) {
    case AppGuardAction::allow: return;
    case AppGuardAction::cover: coverStep(app); return;
    case AppGuardAction::terminate: turnAway(app, decision.isRepeat); return;
    }
}

// Terminates at once, then checks twice more on the run loop: the first check asks for termination
// again, the second covers the app instead. Both ask isBlocked anew, so an app unblocked in the
// meantime is left alone.
void AppGuard::turnAway(const platform::RunningApp& app, bool isRepeat) {
    workspace_.terminate(app.pid);
    onTurnedAway(app, isRepeat);
    // Copied because the delayed steps run after this call has returned, when the app reference
    // may no longer be valid.
    const std::int32_t pid = app.pid;
    const std::string bundleID = app.bundleID.value_or("");
    // The process id alone could name a new process later: the follow-ups also want the same app.
    auto same = [this, pid, bundleID]() -> std::optional<platform::RunningApp> {
        auto now = stillRunning(pid);
        if (!now || now->bundleID.value_or("") != bundleID) return std::nullopt;
        return now;
    };
    runLoop_.postAfter(kTerminateAgainAfter, lifetime_.guard([this, same, bundleID] {
        auto now = same();
        if (now && isBlocked(bundleID)) workspace_.terminate(now->pid);
    }));
    runLoop_.postAfter(kCoverAfter, lifetime_.guard([this, same, bundleID] {
        auto now = same();
        if (now && isBlocked(bundleID)) coverStep(*now);
    }));
}

void AppGuard::coverStep(const platform::RunningApp& app) {
    // Measured while its windows are still on screen.
    const auto frame = coverFrame(app.pid);
    workspace_.hide(app.pid);
    // A newer record replaces an older one for the same process, so repeated covering leaves one
    // entry.
    hidden_.insert_or_assign(app.pid, app);
    onCover(app, frame);
}

void AppGuard::appDidActivate(const platform::RunningApp& app) {
    if (!app.bundleID) return;
    // Recorded before the checks below, so our own and blocked apps enter the history too;
    // previousApp() passes the block test along when it looks for a target.
    history_.activated(*app.bundleID, app.pid);
    if (isSelf(app)) return;
    if (!isBlocked(*app.bundleID)) return;
    coverStep(app);
}

void AppGuard::appDidTerminate(const platform::RunningApp& app) {
    // Process ids are reused: an entry left behind could later be taken for an unrelated process.
    history_.terminated(app.pid);
    hidden_.erase(app.pid);
}

void AppGuard::sweep(bool release) {
    // Read once before the loop, since hiding apps on the way may bring another one to the front.
    const auto front = workspace_.frontmostApplication();
    for (const auto& app : workspace_.runningApplications()) {
        if (app.activationPolicy != platform::ActivationPolicy::regular || !app.bundleID) continue;
        if (isSelf(app)) continue;
        if (!isBlocked(*app.bundleID)) continue;
        if (front && front->pid == app.pid) {
            coverStep(app);
        } else if (!app.isHidden) {
            workspace_.hide(app.pid);
            hidden_.insert_or_assign(app.pid, app);
        } else if (app.hiddenByUs) {
            // Hidden by an earlier run that was killed or crashed: remembered, to be shown at the end.
            hidden_.try_emplace(app.pid, app);
        }
        // Hidden by the user already: left alone and not remembered, so it is never shown for them.
    }
    if (release) releaseUnblocked();
}

void AppGuard::releaseUnblocked() {
    if (hidden_.empty()) return;
    // Taken out while walking, so that a call made from inside the walk starts a list of its own.
    auto walk = std::move(releaseWalk_);
    // The list keeps its storage between passes. If the last pass held five entries and two are
    // hidden now, this drops the other three, which would otherwise be walked again.
    walk.resize(hidden_.size());
    std::size_t n = 0;
    for (const auto& [pid, app] : hidden_) {
        walk[n].first = pid;
        walk[n].second.assign(app.bundleID ? std::string_view(*app.bundleID) : std::string_view());
        ++n;
    }
    for (const auto& [pid, bundleID] : walk) {
        const auto now = workspace_.application(pid);
        if (!now) {
            // The desktop cannot name it just now (busy, or away for a moment): while its process
            // runs it stays remembered, to be shown on a later pass; its end or termination forgets it.
            if (!processes_.name(pid)) hidden_.erase(pid);
            continue;
        }
        if (!now->isTerminated && isBlocked(bundleID)) continue;
        // A terminated app skips this and is only forgotten; one no longer blocked is shown first.
        if (!now->isTerminated) workspace_.unhide(pid);
        hidden_.erase(pid);
    }
    releaseWalk_ = std::move(walk);
}

void AppGuard::reveal(std::string_view bundleID) {
    // Walks a copy because entries are erased on the way. Every remembered process with this
    // identifier is shown, without asking isBlocked.
    const auto copy = hidden_;
    for (const auto& [pid, app] : copy) {
        if (!app.bundleID || *app.bundleID != bundleID) continue;
        workspace_.unhide(pid);
        hidden_.erase(pid);
        activate(pid, false);
    }
}

// Tries at most twice: activate(pid, false) checks the front app after the delay and, if another
// is there, calls activate(pid, true), whose own check returns at once.
void AppGuard::activate(std::int32_t pid, bool retried) {
    workspace_.activate(pid);
    runLoop_.postAfter(kConfirmActivationAfter, lifetime_.guard([this, pid, retried] {
        if (retried) return;
        const auto front = workspace_.frontmostApplication();
        if (front && front->pid == pid) return;
        if (stillRunning(pid)) activate(pid, true);
    }));
}

std::optional<platform::RunningApp> AppGuard::previousApp() const {
    auto entry =
        history_.backTarget(corve, isBlocked, [this](std::int32_t pid) { return stillRunning(pid).has_value(); });
    if (!entry) return std::nullopt;
    // Looked up again because the history gives only an entry; an app that ended since the test
    // above yields nothing.
    return stillRunning(entry->pid);
}

// An unreadable window list gives the same empty result as an app without windows. Only windows on
// layer 0 count.
std::vector<platform::Rect> AppGuard::windowFrames(std::int32_t pid, bool onScreenOnly) const {
    std::vector<platform::Rect> frames;
    const auto windows = windowServer_.windows(onScreenOnly);
    if (!windows) return frames;
    for (const auto& window : *windows) {
        if (window.ownerPID != pid || window.layer != 0) continue;
        if (onScreenOnly && !window.isOnScreen) continue;
        // Written as negated comparisons so that a NaN size is rejected too.
        if (!(window.bounds.width >= kMinWindowWidth) || !(window.bounds.height >= kMinWindowHeight)) continue;
        frames.push_back(window.bounds);
    }
    return frames;
}

std::vector<platform::Rect> AppGuard::screenFrames() const {
    std::vector<platform::Rect> frames;
    for (const auto& screen : windowServer_.screens()) frames.push_back(screen.frame);
    return frames;
}

std::optional<platform::Rect> AppGuard::coverFrame(std::int32_t pid) const {
    auto windows = windowFrames(pid, true);
    // An app with nothing on screen, such as one already hidden, is measured by its off-screen
    // windows instead.
    if (windows.empty()) windows = windowFrames(pid, false);
    std::vector<CGRectValue> rects, screens;
    for (const auto& w : windows) rects.push_back(toCG(w));
    for (const auto& s : screenFrames()) screens.push_back(toCG(s));
    const auto area = OverlayPolicy::coverArea(rects, screens);
    if (!area) return std::nullopt;
    return toRect(*area);
}

const std::vector<std::string>& AppGuard::screenSharingProcessNames() {
    // Servers that run while someone watches or controls this desktop, cut as the kernel cuts names.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> cut;
        for (std::string name : {"x11vnc", "x0vncserver", "Xvnc", "vino-server", "krfb", "gnome-remote-desktop-daemon",
                                 "xrdp-sesman", "wayvnc"}) {
            // "gnome-remote-desktop-daemon" becomes "gnome-remote-de", while "xrdp-sesman" with 11
            // bytes stays whole. Uncut, the long name could never equal what the kernel reports.
            if (name.size() > kProcessNameLength) name.resize(kProcessNameLength);
            cut.push_back(std::move(name));
        }
        return cut;
    }();
    return names;
}

// Compares whole names, case included. A process list that is missing or empty counts as not
// shared.
bool AppGuard::isScreenShared() const {
    const auto pids = processes_.allPIDs();
    if (!pids || pids->empty()) return false;
    const auto& names = screenSharingProcessNames();
    for (const std::int32_t pid : *pids) {
        if (pid <= 0) continue;
        const auto name = processes_.name(pid);
        if (name && std::find(names.begin(), names.end(), *name) != names.end()) return true;
    }
    return false;
}

bool AppGuard::isPresenting() const {
    const auto windows = windowServer_.windows(true);
    if (!windows) return false;
    const auto& presenters = OverlayPolicy::presentationApps();
    std::vector<OverlayPolicy::Window> kept;
    for (const auto& window : *windows) {
        const auto app = workspace_.application(window.ownerPID);
        if (!app || !app->bundleID || !presenters.contains(*app->bundleID)) continue;
        // Kept with the owner's identifier, so the policy judges only windows of presentation apps
        // against the screens.
        kept.push_back(OverlayPolicy::Window{*app->bundleID, toCG(window.bounds)});
    }
    if (kept.empty()) return false;
    std::vector<CGRectValue> screens;
    for (const auto& s : screenFrames()) screens.push_back(toCG(s));
    return OverlayPolicy::isPresenting(kept, screens);
}

} // namespace corve
