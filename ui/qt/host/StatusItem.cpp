/*
 * Puts one item in the desktop's status area through one of two backends, picked once in the
 * constructor: a StatusNotifierItem over D-Bus or Qt's QSystemTrayIcon. Later calls test
 * `notifier` and go to the backend that exists. Clicks from either one come back through the
 * shared `onActivate` callback as a rectangle in points. The icon is drawn from the path at
 * several pixel sizes, and the menu is a QMenu owned here that the backend only refers to, so it
 * has to be detached before it is destroyed.
 */
#include "ui/qt/host/StatusItem.hpp"

#include "ui/draw/DisplayList.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/qt/QtBridge.hpp"
#include "ui/qt/host/StatusNotifierItem.hpp"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <atomic>

namespace ui::qt {

namespace {

// A place on screen the status area named, in pixels, as a small square in points around it; the
// pointer where it named none.
Rect anchorAt(int x, int y) {
    QPointF p(x, y);
    // QCursor::pos() is in points already, so only a place named in pixels is divided. At a ratio
    // of 2, pixel (200, 100) becomes point (100, 50) and the square (92, 42, 16, 16).
    if (x == 0 && y == 0)
        p = QCursor::pos();
    else
        p /= qApp->devicePixelRatio();
    return Rect(p.x() - 8, p.y() - 8, 16, 16);
}

QDBusConnection busAt(const std::string& address) {
    if (address.empty()) return QDBusConnection::sessionBus();
    // Qt hands back the existing connection when a name is used twice, so each private connection
    // gets a number of its own.
    static std::atomic<int> counter{0};
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("corve-status-item-%1").arg(++counter));
}

} // namespace

struct StatusItem::Impl {
    QDBusConnection bus;
    // One of the two: the item over D-Bus where a status area takes such items, else Qt's tray.
    std::unique_ptr<StatusNotifierItem> notifier;
    std::unique_ptr<QSystemTrayIcon> tray;
    std::function<void(const Rect&)> onActivate;
    std::unique_ptr<QMenu> menu;
    std::vector<std::string> titles;
    bool ownBus;
    explicit Impl(const std::string& address) : bus(busAt(address)), ownBus(!address.empty()) {}
    // Members are destroyed in reverse order, so the menu would go before the tray that shows it;
    // the tray lets go of it first. The notifier unregisters itself in its destructor and needs
    // the connection still open for that.
    ~Impl() {
        if (tray) tray->setContextMenu(nullptr);
        notifier.reset();
        // Only a connection opened for this item is closed; the session bus is shared by the whole
        // process.
        if (ownBus) QDBusConnection::disconnectFromBus(bus.name());
    }
};

StatusItem::StatusItem(const std::string& busAddress) : impl_(std::make_unique<Impl>(busAddress)) {
    // Under Wayland there is no other tray: the item waits there for a status area that comes
    // later (a panel started after the app), and registers once its watcher is on the bus.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    // `hostPresent` makes a blocking call, which the short circuit spares under Wayland.
    if (wayland || StatusNotifierItem::hostPresent(impl_->bus)) {
        const QString id = QGuiApplication::desktopFileName().isEmpty() ? QCoreApplication::applicationName()
                                                                        : QGuiApplication::desktopFileName();
        impl_->notifier = std::make_unique<StatusNotifierItem>(impl_->bus, id, QCoreApplication::applicationName());
        // The stored callback is looked up at each click, so `setOnActivate` may be called or
        // changed after construction.
        impl_->notifier->onActivate = [this](int x, int y) {
            if (impl_->onActivate) impl_->onActivate(anchorAt(x, y));
        };
        impl_->notifier->onContextMenu = [this](int x, int y) {
            if (!impl_->menu || impl_->menu->isEmpty()) return;
            const Rect at = anchorAt(x, y);
            // The middle of the anchor square is the named point itself, or the pointer, so the
            // menu opens right there.
            impl_->menu->popup(QPoint(static_cast<int>(at.midX()), static_cast<int>(at.midY())));
        };
        return;
    }
    impl_->tray = std::make_unique<QSystemTrayIcon>();
    QObject::connect(impl_->tray.get(), &QSystemTrayIcon::activated, impl_->tray.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // Other reasons, such as a middle click or the request for the context
                         // menu, do not activate; Qt opens the tray's context menu itself.
                         if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
                         if (!impl_->onActivate) return;
                         QRect g = impl_->tray->geometry();
                         if (g.isEmpty()) {
                             const QPoint p = QCursor::pos();
                             g = QRect(p.x() - 8, p.y() - 8, 16, 16);
                         }
                         impl_->onActivate(Rect(g.x(), g.y(), g.width(), g.height()));
                     });
}

StatusItem::~StatusItem() = default;

bool StatusItem::isAvailable() {
    // Being static, this asks the session's own bus, whatever address an item is given. The D-Bus
    // question is put only when Qt reports no tray.
    QDBusConnection bus = QDBusConnection::sessionBus();
    return QSystemTrayIcon::isSystemTrayAvailable() || StatusNotifierItem::hostPresent(bus);
}

bool StatusItem::usesStatusNotifier() const { return impl_->notifier != nullptr; }

Bitmap StatusItem::drawIcon(const Path& path, double box, double strokeWidth, const Color& color, int pixels) {
    Bitmap bitmap(pixels, pixels, 0);
    if (!(box > 0) || pixels <= 0) return bitmap;
    // Path and stroke width are scaled separately because the path is transformed before it is
    // stroked. A box of 24 at 48 pixels gives a scale of 2, so a width of 1.5 is drawn 3 pixels
    // wide.
    const double scale = pixels / box;
    StrokeStyle style;
    style.width = strokeWidth * scale;
    style.cap = LineCap::round;
    DisplayList list;
    list.stroke(path.transformed(AffineTransform::scale(scale, scale)), color, style);
    RasterRenderer renderer;
    renderer.render(list, bitmap);
    return bitmap;
}

void StatusItem::setIcon(const Path& path, double box, double strokeWidth, Appearance appearance) {
    // A dark status area (dark appearance) takes a light icon, and the other way round.
    const Color color = appearance == Appearance::dark ? Color::rgb(1, 1, 1, 0.92) : Color::rgb(0, 0, 0, 0.85);
    std::vector<Bitmap> sizes;
    // Several sizes let the status area take one near its own height instead of scaling a single
    // image.
    for (int px : {16, 22, 32, 44, 64}) sizes.push_back(drawIcon(path, box, strokeWidth, color, px));
    if (impl_->notifier) {
        impl_->notifier->setIcon(sizes);
        return;
    }
    QIcon icon;
    // The deep copy gives each pixmap pixels of its own, independent of `sizes`, which ends with
    // this call.
    for (const Bitmap& b : sizes) icon.addPixmap(QPixmap::fromImage(wrap(b).copy()));
    impl_->tray->setIcon(icon);
}

void StatusItem::setToolTip(const std::string& text) {
    if (impl_->notifier)
        impl_->notifier->setToolTip(QString::fromStdString(text));
    else
        impl_->tray->setToolTip(QString::fromStdString(text));
}

void StatusItem::setLabel(const std::string& text) {
    // QSystemTrayIcon has no label, so with the tray the text is dropped.
    if (impl_->notifier) impl_->notifier->setLabel(QString::fromStdString(text));
}

void StatusItem::show() {
    if (impl_->notifier)
        impl_->notifier->show();
    else
        impl_->tray->show();
}

void StatusItem::hide() {
    if (impl_->notifier)
        impl_->notifier->hide();
    else
        impl_->tray->hide();
}
void StatusItem::setOnActivate(std::function<void(const Rect&)> cb) { impl_->onActivate = std::move(cb); }

void StatusItem::setMenu(std::vector<MenuItem> items) {
    auto menu = std::make_unique<QMenu>();
    impl_->titles.clear();
    for (auto& item : items) {
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        // The action is the connection's context, so the handler goes away with its menu. Only
        // `item.action` is moved from; the title is still read below.
        QObject::connect(action, &QAction::triggered, action, [run = std::move(item.action)] {
            if (run) run();
        });
        impl_->titles.push_back(item.title);
    }
    // The backend gets the new menu before the assignment below destroys the old one, so it is
    // never left pointing at a deleted QMenu.
    if (impl_->tray) impl_->tray->setContextMenu(menu.get());
    if (impl_->notifier) impl_->notifier->setMenu(menu.get());
    impl_->menu = std::move(menu);
}

void StatusItem::setMenuItemEnabled(std::size_t index, bool enabled) {
    if (!impl_->menu) return;
    const auto actions = impl_->menu->actions();
    // `setMenu` adds one action per item, so the index is the item's position there; one past the
    // end changes nothing.
    if (index < static_cast<std::size_t>(actions.size())) actions[static_cast<qsizetype>(index)]->setEnabled(enabled);
    if (impl_->notifier) impl_->notifier->menuChanged();
}

std::vector<std::string> StatusItem::menuTitles() const { return impl_->titles; }

std::vector<bool> StatusItem::menuEnabled() const {
    std::vector<bool> enabled;
    // Read from the live actions, so changes by `setMenuItemEnabled` show; without a menu the list
    // is empty.
    if (impl_->menu)
        for (const QAction* action : impl_->menu->actions()) enabled.push_back(action->isEnabled());
    return enabled;
}

} // namespace ui::qt
