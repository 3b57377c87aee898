#include "platform/linux/CompositorDesktop.hpp"
#include "platform/linux/ProcTable.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::linux_backend {
namespace {

int openPidfd(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// SIGTERM through the pidfd, so that a process id used again meanwhile is never hit.
void terminateThrough(int pidfd) {
#ifdef SYS_pidfd_send_signal
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0);
#else
    (void)pidfd;
#endif
}

} // namespace

std::string quotedArgument(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') continue;
        out += c;
    }
    out += '"';
    return out;
}

CompositorDesktop::CompositorDesktop(std::unique_ptr<CompositorConnection> connection, std::unique_ptr<InputIdle> idle,
                                     RunLoop& runLoop, Clocks& clocks, Logger& logger, DesktopEntryIndex& entries)
    : connection_(std::move(connection)),
      idle_(std::move(idle)),
      runLoop_(runLoop),
      clocks_(clocks),
      logger_(logger),
      entries_(entries) {
    connection_->subscribe(lifetime_.guard([this] { refresh(); }));
    refresh();
    if (!ready_ && alive_)
        logger_.log(LogLevel::info, kCategory,
                    "the compositor has not answered yet: the workspace is unavailable until it does");
    opened_ = true;
}

CompositorDesktop::~CompositorDesktop() {
    std::lock_guard lock(focusRecord_->mutex);
    focusRecord_->window.reset();
}

std::int32_t CompositorDesktop::ownPID() const { return static_cast<std::int32_t>(::getpid()); }

void CompositorDesktop::recordFocus() {
    std::optional<FocusedWindow> focused;
    for (const auto& w : state_.windows)
        if (w.focused) focused = FocusedWindow{w.pid, w.title};
    std::lock_guard lock(focusRecord_->mutex);
    focusRecord_->window = std::move(focused);
}

std::function<std::optional<FocusedWindow>()> CompositorDesktop::focusReader() {
    return [record = focusRecord_]() -> std::optional<FocusedWindow> {
        std::lock_guard lock(record->mutex);
        return record->window;
    };
}

void CompositorDesktop::refresh() {
    if (!connection_->isReady()) return;
    auto state = connection_->read();
    if (!state) {
        if (!alive_) return;
        alive_ = false;
        logger_.log(LogLevel::warning, kCategory,
                    "the compositor stopped answering: the workspace and the window list are unavailable");
        state_ = {};
        recordFocus();
        apps_.clear();
        order_.clear();
        frontmost_.reset();
        return;
    }
    // A connection that reads again after it stopped (KWin started again and runs our script anew).
    if (!alive_) {
        alive_ = true;
        logger_.log(LogLevel::info, kCategory, "the compositor answers again: the workspace is back");
    }
    state_ = std::move(*state);
    recordFocus();
    // A window put away while it had the focus: where the focus went next is the compositor's pick,
    // not the user's, and the panel takes it back. Until it has, the pick is not told as the front
    // app: the panel's owner would take it for the user leaving (its word can come after the
    // toolkit's that the panel is active again).
    bool pickedByCompositor = false;
    if (hidFocused_) {
        const auto focused = std::find_if(state_.windows.begin(), state_.windows.end(),
                                          [](const CompositorWindow& w) { return w.focused; });
        if (focused == state_.windows.end() || focused->id != *hidFocused_) {
            hidFocused_.reset();
            pickedByCompositor = true;
            if (presented_) holdFront();
        }
    }
    regroup();
    if (!ready_ && opened_) logger_.log(LogLevel::info, kCategory, "the compositor answers now");
    ready_ = true;
    started_ = true;
    keepPresented(pickedByCompositor, true);
}

void CompositorDesktop::holdFront() {
    frontHeld_ = true;
    const int hold = ++frontHolds_;
    // A panel that never gets the focus back does not hide the front app for long.
    runLoop_.postAfter(kFrontHoldLimit, lifetime_.guard([this, hold] {
        if (hold == frontHolds_) releaseFront();
    }));
}

void CompositorDesktop::releaseFront() {
    if (!frontHeld_) return;
    frontHeld_ = false;
    followFocus();
}

void CompositorDesktop::followFocus() {
    std::optional<std::int32_t> focused;
    for (const auto& w : state_.windows)
        if (w.pid > 0 && w.focused) focused = w.pid;
    if (frontHeld_) {
        if (focused != ownPID()) return;
        frontHeld_ = false;
    }
    if (focused != frontmost_) {
        frontmost_ = focused;
        if (focused && started_) announce(WorkspaceEvent::activated, describe(*focused));
    }
}

void CompositorDesktop::regroup() {
    std::map<std::int32_t, const CompositorWindow*> first;
    for (const auto& w : state_.windows)
        if (w.pid > 0) first.emplace(w.pid, &w);
    std::vector<RunningApp> ended;
    for (auto it = apps_.begin(); it != apps_.end();) {
        if (first.contains(it->first)) {
            ++it;
            continue;
        }
        RunningApp app = it->second;
        app.isTerminated = true;
        app.isActive = false;
        ended.push_back(app);
        order_.erase(std::remove(order_.begin(), order_.end(), it->first), order_.end());
        it = apps_.erase(it);
    }
    std::vector<std::int32_t> launched;
    for (const auto& [pid, window] : first) {
        if (apps_.contains(pid)) continue;
        RunningApp app;
        app.pid = pid;
        identify(app, *window);
        app.launchDate = launchDateOf(pid, clocks_);
        apps_.emplace(pid, std::move(app));
        order_.push_back(pid);
        launched.push_back(pid);
    }
    for (auto& [pid, app] : apps_) {
        const auto windows = windowsOf(pid);
        app.isHidden =
            !windows.empty() && std::all_of(windows.begin(), windows.end(), [](const auto* w) { return w->stashed; });
        app.hiddenByUs = app.isHidden && std::all_of(windows.begin(), windows.end(), [this](const auto* w) {
                             return w->stashedByUs || stashed_.contains(w->id);
                         });
    }
    // Windows that left our keeping by other means (closed, or shown by the user) are forgotten.
    for (auto it = stashed_.begin(); it != stashed_.end();) {
        const bool stillStashed = std::any_of(state_.windows.begin(), state_.windows.end(),
                                              [&](const auto& w) { return w.id == it->first && w.stashed; });
        it = stillStashed ? std::next(it) : stashed_.erase(it);
    }

    if (started_) {
        for (const auto& app : ended) announce(WorkspaceEvent::terminated, app);
        for (auto pid : launched) announce(WorkspaceEvent::launched, describe(pid));
    }
    // An app that ended is no longer in front, held or not.
    if (frontmost_ && !apps_.contains(*frontmost_)) frontmost_.reset();
    followFocus();
}

void CompositorDesktop::identify(RunningApp& app, const CompositorWindow& window) const {
    const auto entries = entries_.entries();
    const DesktopEntry* entry = nullptr;
    if (!window.appID.empty()) {
        entry = entries->byID(window.appID);
        if (!entry) entry = entries->byWindowClass(window.appID);
    }
    if (!entry) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(app.pid) + "/exe", ec);
        if (!ec) {
            auto name = exe.filename().string();
            if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
            entry = entries->byProgram(name);
        }
    }
    if (entry) {
        app.bundleID = entry->bundleID;
        app.name = entry->name;
    } else if (!window.appID.empty()) {
        app.bundleID = window.appID;
        app.name = window.appID;
    } else {
        std::ifstream comm("/proc/" + std::to_string(app.pid) + "/comm");
        std::getline(comm, app.name);
    }
}

RunningApp CompositorDesktop::describe(std::int32_t pid) const {
    RunningApp app = apps_.at(pid);
    app.isActive = frontmost_ == pid;
    return app;
}

void CompositorDesktop::announce(WorkspaceEvent event, const RunningApp& app) {
    runLoop_.post(lifetime_.guard([this, event, app] { observers_.notify(event, app); }));
}

Subscription CompositorDesktop::observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) {
    return observers_.add(
        [observer = std::move(observer)](WorkspaceEvent event, RunningApp app) { observer(event, app); });
}

std::vector<RunningApp> CompositorDesktop::runningApplications() const {
    std::vector<RunningApp> result;
    result.reserve(order_.size());
    for (auto pid : order_) result.push_back(describe(pid));
    return result;
}

std::optional<RunningApp> CompositorDesktop::frontmostApplication() const {
    if (!frontmost_) return std::nullopt;
    return describe(*frontmost_);
}

std::optional<RunningApp> CompositorDesktop::application(std::int32_t pid) const {
    if (!apps_.contains(pid)) return std::nullopt;
    return describe(pid);
}

std::vector<const CompositorWindow*> CompositorDesktop::windowsOf(std::int32_t pid) const {
    std::vector<const CompositorWindow*> result;
    for (const auto& w : state_.windows)
        if (w.pid == pid) result.push_back(&w);
    return result;
}

bool CompositorDesktop::hide(std::int32_t pid) {
    if (!isAvailable() || !apps_.contains(pid)) return false;
    // sway gives the focus to what is left where a window was put away, even when another had it
    // (on another workspace, which it then shows): the focus goes back to the window that had it.
    std::optional<CompositorWindow> elsewhere;
    for (const auto& w : state_.windows)
        if (w.focused && w.pid != pid) elsewhere = w;
    bool any = false;
    for (const auto* w : windowsOf(pid)) {
        if (w->stashed) continue;
        // Shown from out of sight by other means than ours (the user's focus, while a block held):
        // where it was before we first put it away still counts, not where that showing put it.
        const StashRecord place =
            w->stashedByUs ? *w->stashedByUs : StashRecord{w->workspace, w->floating, w->frame, w->workspaceFocus};
        const bool focused = w->focused;
        const std::string id = w->id;
        if (connection_->stash(*w, place)) {
            stashed_[id] = place;
            if (focused) hidFocused_ = id;
            any = true;
        }
    }
    if (any && elsewhere) connection_->focus(*elsewhere);
    return any || apps_.at(pid).isHidden;
}

bool CompositorDesktop::unhide(std::int32_t pid) {
    if (!isAvailable() || !apps_.contains(pid)) return false;
    // The focus stays where it is: a compositor that focuses what it shows gives it back.
    std::optional<CompositorWindow> focused;
    for (const auto& w : state_.windows)
        if (w.focused && w.pid != pid) focused = w;
    bool any = false;
    std::set<std::string> workspaces; // where windows came back
    for (const auto* w : windowsOf(pid)) {
        if (connection_->restoresOnlyItsOwn()) {
            any = connection_->restore(*w, StashRecord{w->workspace, w->floating, w->frame, false}) || any;
            continue;
        }
        // Only what this program put away comes back: the user's own scratchpad stays as it is. One
        // we asked to put away that the compositor has not yet reported away comes back too; one an
        // earlier process of ours put away is found by the record the compositor keeps with it.
        const auto place = stashed_.find(w->id);
        if (!w->stashed && place == stashed_.end()) continue;
        const StashRecord* record = place != stashed_.end() ? &place->second
                                    : w->stashedByUs        ? &*w->stashedByUs
                                                            : nullptr;
        if (!record || !connection_->restore(*w, *record)) continue;
        any = true;
        workspaces.insert(record->workspace);
        if (record->workspaceFocus) workspaceFocusBack_[record->workspace] = w->id;
    }
    // The window its workspace had focused gets that focus back, as the user left it there.
    for (const auto& workspace : workspaces) {
        const auto back = workspaceFocusBack_.find(workspace);
        if (back == workspaceFocusBack_.end()) continue;
        const auto window = std::find_if(state_.windows.begin(), state_.windows.end(),
                                         [&](const CompositorWindow& w) { return w.id == back->second; });
        if (window != state_.windows.end()) connection_->focus(*window);
        // Kept while others hidden from there are still away.
        const bool more = std::any_of(state_.windows.begin(), state_.windows.end(), [&](const CompositorWindow& w) {
            if (!w.stashed || w.pid == pid) return false;
            const auto place = stashed_.find(w.id);
            const auto* record = place != stashed_.end() ? &place->second : w.stashedByUs ? &*w.stashedByUs : nullptr;
            return record && record->workspace == workspace;
        });
        if (window == state_.windows.end() || !more) workspaceFocusBack_.erase(back);
    }
    if (any && focused) connection_->focus(*focused);
    return any;
}

bool CompositorDesktop::activate(std::int32_t pid) {
    if (!isAvailable() || !apps_.contains(pid)) return false;
    const auto windows = windowsOf(pid);
    const CompositorWindow* target = nullptr;
    for (const auto* w : windows)
        if (!w->stashed) {
            target = w;
            break;
        }
    if (!target) {
        if (windows.empty()) return false;
        // All out of sight: what we put away comes back where it was, and the front one takes the focus.
        unhide(pid);
        target = windows.front();
    }
    return connection_->focus(*target);
}

bool CompositorDesktop::terminate(std::int32_t pid) {
    if (!isAvailable() || !apps_.contains(pid) || pid == ownPID()) return false;
    bool any = false;
    for (const auto* w : windowsOf(pid)) any = connection_->close(*w) || any;
    if (!any) return false;
    // A program that ignores the close gets SIGTERM after the grace, through a pidfd taken now.
    const int pidfd = openPidfd(pid);
    if (pidfd >= 0) {
        runLoop_.postAfter(kTerminateGrace, [pidfd] {
            terminateThrough(pidfd);
            ::close(pidfd);
        });
    }
    return true;
}

std::optional<std::vector<WindowInfo>> CompositorDesktop::windows(bool onScreenOnly) const {
    if (!isAvailable()) return std::nullopt;
    std::vector<WindowInfo> result;
    result.reserve(state_.windows.size());
    for (const auto& w : state_.windows) {
        if (onScreenOnly && !w.onScreen) continue;
        result.push_back(WindowInfo{w.pid, 0, w.bounds, w.onScreen});
    }
    return result;
}

std::vector<ScreenInfo> CompositorDesktop::screens() const {
    std::vector<ScreenInfo> result;
    for (const auto& o : state_.outputs) {
        ScreenInfo screen{o.frame, o.visibleFrame};
        // The output at the origin leads, as the primary one would.
        if (o.frame.x == 0 && o.frame.y == 0)
            result.insert(result.begin(), screen);
        else
            result.push_back(screen);
    }
    return result;
}

const CompositorOutput* CompositorDesktop::outputAt(const Rect& frame) const {
    const Point centre{frame.x + frame.width / 2, frame.y + frame.height / 2};
    for (const auto& o : state_.outputs)
        if (o.frame.contains(centre)) return &o;
    for (const auto& o : state_.outputs)
        if (o.frame.x == 0 && o.frame.y == 0) return &o;
    return state_.outputs.empty() ? nullptr : &state_.outputs.front();
}

bool CompositorDesktop::present(const std::string& title, const Rect& frame) {
    if (!alive_) return false;
    const bool moved = !presented_ || presented_->title != title || presented_->frame != frame;
    if (moved) presented_ = Presented{title, frame, {}, 0, false, false};
    keepPresented(true, false);
    return true;
}

void CompositorDesktop::withdraw() {
    presented_.reset();
    // Nothing takes the focus back now: the compositor's pick is the front app.
    releaseFront();
}

void CompositorDesktop::keepPresented(bool takeFocus, bool look) {
    if (!presented_) return;
    const auto own = ownPID();
    const CompositorWindow* panel = nullptr;
    for (const auto& w : state_.windows)
        if (w.pid == own && w.title == presented_->title) panel = &w;
    if (!panel) return; // not mapped yet, or not titled yet: its event brings us back here
    // The focus is the panel's when it asks (a show or a make-key), when the compositor picked the
    // next window after one under it was put away, or when the user is on it; a window the user
    // focuses, or the desktop, keeps it (the panel's owner takes that as the user leaving).
    // The full screen goes with the focus. sway takes it away when a window under the panel is
    // focused, and may answer the placement that gives it back with the panel focused but not full
    // screen (its answer to the blocked app's hide and our placement crossing): so the placement is
    // applied again whenever the panel should have the focus and is not full screen, up to
    // kPlacementRetries readings in a row that find our own placement without it, so that a
    // compositor that refuses is not asked on and on.
    Presented& p = *presented_;
    const bool placed = p.placedID == panel->id;
    if (look) {
        if (panel->fullscreen)
            p.unanswered = 0;
        else if (p.placedSinceLook)
            ++p.unanswered;
        p.placedSinceLook = false;
        p.focusedSinceLook = false;
    }
    const bool wantsFocus = takeFocus || panel->focused;
    const bool again = placed && wantsFocus && connection_->tellsFullscreen() && !panel->fullscreen &&
                       !p.placedSinceLook && p.unanswered < kPlacementRetries;
    if (!placed || again) {
        const auto* output = outputAt(p.frame);
        if (!output) return;
        p.placedID = panel->id;
        p.placedSinceLook = true;
        connection_->present(*panel, *output);
        return;
    }
    if (takeFocus && !panel->focused && !p.focusedSinceLook) p.focusedSinceLook = connection_->focus(*panel);
}

} // namespace platform::linux_backend
