#pragma once

#include "platform/WindowServer.hpp"
#include "platform/linux/X11Connection.hpp"
#include "platform/linux/X11Workspace.hpp"

namespace platform::linux_backend {

// Windows, screens and the pointer of the X display. Windows come front to back from the
// window manager's stacking list, with their frames; screens are RandR monitors, the primary
// (else the one at the origin) first, and their visible part is the window manager's work area.
class X11WindowServer : public WindowServer {
public:
    X11WindowServer(X11Connection& connection, X11Workspace& workspace);

    std::optional<std::vector<WindowInfo>> windows(bool onScreenOnly) const override;
    std::vector<ScreenInfo> screens() const override;
    std::optional<Point> mouseLocation() const override;

    // Layer of windows kept above ordinary ones (utilities, menus, "always on top").
    static constexpr int kFloatingLayer = 3;

private:
    X11Connection& x_;
    X11Workspace& workspace_;
};

} // namespace platform::linux_backend
