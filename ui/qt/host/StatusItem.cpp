#include "ui/qt/host/StatusItem.hpp"

#include "ui/draw/DisplayList.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/qt/QtBridge.hpp"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace ui::qt {

struct StatusItem::Impl {
    QSystemTrayIcon tray;
    std::function<void(const Rect&)> onActivate;
    std::unique_ptr<QMenu> menu;
    std::vector<std::string> titles;
    ~Impl() { tray.setContextMenu(nullptr); }
};

StatusItem::StatusItem() : impl_(std::make_unique<Impl>()) {
    QObject::connect(&impl_->tray, &QSystemTrayIcon::activated, &impl_->tray,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
                         if (!impl_->onActivate) return;
                         QRect g = impl_->tray.geometry();
                         if (g.isEmpty()) {
                             const QPoint p = QCursor::pos();
                             g = QRect(p.x() - 8, p.y() - 8, 16, 16);
                         }
                         impl_->onActivate(Rect(g.x(), g.y(), g.width(), g.height()));
                     });
}

StatusItem::~StatusItem() = default;

bool StatusItem::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

Bitmap StatusItem::drawIcon(const Path& path, double box, double strokeWidth, const Color& color, int pixels) {
    Bitmap bitmap(pixels, pixels, 0);
    if (!(box > 0) || pixels <= 0) return bitmap;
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
    QIcon icon;
    for (int px : {16, 22, 32, 44, 64}) {
        const Bitmap b = drawIcon(path, box, strokeWidth, color, px);
        icon.addPixmap(QPixmap::fromImage(wrap(b).copy()));
    }
    impl_->tray.setIcon(icon);
}

void StatusItem::setToolTip(const std::string& text) { impl_->tray.setToolTip(QString::fromStdString(text)); }
void StatusItem::show() { impl_->tray.show(); }
void StatusItem::hide() { impl_->tray.hide(); }
void StatusItem::setOnActivate(std::function<void(const Rect&)> cb) { impl_->onActivate = std::move(cb); }

void StatusItem::setMenu(std::vector<MenuItem> items) {
    auto menu = std::make_unique<QMenu>();
    impl_->titles.clear();
    for (auto& item : items) {
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        QObject::connect(action, &QAction::triggered, action, [run = std::move(item.action)] {
            if (run) run();
        });
        impl_->titles.push_back(item.title);
    }
    impl_->tray.setContextMenu(menu.get());
    impl_->menu = std::move(menu);
}

void StatusItem::setMenuItemEnabled(std::size_t index, bool enabled) {
    if (!impl_->menu) return;
    const auto actions = impl_->menu->actions();
    if (index < static_cast<std::size_t>(actions.size())) actions[static_cast<qsizetype>(index)]->setEnabled(enabled);
}

std::vector<std::string> StatusItem::menuTitles() const { return impl_->titles; }

std::vector<bool> StatusItem::menuEnabled() const {
    std::vector<bool> enabled;
    if (impl_->menu)
        for (const QAction* action : impl_->menu->actions()) enabled.push_back(action->isEnabled());
    return enabled;
}

} // namespace ui::qt
