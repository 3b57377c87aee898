#pragma once
// A native window on Qt that shows a WindowContent: it paints the content's display list on
// every frame of its own frame clock, hands over pointer, key and input-method events, and
// reports whether it is active and visible.

#include "ui/draw/RasterRenderer.hpp"
#include "ui/motion/Animatable.hpp"
#include "ui/motion/FrameClock.hpp"
#include "ui/view/HostingWindow.hpp"
#include "ui/view/WindowHosting.hpp"

#include "platform/RunLoop.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QWindow;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace ui::qt {

enum class WindowKind : std::uint8_t {
    // The app's window, framed by the window manager with its title bar and buttons. Without that
    // frame (`decorated` false) it is borderless: content up to the top edge, a press the content
    // does not use in the top `titleBarHeight` points moves the window, and the edges resize it.
    main,
    // Borderless, above other windows, takes the keyboard when made key.
    panel,
    // Borderless and see-through around its rounded content; closes when the user clicks
    // elsewhere.
    popover,
};

struct WindowOptions {
    WindowKind kind = WindowKind::main;
    std::string title;
    Size minimumSize;
    double titleBarHeight = 28;
    // A main window starts framed by the window manager; the other kinds are always borderless.
    bool decorated = true;
};

class HostWindow final : public HostingWindow {
public:
    HostWindow(platform::RunLoop& loop, WindowOptions options, std::shared_ptr<WindowContent> content);
    ~HostWindow() override;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void show();
    void hide();
    // The window's title, which assistive technology reads as its name.
    void setTitle(const std::string& title);
    // Has the desktop's screen reader say `text` for this window at once; an assertive one
    // interrupts what it is saying.
    void announce(const std::string& text, bool assertive = true);
    bool isShown() const;
    // Mapped, exposed and not fully covered, on an unlocked screen.
    bool isVisible() const;
    // While the screen is locked the window counts as hidden: its clock stops.
    void setScreenLocked(bool locked);
    // Frame in screen points, top-left origin.
    void setFrame(const Rect& frame);
    Rect frame() const;

    // Takes the keyboard; false when the system did not give it at once.
    void makeKey();
    bool isKey() const;

    void setOpacity(double opacity);
    double opacity() const;
    // Shapes the window to a rounded rectangle with this corner radius (points; 0: square), kept as
    // it resizes, so that no desktop shows the corners a see-through window leaves empty.
    void setCornerRadius(double radius);
    double cornerRadius() const;
    // Whether what the content leaves clear shows what lies under the window. A popover or a panel
    // is see-through where a compositing manager runs (always on Wayland); on an X11 display
    // without one it is opaque, its clear pixels laid on `ground` (of the light and of the dark
    // appearance), and a corner radius cuts its corners.
    bool isTranslucent() const;
    void setGround(Color light, Color dark);
    // Animates the window's opacity on its frame clock; `done` runs when it arrives (not when
    // another fade replaces this one).
    void fade(double to, double duration, std::function<void()> done = {});

    // Sees every key event before the content; returning true swallows it.
    void setKeyMonitor(std::function<bool(const KeyEvent&)> monitor);
    void setEnvironment(Appearance appearance, bool reduceMotion);
    const WindowEnvironment& environment() const;
    // Called when the active or visible state changes.
    void setOnEnvironmentChange(std::function<void(const WindowEnvironment&)> callback);
    // Asked when the user closes the window (its close button, the window manager); returning
    // false keeps it open. Without a callback the window hides.
    void setOnCloseRequest(std::function<bool()> callback);
    // Called when the window is hidden by the system (a popover closed by a click elsewhere).
    void setOnHide(std::function<void()> callback);

    // What views may ask of the window. No window kind draws a title bar of its own (a main
    // window's is the window manager's, outside the content), so the title bar height is 0. Not
    // resizable, the window keeps its size and its edges do not resize it.
    double titleBarHeight() const override { return 0; }
    bool isResizable() const override;
    void setResizable(bool resizable) override;
    bool isMovableByBackground() const override;
    void setMovableByBackground(bool movable) override;
    void beginMove() override;
    void setContentSize(Size size) override;
    void center() override;
    // Main windows only: the window manager's frame on or off, changed in place.
    bool isDecorated() const override;
    void setDecorated(bool decorated) override;
    void performClose() override;

    FrameClock& frameClock();
    void setNeedsDisplay();
    // Paints now, outside the frame clock (for tests and screenshots).
    void renderNow();
    // The last painted frame.
    const Bitmap& lastFrame() const;
    // The bytes of pixels kept for painting frames (the frame, what lies under and over a light,
    // the backing store's image): none while the window is not shown (for tests).
    std::size_t keptPixelBytes() const;

    QWindow* window();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Conversions of Qt's input events into ours.
KeyEvent keyEventFrom(const QKeyEvent& event);
PointerEvent pointerEventFrom(const QMouseEvent& event, PointerEvent::Kind kind);
// A touchpad's pixel deltas as they are; wheel notches as a few lines each. Shift turns a plain
// wheel sideways.
ScrollEvent scrollEventFrom(const QWheelEvent& event);

} // namespace ui::qt
