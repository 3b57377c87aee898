#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clocks.hpp"
#include "platform/InputIdle.hpp"
#include "platform/Logger.hpp"
#include "platform/PanelHost.hpp"
#include "platform/RunLoop.hpp"
#include "platform/WindowServer.hpp"
#include "platform/Workspace.hpp"
#include "platform/linux/BrowserKeys.hpp"

namespace platform::linux_backend {

class DesktopEntryIndex;

// The desktops that can serve the workspace, the window list, the idle times and the block
// screen's placement.
enum class SessionKind { x11, gnome, kwin, sway, hyprland, none };
std::string_view sessionKindName(SessionKind kind);

// What the environment says about the session, read once at start.
struct SessionEnvironment {
    std::optional<std::string> sessionType;       // XDG_SESSION_TYPE
    std::optional<std::string> waylandDisplay;    // WAYLAND_DISPLAY
    std::optional<std::string> display;           // DISPLAY
    std::optional<std::string> currentDesktop;    // XDG_CURRENT_DESKTOP
    std::optional<std::string> swaySocket;        // SWAYSOCK
    std::optional<std::string> hyprlandSignature; // HYPRLAND_INSTANCE_SIGNATURE
    std::optional<std::string> runtimeDir;        // XDG_RUNTIME_DIR

    static SessionEnvironment current();
    // WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland.
    bool isWayland() const;
    // XDG_CURRENT_DESKTOP lists `name` (any case).
    bool desktopIs(std::string_view name) const;
};

// One desktop's answers, as one set of services. A backend keeps its own state (connections,
// event subscriptions) and is destroyed before the run loop, clocks and logger it was given.
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    virtual Workspace& workspace() = 0;
    virtual WindowServer& windowServer() = 0;
    virtual InputIdle& inputIdle() = 0;
    // None where the program places and focuses its own windows (X11).
    virtual PanelHost* panelHost() = 0;
    // Which window has the keyboard focus, as this backend last heard it, for any thread and for
    // as long as the reader is kept (the backend may be gone: none then). None where the backend
    // keeps no such record.
    virtual std::function<std::optional<FocusedWindow>()> focusReader() { return {}; }
};

// What a backend is opened with. The entries name running applications by their desktop entries;
// the D-Bus buses are Qt's usual session and system connections.
struct DesktopContext {
    const SessionEnvironment& environment;
    RunLoop& runLoop;
    Clocks& clocks;
    Logger& logger;
    DesktopEntryIndex& entries;
};

// A backend that answers, or none and why not.
struct DesktopOpening {
    std::unique_ptr<DesktopBackend> backend;
    // Why it serves ("the IPC socket … answers") or why it cannot; it goes into the probe's log line.
    std::string reason;
};

using DesktopOpener = std::function<DesktopOpening(const DesktopContext&)>;

} // namespace platform::linux_backend
