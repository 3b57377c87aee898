/*
 * Answers whether a process holds off idle display sleep by asking logind over D-Bus for its
 * inhibitors. preventsIdleDisplaySleep() refreshes the cached list through list() when it is too
 * old, then keepsDisplayAwake() searches it for the pid. A failed query gives no value, which
 * callers can tell apart from a plain false.
 */
#include "platform/linux/LogindPowerAssertions.hpp"

#include <QDBusArgument>
#include <QDBusMessage>

#include <string_view>

namespace platform::linux_backend {

LogindPowerAssertions::LogindPowerAssertions(QDBusConnection systemBus, Logger& logger)
    : bus_(std::move(systemBus)), logger_(logger) {}

bool LogindPowerAssertions::keepsDisplayAwake(const std::vector<Inhibitor>& inhibitors, std::int32_t pid) {
    for (const auto& inhibitor : inhibitors) {
        if (inhibitor.pid != pid || inhibitor.mode != "block") continue;
        // "what" is a colon-separated list such as "idle:sleep".
        std::string_view what = inhibitor.what;
        while (!what.empty()) {
            // Whole entries are compared: "sleep:idle" yields "sleep", then "idle", which matches.
            // Without a colon, substr takes all that remains.
            const auto colon = what.find(':');
            if (what.substr(0, colon) == "idle") return true;
            if (colon == std::string_view::npos) break;
            what.remove_prefix(colon + 1);
        }
    }
    return false;
}

std::optional<bool> LogindPowerAssertions::preventsIdleDisplaySleep(std::int32_t pid) const {
    const auto now = std::chrono::steady_clock::now();
    // A failed query is cached too, so a missing service is not asked again, with a blocking call,
    // until the interval has passed.
    if (!cachedAt_ || now - *cachedAt_ >= std::chrono::duration<double>(kCacheSeconds)) {
        cached_ = list();
        cachedAt_ = now;
    }
    if (!cached_) return std::nullopt;
    return keepsDisplayAwake(*cached_, pid);
}

std::optional<std::vector<LogindPowerAssertions::Inhibitor>> LogindPowerAssertions::list() const {
    // Counts attempts, including those that end without a bus.
    ++queries_;
    if (!bus_.isConnected()) {
        if (!saidUnavailable_) logger_.log(LogLevel::info, "power", "no system bus: inhibitors cannot be read");
        saidUnavailable_ = true;
        return std::nullopt;
    }
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const auto reply = bus_.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Logged once per outage: the flag is cleared by the next good reply, so a later failure
        // is logged again.
        if (!saidUnavailable_)
            logger_.log(LogLevel::info, "power",
                        "no login manager: inhibitors cannot be read (" + reply.errorName().toStdString() + ")");
        saidUnavailable_ = true;
        return std::nullopt;
    }
    saidUnavailable_ = false;
    std::vector<Inhibitor> inhibitors;
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        argument.beginStructure();
        // D-Bus fields are read in sequence, so all six are extracted although who, why and uid
        // are not kept.
        argument >> what >> who >> why >> mode >> uid >> pid;
        argument.endStructure();
        inhibitors.push_back({what.toStdString(), mode.toStdString(), static_cast<std::int32_t>(pid)});
    }
    argument.endArray();
    return inhibitors;
}

} // namespace platform::linux_backend
