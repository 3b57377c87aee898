#pragma once

#include "Corve/shell/BlockNotice.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/Platform.hpp"
#include "platform/WindowServer.hpp"
#include "ui/input/Input.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corve {

class MacModel;

// The window the block screen is drawn in: borderless, above other windows, on every desktop. The
// application's is the UI layer's panel (BlockHostWindow); tests use a fake. Rectangles are in
// global display coordinates (top-left origin).
class BlockWindow {
public:
    virtual ~BlockWindow() = default;

    // A new hosting content for the view, replacing the previous one.
    virtual void setContent(ui::View root) = 0;
    // What assistive technology reads as the window's name.
    virtual void setTitle(const std::string& title) = 0;
    virtual void setFrame(const platform::Rect& frame) = 0;
    virtual platform::Rect frame() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Animates the alpha; `done` runs when it arrives (not when another fade replaces this one).
    virtual void fade(double to, double duration, std::function<void()> done) = 0;
    // Shown in front of every window, whichever application is active.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Takes the keyboard (the system may grant it later or not at all).
    virtual void makeKey() = 0;
    virtual bool isKey() const = 0;
    // An announcement for assistive technology, at high priority.
    virtual void announce(const std::string& text) = 0;
    // Sees each key event that reaches the window before its content; true swallows it.
    virtual void setKeyMonitor(std::function<bool(const ui::KeyEvent&)> monitor) = 0;
};

// What the panel needs of the application and its toolkit besides the window.
class BlockDesktop {
public:
    virtual ~BlockDesktop() = default;
    // The panel's window, made once by the first show, at `initial`.
    virtual std::unique_ptr<BlockWindow> makeWindow(const platform::Rect& initial) = 0;
    virtual bool isApplicationActive() const = 0;
    // True where the desktop places and focuses the panel (the Wayland desktops): the toolkit's
    // activation then comes apart from the desktop's events, and the front app is followed through
    // those events, each for the app it names.
    virtual bool placesPanel() const { return false; }
    // Activates this application, ignoring the others.
    virtual void activateApplication() = 0;
    virtual platform::Subscription onApplicationActivated(std::function<void()> callback) = 0;
    // The screens as the toolkit reports them, the primary one first: they stand in when the
    // window server lists none.
    virtual std::vector<platform::ScreenInfo> screens() const = 0;
    virtual bool reduceMotion() const = 0;
};

// The block screen's controller: shows the overlay for a notice in its panel over the blocked app's
// window, fades it in and out, takes the keyboard, and turns Return, Escape, keypad Enter and Space
// into the screen's actions. The model and the enforcer read `notice()` to learn what is on screen.
// Without a desktop (a model or enforcer under test) it only records what it was asked to show.
// Main loop only.
class BlockPanel final {
public:
    static constexpr double kMinWidth = 360;
    static constexpr double kMinHeight = 320;
    static constexpr double kWaitingRoomMinWidth = 560;
    static constexpr double kWaitingRoomMinHeight = 600;
    // The smallest window that counts as the blocked app's.
    static constexpr double kAppWindowMinWidth = 200;
    static constexpr double kAppWindowMinHeight = 150;
    static constexpr double kFadeIn = 0.42;
    static constexpr double kFadeInReduced = 0.15;
    static constexpr double kFadeOut = 0.294;
    static constexpr double kMakeKeyRetryDelay = 0.25;
    static constexpr int kMakeKeyRetries = 2;
    // How often a shown screen looks whether this application or no app is in front.
    static constexpr double kFrontCheckInterval = 0.5;

    // What Space runs: the action of the button with keyboard focus, as the view reports it.
    using Action = std::function<void()>;
    // Builds the screen's view for a notice and a close function (the overlay by default).
    using OverlayMaker = std::function<ui::View(const BlockNotice& notice, std::function<void()> close)>;

    BlockPanel();
    BlockPanel(const platform::Platform& platform, BlockDesktop& desktop);
    ~BlockPanel();
    BlockPanel(const BlockPanel&) = delete;
    BlockPanel& operator=(const BlockPanel&) = delete;

    // Shows the notice over `frame` (or the blocked app's largest window); the same notice while
    // shown only moves the panel and makes it key again when asked.
    void show(BlockNotice notice, MacModel* model, std::optional<platform::Rect> frame, bool makeKey);
    void show(BlockNotice notice, std::optional<platform::Rect> frame = std::nullopt, bool makeKey = true) {
        show(std::move(notice), nullptr, frame, makeKey);
    }
    // Clears the notice and fades the panel out.
    void dismiss();
    // Leaves the screen and hands activation back to the app that was in front before.
    void goBack(MacModel* model);

    const std::optional<BlockNotice>& notice() const { return notice_; }
    const Action& focusedAction() const { return focusedAction_; }
    void setFocusedAction(Action action) { focusedAction_ = std::move(action); }
    bool keyOnActivate() const { return keyOnActivate_; }
    // The last show's rectangle as asked for (none: the panel chose), whether it asked for the
    // keyboard, and how many shows there were.
    const std::optional<platform::Rect>& frame() const { return frame_; }
    bool madeKey() const { return madeKey_; }
    int shows() const { return shows_; }
    BlockWindow* window() const { return window_.get(); }

    // The key monitor: true when the event was used (and is swallowed).
    bool handleKey(const ui::KeyEvent& event);
    // Called when the application becomes active.
    void onAppBecameActive();
    // The screen belongs to the blocked app: once the user has gone from it to another app or to
    // the desktop, it leaves (a screen that opens the waiting room stays until the user acts). The
    // blocked app coming to the front under it, and whatever the desktop puts in front when the
    // guard hides it again, is not leaving: the screen takes the focus back from that.
    // Where the desktop places the panel, `frontChanged` takes each app that came to the front, as
    // its event told (none: no app), and `followFront` looks on a timer for what has no event: this
    // application or no app in front. Elsewhere `followFront` looks at the front app on each event
    // and on the timer.
    void frontChanged(std::optional<std::int32_t> pid, const std::optional<std::string>& bundleID);
    void followFront();

    // The blocked app's largest ordinary window, else the main screen's visible frame.
    platform::Rect targetFrame(const BlockedThing& thing) const;
    // At least the minimum size, moved onto the screen it overlaps (the primary one when none).
    platform::Rect fittedFrame(const platform::Rect& rect, bool opensWaitingRoom) const;
    static platform::Rect fittedFrame(const platform::Rect& rect, bool opensWaitingRoom,
                                      const std::vector<platform::ScreenInfo>& screens);
    // The screens of the window server, or the toolkit's when it lists none.
    std::vector<platform::ScreenInfo> screens() const;

    // The view of the screen (BlockOverlay unless replaced, e.g. by a benchmark).
    OverlayMaker makeOverlay;
    // "Stillwend: <name> is blocked".
    static std::string title(const BlockNotice& notice);

private:
    void makeKey(int attempt);
    void retryMakeKey(const std::optional<BlockNotice>& snapshot, int attempt);
    bool goBackFromKey(bool isRepeat);
    bool runFocusedAction(bool isRepeat);
    ui::View overlayView(const BlockNotice& notice, MacModel* model);
    void sawApplicationActive();
    void lookAtFront();

    std::optional<platform::Platform> platform_;
    BlockDesktop* desktop_ = nullptr;
    std::unique_ptr<BlockWindow> window_;
    std::optional<BlockNotice> notice_;
    Action focusedAction_;
    bool keyOnActivate_ = false;
    std::function<void()> onBack_ = [] {};
    platform::Subscription activationObserver_;
    platform::Subscription workspaceObserver_;
    platform::TimerHandle frontCheck_;
    // What was in front at the last look while the notice was shown (none: no app, the desktop).
    bool frontSeen_ = false;
    std::optional<std::int32_t> lastFront_;
    // The blocked app took the front from the screen, and the desktop has not told the screen is back.
    bool waitingForScreen_ = false;
    // A desktop event has named this application in front since the notice was shown.
    bool screenToldByDesktop_ = false;

    std::optional<platform::Rect> frame_;
    bool madeKey_ = false;
    int shows_ = 0;
    platform::Lifetime lifetime_;
};

} // namespace corve
