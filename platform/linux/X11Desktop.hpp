#pragma once

#include <memory>

#include "platform/linux/DesktopBackend.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/X11Connection.hpp"
#include "platform/linux/X11InputIdle.hpp"
#include "platform/linux/X11WindowServer.hpp"
#include "platform/linux/X11Workspace.hpp"

namespace platform::linux_backend {

// The workspace, the window list and the idle times of an X session, over one connection.
class X11Desktop final : public DesktopBackend {
public:
    // None (and one log line why) when there is no usable X display.
    // The entries name the running applications; without an index given, the desktop reads the
    // environment's data folders itself.
    static std::unique_ptr<X11Desktop> open(const X11Environment& environment, RunLoop& runLoop, Clocks& clocks,
                                            Logger& logger, DesktopEntryIndex* entries = nullptr);

    Workspace& workspace() override { return workspace_; }
    WindowServer& windowServer() override { return windowServer_; }
    InputIdle& inputIdle() override { return inputIdle_; }
    // Under X11 the program places and focuses its own windows.
    PanelHost* panelHost() override { return nullptr; }
    X11Connection& connection() { return *connection_; }

    X11Desktop(std::unique_ptr<X11Connection> connection, const X11Environment& environment, RunLoop& runLoop,
               Clocks& clocks, DesktopEntryIndex* entries);

private:
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<DesktopEntryIndex> ownEntries_;
    X11Workspace workspace_;
    X11WindowServer windowServer_;
    X11InputIdle inputIdle_;
};

// The X11 desktop for the session probe: the environment's display, never under Wayland.
DesktopOpening openX11Desktop(const DesktopContext& context);

} // namespace platform::linux_backend
