/*
 * Answers whether one process holds the display awake, asking logind first and the session's
 * desktop second. A yes from logind ends the question; otherwise the names of idle holders,
 * fetched over the session bus and kept for a few seconds for whichever pid asks next, are matched
 * against the process's own names. The const query changes the mutable cache without a lock, so
 * calls must stay on one thread.
 */
#include "platform/linux/DesktopPowerAssertions.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>
#include <cctype>

namespace platform::linux_backend {

namespace {

// Lower case, without a ".desktop" ending, and the last part of a reverse-DNS id.
std::string plainName(std::string_view name) {
    std::string out;
    for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr std::string_view kEnding = ".desktop";
    // The ending goes before the cut at the last dot, or "vlc.desktop" would become "desktop".
    // With both steps "org.mozilla.firefox.desktop" gives "firefox".
    if (out.size() > kEnding.size() && out.ends_with(kEnding)) out.resize(out.size() - kEnding.size());
    if (const auto dot = out.rfind('.'); dot != std::string::npos) out = out.substr(dot + 1);
    std::replace(out.begin(), out.end(), ' ', '-');
    return out;
}

// "firefox" names "firefox-esr", "chrome" names "google-chrome": whole words joined by '-'.
bool sameProgram(const std::string& a, const std::string& b) {
    // An empty part would match any name that starts or ends with '-', so an empty name matches
    // nothing.
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    // The '-' test keeps "fire" from naming "firefox". For "chrome" in "google-chrome" the
    // character before the ending is at 13 - 6 - 1 = 6, the '-'.
    const auto within = [](const std::string& part, const std::string& whole) {
        return whole.size() > part.size() && ((whole.starts_with(part) && whole[part.size()] == '-') ||
                                              (whole.ends_with(part) && whole[whole.size() - part.size() - 1] == '-'));
    };
    return within(a, b) || within(b, a);
}

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method) {
    // Blocks until a reply, an error or the timeout; the last two come back as an error message,
    // which answered() turns down.
    return bus.call(QDBusMessage::createMethodCall(service, path, interface, method), QDBus::Block,
                    DesktopPowerAssertions::kCallTimeoutMs);
}

bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

} // namespace

DesktopPowerAssertions::DesktopPowerAssertions(QDBusConnection systemBus, QDBusConnection sessionBus,
                                               const ProcessTable& processes, Logger& logger)
    : logind_(std::move(systemBus), logger), session_(std::move(sessionBus)), processes_(processes) {}

bool DesktopPowerAssertions::namesProcess(std::string_view application, const std::vector<std::string>& programNames) {
    const std::string app = plainName(application);
    for (const auto& program : programNames)
        if (sameProgram(app, plainName(program))) return true;
    return false;
}

std::optional<bool> DesktopPowerAssertions::preventsIdleDisplaySleep(std::int32_t pid) const {
    const std::optional<bool> byLogind = logind_.preventsIdleDisplaySleep(pid);
    if (byLogind == true) return true;
    const auto now = std::chrono::steady_clock::now();
    // The time is kept for a failed fetch too, so a desktop that does not answer is not asked
    // again, with its blocking calls, until 5 s have passed.
    if (!cachedAt_ || now - *cachedAt_ >= std::chrono::duration<double>(kCacheSeconds)) {
        cached_ = sessionHolders();
        cachedAt_ = now;
    }
    // With no desktop list, logind's answer stands, be it no or none; an empty list is an answer
    // and gives a plain no.
    if (!cached_) return byLogind;
    if (cached_->empty()) return false;
    // Both the process name and the file name of its executable are tried, as either may be
    // missing or differ from the desktop's name for it.
    std::vector<std::string> names;
    if (auto name = processes_.name(pid)) names.push_back(std::move(*name));
    if (auto path = processes_.executablePath(pid)) {
        const auto slash = path->rfind('/');
        names.push_back(slash == std::string::npos ? *path : path->substr(slash + 1));
    }
    for (const auto& holder : *cached_)
        if (namesProcess(holder, names)) return true;
    return false;
}

std::optional<std::vector<std::string>> DesktopPowerAssertions::sessionHolders() const {
    if (!session_.isConnected()) return std::nullopt;
    ++sessionQueries_;
    auto gnome = gnomeHolders();
    auto plasma = plasmaHolders();
    // A session normally runs one of the two desktops, so a single silence is no failure.
    if (!gnome && !plasma) return std::nullopt;
    std::vector<std::string> holders = gnome.value_or(std::vector<std::string>{});
    if (plasma) holders.insert(holders.end(), plasma->begin(), plasma->end());
    return holders;
}

std::optional<std::vector<std::string>> DesktopPowerAssertions::gnomeHolders() const {
    const QString service = QStringLiteral("org.gnome.SessionManager");
    const auto reply =
        call(session_, service, QStringLiteral("/org/gnome/SessionManager"), service, QStringLiteral("GetInhibitors"));
    if (!answered(reply)) return std::nullopt;
    std::vector<QDBusObjectPath> paths;
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        argument >> path;
        paths.push_back(path);
    }
    argument.endArray();
    std::vector<std::string> holders;
    const QString inhibitor = QStringLiteral("org.gnome.SessionManager.Inhibitor");
    for (const auto& path : paths) {
        const auto flags = call(session_, service, path.path(), inhibitor, QStringLiteral("GetFlags"));
        // The flags are a bit set: 12 & 8 is 8 and counts, 4 & 8 is 0 and is passed over. An
        // inhibitor released since the list was fetched may no longer answer and is skipped the
        // same way.
        if (!answered(flags) || (flags.arguments().first().toUInt() & kGnomeIdleFlag) == 0) continue;
        const auto app = call(session_, service, path.path(), inhibitor, QStringLiteral("GetAppId"));
        if (answered(app)) holders.push_back(app.arguments().first().toString().toStdString());
    }
    return holders;
}

std::optional<std::vector<std::string>> DesktopPowerAssertions::plasmaHolders() const {
    const auto reply =
        call(session_, QStringLiteral("org.kde.Solid.PowerManagement"),
             QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent"),
             QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent"), QStringLiteral("ListInhibitions"));
    if (!answered(reply)) return std::nullopt;
    std::vector<std::string> holders;
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name, reason;
        argument.beginStructure();
        // The reason is read to step past it; just the name is kept.
        argument >> name >> reason;
        argument.endStructure();
        holders.push_back(name.toStdString());
    }
    argument.endArray();
    return holders;
}

} // namespace platform::linux_backend
