#pragma once

#include <QDBusConnection>

#include <optional>
#include <string>

#include "platform/Clocks.hpp"
#include "platform/InputIdle.hpp"
#include "platform/Logger.hpp"

namespace platform::linux_backend {

// The session's idle time where no display server tells it (Wayland): org.freedesktop.ScreenSaver's
// GetSessionIdleTime on the session bus (milliseconds, as KDE answers) where a service offers it;
// else logind's IdleHint and IdleSinceHint of the caller's session on the system bus, once something
// in the session keeps them (IdleSinceHint not 0; swayidle's idlehint does); else none. Which source
// answers is found on the first call and kept. Key presses cannot be seen under Wayland: the time
// since the last one is at least the time since any input, which stands in for it.
class SessionIdle final : public InputIdle {
public:
    static constexpr int kCallTimeoutMs = 250;

    SessionIdle(QDBusConnection sessionBus, QDBusConnection systemBus, Clocks& clocks, Logger& logger);

    std::optional<double> secondsSinceLastInput() const override;
    std::optional<double> secondsSinceLastKeyDown() const override { return secondsSinceLastInput(); }

private:
    enum class Source { unknown, screenSaver, logind, none };
    std::optional<double> fromScreenSaver() const;
    std::optional<double> fromLogind() const;

    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
    Clocks& clocks_;
    Logger& logger_;
    mutable Source source_ = Source::unknown;
    mutable std::string sessionPath_;
};

} // namespace platform::linux_backend
