#pragma once

#include <string>

#include "platform/WindowServer.hpp"

namespace platform {

// Where the desktop, not the program, places and focuses windows (Wayland compositors), a
// full-screen panel of this application asks the desktop through this. Under X11 there is none:
// the panel places and focuses itself. Main thread only.
class PanelHost {
public:
    virtual ~PanelHost() = default;

    // Asks that this process's window titled `title` float above the others on every workspace,
    // full screen on the output that holds the centre of `frame`, and take the focus (each call
    // asks again). While it is presented the focus comes back to it when the desktop picked where
    // the focus went, after a window that had it was hidden through the workspace; a window the
    // user focuses, or the desktop itself, keeps the focus. The window may not be known to the
    // desktop yet: the request waits for it to appear (or to take that title).
    // False when the desktop cannot do it at all.
    virtual bool present(const std::string& title, const Rect& frame) = 0;
    // The panel is going away: the focus is no longer held.
    virtual void withdraw() = 0;
};

} // namespace platform
