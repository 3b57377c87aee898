#pragma once
// Whether the X server says a window is wholly covered by other windows. Without a compositing
// manager Qt keeps such a window exposed, and it would go on drawing frames nobody sees. The
// server tells each client that asks, per window, whether it is unobscured, partly or fully
// obscured: asked on a connection of our own, so that the events Qt selects on its own stay as
// Qt set them, and read only when one arrives. Under a compositing manager the server says
// unobscured always: nothing changes there.

#include <QPointer>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>

class QWindow;
struct xcb_connection_t;

namespace ui::qt {

class X11Visibility {
public:
    // None when the window is not on X11 or no connection of our own could be opened. `changed`
    // is called when isCovered() changes, and may let go of this watcher. Best made before the
    // window is mapped: the server tells a window's state as it changes, not when asked.
    static std::unique_ptr<X11Visibility> watch(QWindow& window, std::function<void()> changed);
    ~X11Visibility();
    X11Visibility(const X11Visibility&) = delete;
    X11Visibility& operator=(const X11Visibility&) = delete;

    // No part of the window can be seen: other windows cover all of it.
    bool isCovered() const { return covered_; }
    // The X window watched.
    std::uint32_t windowId() const { return window_; }

private:
    X11Visibility() = default;
    // Takes every event that arrived; calls `changed_` once, last, if the state changed.
    void read();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    bool covered_ = false;
    // The window's child: it may be let go of while it signals, so it goes later (and at the
    // latest with the window).
    QPointer<QSocketNotifier> notifier_;
    std::function<void()> changed_;
};

} // namespace ui::qt
