#include "Corve/enforcement/BlockPanel.hpp"

#include "Corve/enforcement/BlockOverlay.hpp"
#include "Corve/shell/EnforcerQueries.hpp"
#include "Corve/shell/MacModel.hpp"
#include "ui/view/PlatformEnvironment.hpp"

#include <algorithm>

namespace corve {

namespace {

std::string displayName(const BlockedThing& thing) {
    if (const auto* app = thing.asApp()) return app->name;
    if (const auto* site = thing.asSite()) return site->host;
    return {};
}

// The app whose windows the screen covers: the app itself, or the browser that shows the page.
std::string appToLookFor(const BlockedThing& thing) {
    if (const auto* app = thing.asApp()) return app->bundleID;
    if (const auto* site = thing.asSite()) return site->browser;
    return {};
}

EnforcerQueries* queriesOf(MacModel* model) {
    return model ? dynamic_cast<EnforcerQueries*>(model->enforcer()) : nullptr;
}

} // namespace

BlockPanel::BlockPanel() = default;

BlockPanel::BlockPanel(const platform::Platform& platform, BlockDesktop& desktop)
    : platform_(platform), desktop_(&desktop) {
    activationObserver_ = desktop.onApplicationActivated(lifetime_.guard([this] { onAppBecameActive(); }));
    // Each change of the front app, in order and as it was then: a quick visit to the screen and on
    // to another app is seen as both steps, and the blocked app in front just before its hide is
    // seen as such even when the desktop has already moved the focus on by the time the event comes.
    workspaceObserver_ = platform.workspace.observe(
        lifetime_.guard([this](platform::WorkspaceEvent event, const platform::RunningApp& app) {
            if (event != platform::WorkspaceEvent::activated) return;
            if (desktop_->placesPanel())
                frontChanged(app.pid, app.bundleID);
            else
                followFront();
        }));
}

BlockPanel::~BlockPanel() {
    frontCheck_.cancel();
    workspaceObserver_.reset();
    activationObserver_.reset();
    if (window_) window_->setKeyMonitor({});
}

std::string BlockPanel::title(const BlockNotice& notice) {
    return "Stillwend: " + displayName(notice.thing) + " is blocked";
}

ui::View BlockPanel::overlayView(const BlockNotice& notice, MacModel* model) {
    auto close = [watch = lifetime_.watch(), this] {
        if (watch.alive()) dismiss();
    };
    ui::View view = makeOverlay ? makeOverlay(notice, close)
                                : ui::View(BlockOverlay{notice, close, [watch = lifetime_.watch(), this](Action a) {
                                                            if (watch.alive()) focusedAction_ = std::move(a);
                                                        }});
    return view.environment([model, platform = platform_ ? &*platform_ : nullptr](ui::Environment& e) {
        e.set<ModelKey>(model);
        if (platform) e.set<ui::PlatformKey>(platform);
    });
}

void BlockPanel::show(BlockNotice notice, MacModel* model, std::optional<platform::Rect> frame, bool makeKey) {
    ++shows_;
    frame_ = frame;
    madeKey_ = makeKey;
    const platform::Rect target = frame ? *frame : targetFrame(notice.thing);
    const platform::Rect fitted = fittedFrame(target, notice.opensWaitingRoom);

    if (desktop_ && !window_) {
        const auto all = screens();
        window_ = desktop_->makeWindow(all.empty() ? platform::Rect{} : all.front().frame);
        window_->setKeyMonitor(
            [watch = lifetime_.watch(), this](const ui::KeyEvent& e) { return watch.alive() && handleKey(e); });
    }
    const bool visible = window_ ? window_->isVisible() : notice_.has_value();

    // The enforcer covers the same app again and again: nothing is rebuilt, nothing fades, and
    // the view keeps its waiting room and focus.
    if (notice_ && *notice_ == notice && visible) {
        if (window_ && window_->frame() != fitted) window_->setFrame(fitted);
        if (makeKey) this->makeKey(0);
        return;
    }

    notice_ = std::move(notice);
    focusedAction_ = nullptr;
    frontSeen_ = false;
    waitingForScreen_ = false;
    screenToldByDesktop_ = false;
    if (!window_) return;
    if (platform_ && frontCheck_.isCancelled())
        frontCheck_ = platform_->runLoop.repeating(kFrontCheckInterval, kFrontCheckInterval / 5,
                                                   [watch = lifetime_.watch(), this] {
                                                       if (watch.alive()) followFront();
                                                   });
    window_->setContent(overlayView(*notice_, model));
    const std::string name = title(*notice_);
    window_->setTitle(name);
    onBack_ = [watch = lifetime_.watch(), this, model] {
        if (watch.alive()) goBack(model);
    };
    window_->setFrame(fitted);
    window_->setAlpha(0);
    window_->orderFront();
    if (makeKey) {
        this->makeKey(0);
    } else {
        const std::string back = notice_->backTo ? "Back to " + *notice_->backTo : "Close";
        window_->announce(name + ". " + back + " is on the overlay.");
    }
    window_->fade(1, desktop_->reduceMotion() ? kFadeInReduced : kFadeIn, {});
}

void BlockPanel::dismiss() {
    notice_.reset();
    focusedAction_ = nullptr;
    keyOnActivate_ = false;
    frontSeen_ = false;
    waitingForScreen_ = false;
    screenToldByDesktop_ = false;
    frontCheck_.cancel();
    frontCheck_ = {};
    if (!window_) return;
    window_->fade(0, kFadeOut, [watch = lifetime_.watch(), this] {
        // A show that came during the fade keeps the panel.
        if (watch.alive() && !notice_ && window_) window_->orderOut();
    });
}

void BlockPanel::goBack(MacModel* model) {
    dismiss();
    if (auto* queries = queriesOf(model))
        if (const auto previous = queries->previousApp()) queries->activate(previous->pid, false);
}

void BlockPanel::makeKey(int attempt) {
    if (!window_ || !desktop_) return;
    window_->makeKey();
    window_->orderFront();
    if (!desktop_->isApplicationActive()) {
        keyOnActivate_ = true;
        desktop_->activateApplication();
    }
    if (!platform_) return;
    platform_->runLoop.postAfter(kMakeKeyRetryDelay, [watch = lifetime_.watch(), this, snapshot = notice_, attempt] {
        if (watch.alive()) retryMakeKey(snapshot, attempt);
    });
}

void BlockPanel::retryMakeKey(const std::optional<BlockNotice>& snapshot, int attempt) {
    if (notice_ != snapshot || !snapshot || !window_) return;
    const bool missing = !desktop_->isApplicationActive() || !window_->isKey();
    if (window_->isVisible() && missing && attempt < kMakeKeyRetries) makeKey(attempt + 1);
}

void BlockPanel::onAppBecameActive() {
    // The user is on the screen now: going to another app from here is leaving it.
    sawApplicationActive();
    if (!keyOnActivate_) return;
    keyOnActivate_ = false;
    if (notice_ && window_ && window_->isVisible()) {
        window_->makeKey();
        window_->orderFront();
    }
}

void BlockPanel::followFront() {
    if (!notice_ || !platform_ || !desktop_ || notice_->opensWaitingRoom) return;
    if (!desktop_->placesPanel()) {
        lookAtFront();
        return;
    }
    // Apps coming to the front arrive as events; no app in front (the desktop has the focus) has none.
    if (desktop_->isApplicationActive()) {
        sawApplicationActive();
        return;
    }
    if (!platform_->workspace.frontmostApplication()) frontChanged(std::nullopt, std::nullopt);
}

// Where the panel places and focuses itself (X11), the toolkit tells its activation in step with
// the window manager's: a look at the front app when an event comes or the timer fires.
void BlockPanel::lookAtFront() {
    const auto front = platform_->workspace.frontmostApplication();
    const std::int32_t own = platform_->workspace.ownPID();
    if (desktop_->isApplicationActive() || (front && front->pid == own)) {
        frontSeen_ = true;
        lastFront_ = own;
        return;
    }
    // The blocked app in front is the moment before the guard's hide takes effect; what comes
    // to the front right after it is the window manager's answer to the hide, not the user.
    if (front && front->bundleID == appToLookFor(notice_->thing)) {
        frontSeen_ = false;
        return;
    }
    const std::optional<std::int32_t> now = front ? std::optional(front->pid) : std::nullopt;
    if (frontSeen_ && now != lastFront_) {
        dismiss();
        return;
    }
    frontSeen_ = true;
    lastFront_ = now;
}

void BlockPanel::sawApplicationActive() {
    // The toolkit tells its activation apart from the desktop's events, and may tell it late: after the
    // blocked app took the front from the screen, only the desktop's word counts that the screen is in
    // front again.
    if (!notice_ || !platform_ || waitingForScreen_) return;
    frontSeen_ = true;
    lastFront_ = platform_->workspace.ownPID();
}

void BlockPanel::frontChanged(std::optional<std::int32_t> pid, const std::optional<std::string>& bundleID) {
    if (!notice_ || !platform_ || !desktop_ || notice_->opensWaitingRoom) return;
    if (pid && *pid == platform_->workspace.ownPID()) {
        waitingForScreen_ = false;
        screenToldByDesktop_ = true;
        frontSeen_ = true;
        lastFront_ = pid;
        return;
    }
    // The blocked app in front is the moment before the guard's hide takes effect; what comes to
    // the front right after it is the desktop's answer to the hide (the screen takes the focus back
    // from it), not the user.
    if (bundleID && *bundleID == appToLookFor(notice_->thing)) {
        const bool fromScreen = frontSeen_ && lastFront_ == platform_->workspace.ownPID();
        // The screen seen in front only through the toolkit, whose word comes apart from the desktop's
        // events: this event may be from before that (it is what brought the screen up).
        if (fromScreen && !screenToldByDesktop_) return;
        // Taken from the screen itself: the toolkit may not have told yet that it lost the focus.
        if (fromScreen) waitingForScreen_ = true;
        frontSeen_ = false;
        return;
    }
    if (frontSeen_ && pid != lastFront_) {
        dismiss();
        return;
    }
    frontSeen_ = true;
    lastFront_ = pid;
}

// MARK: - Keys

bool BlockPanel::handleKey(const ui::KeyEvent& event) {
    // Ctrl, Alt and Meta stand for Control, Option and Command; Shift may be held with a back key.
    const ui::Modifiers shortcut = ui::Modifiers::control | ui::Modifiers::option | ui::Modifiers::command;
    const bool anyShortcut = (event.modifiers.bits & shortcut.bits) != 0;
    const bool backKey =
        (event.key == ui::Key::returnKey || event.key == ui::Key::escape || event.key == ui::Key::keypadEnter) &&
        !anyShortcut;
    const bool space = event.key == ui::Key::space && event.modifiers.none();
    const bool isRepeat = event.phase == ui::KeyEvent::Phase::down && event.isRepeat;
    if (backKey) return goBackFromKey(isRepeat);
    if (space) return runFocusedAction(isRepeat);
    return false;
}

bool BlockPanel::goBackFromKey(bool isRepeat) {
    if (!notice_ || !window_ || !window_->isKey()) return false;
    if (!window_->isVisible()) return false;
    if (!isRepeat) {
        auto back = onBack_;
        back();
    }
    return true;
}

bool BlockPanel::runFocusedAction(bool isRepeat) {
    if (!notice_ || !focusedAction_ || !window_ || !window_->isKey() || !window_->isVisible()) return false;
    if (!isRepeat) {
        Action action = std::exchange(focusedAction_, nullptr);
        action();
    }
    return true;
}

// MARK: - Frames

std::vector<platform::ScreenInfo> BlockPanel::screens() const {
    std::vector<platform::ScreenInfo> listed;
    if (platform_) listed = platform_->windowServer.screens();
    if (listed.empty() && desktop_) listed = desktop_->screens();
    return listed;
}

platform::Rect BlockPanel::targetFrame(const BlockedThing& thing) const {
    const auto all = screens();
    const platform::Rect fallback = all.empty() ? platform::Rect{} : all.front().visibleFrame;
    if (!platform_) return fallback;
    const std::string bundleID = appToLookFor(thing);
    std::optional<std::int32_t> pid;
    for (const auto& app : platform_->workspace.runningApplications())
        if (app.bundleID && *app.bundleID == bundleID) {
            pid = app.pid;
            break;
        }
    if (!pid) return fallback;
    // Windows not on screen count too: the guard has just hidden the app.
    const auto windows = platform_->windowServer.windows(false);
    if (!windows || all.empty()) return fallback;
    std::optional<platform::Rect> best;
    for (const auto& w : *windows) {
        if (w.ownerPID != *pid || w.layer != 0) continue;
        if (w.bounds.width < kAppWindowMinWidth || w.bounds.height < kAppWindowMinHeight) continue;
        if (!best || w.bounds.width * w.bounds.height > best->width * best->height) best = w.bounds;
    }
    return best.value_or(fallback);
}

platform::Rect BlockPanel::fittedFrame(const platform::Rect& rect, bool opensWaitingRoom) const {
    return fittedFrame(rect, opensWaitingRoom, screens());
}

platform::Rect BlockPanel::fittedFrame(const platform::Rect& rect, bool opensWaitingRoom,
                                       const std::vector<platform::ScreenInfo>& screens) {
    const double minWidth = opensWaitingRoom ? kWaitingRoomMinWidth : kMinWidth;
    const double minHeight = opensWaitingRoom ? kWaitingRoomMinHeight : kMinHeight;
    platform::Rect r = rect;
    if (r.width < minWidth) {
        r.x -= (minWidth - r.width) / 2;
        r.width = minWidth;
    }
    if (r.height < minHeight) {
        r.y -= (minHeight - r.height) / 2;
        r.height = minHeight;
    }
    auto intersects = [](const platform::Rect& a, const platform::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // A rectangle on no screen goes onto the primary one: a window manager that animates
    // un-minimizing can show the blocked window far off every screen at the moment it is measured,
    // and the screen must still be seen.
    const auto on = std::find_if(screens.begin(), screens.end(),
                                 [&](const platform::ScreenInfo& s) { return intersects(s.frame, r); });
    const platform::ScreenInfo* screen = on != screens.end() ? &*on : screens.empty() ? nullptr : &screens.front();
    if (!screen) return r;
    const platform::Rect& v = screen->visibleFrame;
    // Moved, never shrunk; one larger than the visible frame keeps its right and top edges on it, so
    // that the buttons stay within reach.
    r.x = std::min(std::max(r.x, v.x), v.x + v.width - r.width);
    r.y = std::max(std::min(r.y, v.y + v.height - r.height), v.y);
    return r;
}

} // namespace corve
