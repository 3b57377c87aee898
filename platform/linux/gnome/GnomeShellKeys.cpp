#include "platform/linux/gnome/GnomeShellKeys.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <algorithm>

#include "platform/linux/gnome/GnomeShellExtension.hpp"

namespace platform::linux_backend {

namespace {

constexpr int kCallTimeoutMs = 2000;
// Characters typed per call: the focus check runs between calls.
constexpr std::size_t kChunk = 16;
constexpr std::uint32_t kControl = 0xffe3; // Control_L
constexpr std::uint32_t kReturn = 0xff0d;

// One key of a SendKeys call: its keysym, pressed or released.
struct KeyEvent {
    std::uint32_t keysym = 0;
    bool pressed = false;
};

QDBusArgument& operator<<(QDBusArgument& argument, const KeyEvent& key) {
    argument.beginStructure();
    argument << key.keysym << key.pressed;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KeyEvent& key) {
    argument.beginStructure();
    argument >> key.keysym >> key.pressed;
    argument.endStructure();
    return argument;
}

QDBusMessage extensionCall(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromUtf8(GnomeShellExtension::kBusName.data()),
                                          QString::fromUtf8(GnomeShellExtension::kObjectPath.data()),
                                          QString::fromUtf8(GnomeShellExtension::kInterface.data()), method);
}

bool isTypable(std::uint32_t cp) { return cp >= 0x20 && cp < 0x7f; }

} // namespace

} // namespace platform::linux_backend

Q_DECLARE_METATYPE(platform::linux_backend::KeyEvent)

namespace platform::linux_backend {

std::unique_ptr<GnomeShellKeys> GnomeShellKeys::open(QDBusConnection bus, std::string& whyNot) {
    qDBusRegisterMetaType<KeyEvent>();
    qDBusRegisterMetaType<QList<KeyEvent>>();
    const auto reply = bus.call(extensionCall("GetRevision"), QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        whyNot = "our GNOME Shell extension does not answer (" + reply.errorMessage().toStdString() + ")";
        return nullptr;
    }
    if (reply.arguments().value(0).toInt() < kKeysRevision) {
        whyNot = "our GNOME Shell extension running now has no keyboard yet (a newer one runs after the next login)";
        return nullptr;
    }
    return std::unique_ptr<GnomeShellKeys>(new GnomeShellKeys(std::move(bus)));
}

std::optional<FocusedWindow> GnomeShellKeys::focusedWindow() {
    focusedPid_ = 0;
    const auto reply = bus_.call(extensionCall("GetFrontmost"), QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const auto argument = reply.arguments().at(0).value<QDBusArgument>();
    quint64 id = 0;
    uint pid = 0;
    QString app, title;
    argument.beginStructure();
    argument >> id >> pid >> app >> title;
    argument.endStructure();
    if (pid == 0 || pid > 0x7fffffffu) return std::nullopt;
    focusedPid_ = static_cast<std::int32_t>(pid);
    return FocusedWindow{static_cast<std::int32_t>(pid), title.toStdString()};
}

bool GnomeShellKeys::canType(std::string_view utf8) {
    const auto points = utf8CodePoints(utf8);
    return points && std::all_of(points->begin(), points->end(), isTypable);
}

bool GnomeShellKeys::send(const std::vector<std::pair<std::uint32_t, bool>>& keys) {
    const std::int32_t pid = focusedPid_;
    if (pid <= 0) return false;
    QList<KeyEvent> list;
    for (const auto& [keysym, pressed] : keys) list.push_back({keysym, pressed});
    auto call = extensionCall("SendKeys");
    call << static_cast<uint>(pid) << QVariant::fromValue(list);
    const auto reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

bool GnomeShellKeys::type(std::string_view utf8, const std::function<bool()>& stillAllowed) {
    const auto points = utf8CodePoints(utf8);
    if (!points || !std::all_of(points->begin(), points->end(), isTypable)) return false;
    for (std::size_t start = 0; start < points->size(); start += kChunk) {
        if (start > 0 && !stillAllowed()) return false;
        std::vector<std::pair<std::uint32_t, bool>> keys;
        // Printable ASCII characters are their own keysyms.
        for (std::size_t i = start; i < std::min(points->size(), start + kChunk); ++i) {
            keys.emplace_back((*points)[i], true);
            keys.emplace_back((*points)[i], false);
        }
        if (!send(keys)) return false;
    }
    return true;
}

bool GnomeShellKeys::press(Chord chord) {
    if (chord == Chord::pressReturn) return send({{kReturn, true}, {kReturn, false}});
    const std::uint32_t letter = chord == Chord::selectAll ? 'a' : chord == Chord::focusAddress ? 'l' : 'w';
    return send({{kControl, true}, {letter, true}, {letter, false}, {kControl, false}});
}

} // namespace platform::linux_backend
