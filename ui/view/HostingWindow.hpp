#pragma once
// What a view may ask of the window that shows it: its size and centring, whether the user may
// resize it, and moving it by a drag on the background. The window host puts itself into the
// environment of its content; views without a window find none there.

#include "ui/draw/Geometry.hpp"

namespace ui {

class HostingWindow {
public:
    virtual ~HostingWindow() = default;
    // The height of a title bar the window draws above or over its content; 0 without one.
    virtual double titleBarHeight() const = 0;
    virtual bool isResizable() const = 0;
    // Not resizable: the window keeps its size (and takes the size set with setContentSize).
    virtual void setResizable(bool resizable) = 0;
    virtual bool isMovableByBackground() const = 0;
    virtual void setMovableByBackground(bool movable) = 0;
    // A drag on the background has begun: while movable by the background, the window follows
    // the pointer until it is released.
    virtual void beginMove() = 0;
    // Resizes the window keeping its origin.
    virtual void setContentSize(Size size) = 0;
    // Centres the window on its screen.
    virtual void center() = 0;
    // Whether the window manager frames the window with its own title bar and buttons. A window
    // without that frame is borderless, and its content draws the close control it needs.
    virtual bool isDecorated() const { return true; }
    virtual void setDecorated(bool /*decorated*/) {}
    // Closes the window as the frame's close button would (its owner may refuse).
    virtual void performClose() {}
};

struct HostingWindowKey {
    using Value = HostingWindow*;
    static Value defaultValue() { return nullptr; }
};

} // namespace ui
