#pragma once

#include <QDBusConnection>

#include <optional>
#include <string>

#include "platform/linux/CompositorDesktop.hpp"

namespace platform::linux_backend {

// KDE Plasma's (KWin's) desktop backend. The app loads its own small script into KWin through
// org.kde.KWin /Scripting (loadScript + start) and unloads it when the backend ends. The script
// reports the windows (the active one, resource class or desktop file name, pid, caption, frame,
// output) to an object this backend exports on the session bus, and fetches the app's requests
// (minimize, unminimize, activate, close, the block screen's placement) by calling it back. Only
// calls from KWin's own connection (the owner of org.kde.KWin) are taken. Idle time from the
// session's org.freedesktop.ScreenSaver (KDE keeps it), else logind.
DesktopOpening makeKWinDesktop(const DesktopContext& context);

struct KWinOptions {
    // How long the script has to send its first report after start.
    double firstReportSeconds = 3.0;
    // A pending request fetch is answered empty after this long, well inside D-Bus's call timeout.
    double keepAliveSeconds = 20.0;
};

// The same on a given session bus (tests use a private one).
DesktopOpening openKWinDesktop(const DesktopContext& context, QDBusConnection sessionBus, QDBusConnection systemBus,
                               KWinOptions options = {});

// The windows and outputs of one report; none when it is not one.
std::optional<CompositorState> parseKWinReport(const std::string& json);

// The script with the app's bus name filled in; none for a name that is not a unique bus name.
std::optional<std::string> kwinScriptFor(const std::string& uniqueName);

inline constexpr const char* kKWinScriptPath = "/com/tembrook/corve/KWinScript";
inline constexpr const char* kKWinScriptInterface = "com.tembrook.corve.KWinScript";

} // namespace platform::linux_backend
