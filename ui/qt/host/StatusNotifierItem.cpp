/*
 * Publishes a status item on D-Bus. StatusNotifierItem holds the state, and the adaptor attached
 * to `object_` answers property reads from it and passes clicks back to the callbacks. The icon,
 * tooltip and label setters store the new value and then emit a signal so that hosts refresh.
 * `show` exports the object and menu, claims the service name and only then registers with the
 * watcher, while `hide` withdraws all of it; `shown_` keeps both from running twice and decides
 * whether a returning watcher is told again.
 */
#include "ui/qt/host/StatusNotifierItem.hpp"

#include "ui/qt/QtBridge.hpp"
#include "ui/qt/host/DBusMenu.hpp"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QImage>

#include <unistd.h>

#include <atomic>

namespace ui::qt {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

void registerTypes() {
    // The static initializer runs once per process, however many items are made. QtDBus can only
    // marshal these types in properties after this.
    static const bool done = [] {
        qDBusRegisterMetaType<sni::Pixmap>();
        qDBusRegisterMetaType<sni::Pixmaps>();
        qDBusRegisterMetaType<sni::ToolTip>();
        return true;
    }();
    (void)done;
}

sni::Pixmap pixmapOf(const Bitmap& bitmap) {
    // Format_ARGB32 has straight alpha, whereas the bitmaps are premultiplied.
    const QImage image = wrap(bitmap).convertToFormat(QImage::Format_ARGB32);
    sni::Pixmap out{image.width(), image.height(), {}};
    out.argb.reserve(image.width() * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // Appending channel by channel, alpha first, gives network byte order on any machine:
            // 0x80FF0000 becomes the bytes 80 FF 00 00.
            for (int channel : {qAlpha(p), qRed(p), qGreen(p), qBlue(p)}) out.argb.append(static_cast<char>(channel));
        }
    }
    return out;
}

} // namespace

namespace sni {

QDBusArgument& operator<<(QDBusArgument& out, const Pixmap& pixmap) {
    out.beginStructure();
    // The order of the fields is the wire format, (iiay); the reader below has to keep to it.
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

// qDBusRegisterMetaType needs this reader as well as the writer.
const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& tip) {
    out.beginStructure();
    // On the wire this is (sa(iiay)ss), the pixmaps nested through the operator above.
    out << tip.iconName << tip.pixmaps << tip.title << tip.description;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.description;
    in.endStructure();
    return in;
}

} // namespace sni

// `watcher_` is built from the member `bus_`, since the parameter has been moved from by then;
// this relies on `bus_` being declared first.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, QString title)
    : bus_(std::move(bus)),
      id_(std::move(id)),
      title_(std::move(title)),
      watcher_(kWatcher, bus_, QDBusServiceWatcher::WatchForRegistration) {
    registerTypes();
    static std::atomic<int> counter{0};
    // Process id and counter keep names apart between processes and between items: the second item
    // of process 4211 ends in "-4211-2".
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++counter);
    adaptor_ = new StatusNotifierItemAdaptor(&object_, *this);
    // A status area that starts (or starts again) knows nothing of the items shown before.
    QObject::connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, &object_, [this] {
        // A hidden item stays unregistered; `show` will register it.
        if (shown_) registerWithWatcher();
    });
}

StatusNotifierItem::~StatusNotifierItem() { hide(); }

void StatusNotifierItem::setMenu(QMenu* menu) {
    // The old exporter goes before the new one is made, as both are reached at the same path,
    // `DBusMenu::kPath`.
    menu_.reset();
    if (menu) {
        menu_ = std::make_unique<DBusMenu>(bus_, menu);
        // `show` returns early for an item already shown, so a menu set later has to be exported
        // here.
        if (shown_) menu_->show();
    }
}

void StatusNotifierItem::menuChanged() {
    if (menu_) menu_->changed();
}

QDBusObjectPath StatusNotifierItem::menuPath() const {
    // A D-Bus object path cannot be empty, so a placeholder path says there is no menu.
    return QDBusObjectPath(menu_ ? QString::fromLatin1(DBusMenu::kPath) : QStringLiteral("/NO_DBUSMENU"));
}

bool StatusNotifierItem::hostPresent(QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    auto m = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("Get"));
    m << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asked of a watcher that runs, never one started for the question.
    m.setAutoStartService(false);
    // Blocks the caller for at most a second. With no watcher running the reply is an error, which
    // counts as no host.
    const QDBusMessage reply = bus.call(m, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

void StatusNotifierItem::setIcon(const std::vector<Bitmap>& sizes) {
    pixmaps_.clear();
    for (const Bitmap& b : sizes) pixmaps_.append(pixmapOf(b));
    emit adaptor_->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& text) {
    // Unchanged text sends no signal, so callers may set it as often as they like.
    if (text == toolTip_) return;
    toolTip_ = text;
    emit adaptor_->NewToolTip();
}

void StatusNotifierItem::setLabel(const QString& text) {
    if (text == label_) return;
    label_ = text;
    emit adaptor_->XAyatanaNewLabel(label_, labelGuide());
}

QString StatusNotifierItem::labelGuide() const {
    QString guide = label_;
    // "12:45" gives the guide "00:00", which stays the same while the digits change.
    for (QChar& c : guide)
        if (c.isDigit()) c = QLatin1Char('0');
    return guide;
}

void StatusNotifierItem::show() {
    if (shown_) return;
    // Set before anything is on the bus, so a host that reads the status right after registration
    // gets "Active".
    shown_ = true;
    // Object and menu are exported before the name is claimed, so whoever sees the name finds them
    // there.
    bus_.registerObject(kItemPath, &object_, QDBusConnection::ExportAdaptors);
    if (menu_) menu_->show();
    bus_.registerService(service_);
    registerWithWatcher();
}

void StatusNotifierItem::hide() {
    if (!shown_) return;
    shown_ = false;
    // The watcher forgets an item whose name is gone.
    bus_.unregisterService(service_);
    bus_.unregisterObject(kItemPath);
    if (menu_) menu_->hide();
}

void StatusNotifierItem::registerWithWatcher() {
    auto m =
        QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
    m << service_;
    m.setAutoStartService(false);
    // Sent without waiting for an answer. If no watcher runs, nothing comes of it, and the handler
    // in the constructor registers once one appears.
    bus_.send(m);
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject* object, StatusNotifierItem& item)
    : QDBusAbstractAdaptor(object), item_(item) {}

// The fields are icon name, pixmaps, title and description; only the title carries text.
sni::ToolTip StatusNotifierItemAdaptor::toolTip() const { return {{}, {}, item_.toolTip(), {}}; }

void StatusNotifierItemAdaptor::Activate(int x, int y) {
    if (item_.onActivate) item_.onActivate(x, y);
}

// Does nothing, but the slot exists so that a host's call is answered without an error.
void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    if (item_.onContextMenu) item_.onContextMenu(x, y);
}

void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

} // namespace ui::qt
