/*
 * Tells how many seconds the session has been without input, asked over D-Bus. The first reading
 * tries the screen saver service on the session bus, then logind on the system bus, and keeps the
 * first that answers in `source_`; later readings ask that one alone, even if it fails. When
 * neither answers, that too is kept, and readings give none without another call.
 */
#include "platform/linux/SessionIdle.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/linux/CompositorDesktop.hpp"

namespace platform::linux_backend {
namespace {

constexpr std::string_view kCategory = "idle";

// Blocks the calling thread until a reply, an error or the timeout. A failed call comes back as a
// message of another type than ReplyMessage, so callers check the type before the arguments.
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, SessionIdle::kCallTimeoutMs);
}

} // namespace

SessionIdle::SessionIdle(QDBusConnection sessionBus, QDBusConnection systemBus, Clocks& clocks, Logger& logger)
    : sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)), clocks_(clocks), logger_(logger) {}

std::optional<double> SessionIdle::secondsSinceLastInput() const {
    if (source_ == Source::screenSaver) return fromScreenSaver();
    if (source_ == Source::logind) return fromLogind();
    if (source_ == Source::none) return std::nullopt;
    // Tests whether there is a value, not its size: 0 s of idle time is an answer and settles the
    // source.
    if (auto seconds = fromScreenSaver()) {
        source_ = Source::screenSaver;
        logger_.log(LogLevel::info, kCategory,
                    "idle time from org.freedesktop.ScreenSaver; key presses cannot be seen under Wayland: the idle "
                    "time stands in for the time since the last one");
        return seconds;
    }
    if (auto seconds = fromLogind()) {
        source_ = Source::logind;
        logger_.log(LogLevel::info, kCategory,
                    "idle time from logind's IdleHint of this session; key presses cannot be seen under Wayland: the "
                    "idle time stands in for the time since the last one");
        return seconds;
    }
    source_ = Source::none;
    logger_.log(LogLevel::info, kCategory,
                "no idle time: the session offers no org.freedesktop.ScreenSaver idle time and nothing keeps "
                "logind's IdleHint; key presses cannot be seen under Wayland");
    return std::nullopt;
}

std::optional<double> SessionIdle::fromScreenSaver() const {
    if (!sessionBus_.isConnected()) return std::nullopt;
    const auto reply =
        call(sessionBus_, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
             QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    bool ok = false;
    const auto milliseconds = reply.arguments().first().toULongLong(&ok);
    if (!ok) return std::nullopt;
    // The reply counts in milliseconds: 90,500 becomes 90.5 s.
    return static_cast<double>(milliseconds) / 1000.0;
}

std::optional<double> SessionIdle::fromLogind() const {
    if (!systemBus_.isConnected()) return std::nullopt;
    const QString service = QStringLiteral("org.freedesktop.login1");
    // The session's object path is looked up from this process's id and then kept, so later
    // readings make one call instead of two.
    if (sessionPath_.empty()) {
        const auto reply = call(systemBus_, service, QStringLiteral("/org/freedesktop/login1"),
                                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
                                {QVariant::fromValue(static_cast<quint32>(::getpid()))});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        sessionPath_ = reply.arguments().first().value<QDBusObjectPath>().path().toStdString();
        if (sessionPath_.empty()) return std::nullopt;
    }
    const auto reply = call(systemBus_, service, QString::fromStdString(sessionPath_),
                            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                            {QStringLiteral("org.freedesktop.login1.Session")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // A property missing from the map reads as false or 0, so a session without `IdleSinceHint`
    // ends as none below.
    const auto properties = qdbus_cast<QVariantMap>(reply.arguments().first());
    const bool idle = properties.value(QStringLiteral("IdleHint")).toBool();
    const auto since = properties.value(QStringLiteral("IdleSinceHint")).toULongLong();
    // Nothing in the session ever set the hint: it says nothing about the user.
    if (since == 0) return std::nullopt;
    if (!idle) return 0.0;
    // `IdleSinceHint` is wall-clock time in microseconds since 1970, hence the system clock here.
    // With the hint set 60,000,000 microseconds ago the result is 60 s; a clock set back to before
    // the hint gives 0, not a negative time.
    const double nowMicros =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    return std::max(0.0, (nowMicros - static_cast<double>(since)) / 1e6);
}

// A bus that cannot be reached still gives a connection object, one that is not connected; the
// reader that uses it then returns none.
std::unique_ptr<InputIdle> makeSessionIdle(Clocks& clocks, Logger& logger) {
    return std::make_unique<SessionIdle>(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), clocks, logger);
}

} // namespace platform::linux_backend
