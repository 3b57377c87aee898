/*
 * Asks the desktop over the session bus to show files, in two steps that are chained by their
 * replies. The file manager is asked first; if its reply is an error, the callback asks the portal
 * to open a folder instead, and only a second error is logged. Both steps send paths as file URIs
 * and return without waiting. Their reply watchers belong to one context object, which ties the
 * callbacks to the life of this object.
 */
#include "platform/linux/DBusFileManager.hpp"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform::linux_backend {
namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kFileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.OpenURI");

QString qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

DBusFileManager::DBusFileManager(QDBusConnection sessionBus, Logger& logger)
    : bus_(std::move(sessionBus)), logger_(logger), context_(std::make_unique<QObject>()) {}

// Pending replies are children of the context: they die with it and call nothing.
DBusFileManager::~DBusFileManager() { context_.reset(); }

std::string DBusFileManager::fileURI(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path.string()) {
        // As a signed char, a byte above 127 would be negative and the shift below would index
        // outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           byte == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    return uri;
}

void DBusFileManager::showItems(const std::vector<std::filesystem::path>& items) {
    // The first item is used below, so an empty list must stop here.
    if (items.empty()) return;
    if (!bus_.isConnected()) {
        logger_.log(LogLevel::info, "files", "no session bus: the file manager cannot be asked");
        return;
    }
    QStringList uris;
    for (const auto& item : items) uris << qt(fileURI(item));
    auto message = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerInterface,
                                                  QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id. The id is sent although it is empty, since
    // the call has to match the method's signature.
    message << uris << QString();
    // Copied now because the items belong to the caller and the reply comes later. The fallback
    // covers this one folder: for /a/x and /b/y it opens only /a.
    const std::filesystem::path folder = items.front().parent_path();
    // No answer within kCallTimeoutMs also counts as an error, so a file manager that hangs delays
    // the portal by at most 5 seconds.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, watcher, folder] {
        // The watcher is still emitting its signal here, so it must not be deleted directly.
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError()) openWithPortal(folder, reply.error().name().toStdString());
    });
}

// The parameter why carries the file manager's error name along, so that one log line can name
// both failures.
void DBusFileManager::openWithPortal(const std::filesystem::path& folder, const std::string& why) {
    auto message =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("OpenURI"));
    message << QString() << qt(fileURI(folder)) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, watcher, why] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        // A reply without an error ends the matter; the request handle that the portal returns is
        // not followed.
        if (reply.isError())
            logger_.log(
                LogLevel::info, "files",
                "no file manager and no portal answered (" + why + ", " + reply.error().name().toStdString() + ")");
    });
}

} // namespace platform::linux_backend
