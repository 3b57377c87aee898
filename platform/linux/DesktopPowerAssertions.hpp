#pragma once

#include <QDBusConnection>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Logger.hpp"
#include "platform/PowerAssertions.hpp"
#include "platform/ProcessTable.hpp"
#include "platform/linux/LogindPowerAssertions.hpp"

namespace platform::linux_backend {

// Whether a process keeps the display awake: logind's idle block inhibitors (by process), or an
// idle inhibitor of the desktop's session that names the process's application. Players and
// browsers inhibit through org.freedesktop.ScreenSaver, which lists nothing; the desktops keep
// those holds in their session manager, and these list them:
// - GNOME: gnome-session's GetInhibitors, each inhibitor with its application id and flags
//   (8: idle), where org.freedesktop.ScreenSaver, the portal's Inhibit and GNOME's own API end;
// - KDE Plasma: PowerDevil's PolicyAgent ListInhibitions (application name, reason), where its
//   org.freedesktop.ScreenSaver ends.
// Neither says which process holds what, so the application's id or name is matched against the
// process's program names. The lists are asked for at most every 5 s; no answer when neither
// logind nor a desktop list answers. Main thread only; each call is bounded.
class DesktopPowerAssertions : public PowerAssertions {
public:
    static constexpr double kCacheSeconds = 5;
    static constexpr int kCallTimeoutMs = 1000;
    // gnome-session's flag for an inhibitor of the session going idle.
    static constexpr std::uint32_t kGnomeIdleFlag = 8;

    DesktopPowerAssertions(QDBusConnection systemBus, QDBusConnection sessionBus, const ProcessTable& processes,
                           Logger& logger);

    std::optional<bool> preventsIdleDisplaySleep(std::int32_t pid) const override;

    // Whether an application id or name ("org.mozilla.firefox", "Firefox", "vlc.desktop")
    // names a process of one of these program names ("firefox-esr", "vlc").
    static bool namesProcess(std::string_view application, const std::vector<std::string>& programNames);
    int sessionQueries() const { return sessionQueries_; }

private:
    // The applications holding an idle inhibitor of the desktop's session; none when no
    // desktop list answers.
    std::optional<std::vector<std::string>> sessionHolders() const;
    std::optional<std::vector<std::string>> gnomeHolders() const;
    std::optional<std::vector<std::string>> plasmaHolders() const;

    LogindPowerAssertions logind_;
    QDBusConnection session_;
    const ProcessTable& processes_;
    mutable std::optional<std::vector<std::string>> cached_;
    mutable std::optional<std::chrono::steady_clock::time_point> cachedAt_;
    mutable int sessionQueries_ = 0;
};

} // namespace platform::linux_backend
