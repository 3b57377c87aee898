#pragma once

#include <vector>

#include "platform/linux/DesktopBackend.hpp"

namespace platform::linux_backend {

// The one decision, at start, of which desktop backend serves the session. Under Wayland the X11
// backend is never asked: Xwayland shows only the X clients, and its answers would look complete
// while missing every Wayland-native window.
struct DesktopOpeners {
    DesktopOpener x11, gnome, kwin, sway, hyprland;
    // The real backends.
    static DesktopOpeners standard();
};

struct ProbedSession {
    SessionKind kind = SessionKind::none;
    std::string reason;
    std::unique_ptr<DesktopBackend> backend; // none for SessionKind::none
};

// The backends the environment points at, most specific first: under Wayland the compositor's
// own socket (sway, Hyprland), then the desktop named by XDG_CURRENT_DESKTOP (GNOME, KDE); else
// X11 when DISPLAY is set. Empty when nothing fits.
std::vector<SessionKind> sessionCandidates(const SessionEnvironment& environment);

// Opens the candidates in order until one answers; says in one log line which serves and why.
ProbedSession probeSession(const DesktopContext& context, const DesktopOpeners& openers);

} // namespace platform::linux_backend
