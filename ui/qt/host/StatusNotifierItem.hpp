#pragma once
// The app's item for status areas that take items over D-Bus (the StatusNotifierItem protocol:
// KDE Plasma, GNOME with the AppIndicator extension, Xfce, MATE, Budgie, waybar): an icon, a
// tooltip and a short text label beside the icon for the panels that show one. Qt's own tray
// speaks the protocol too but cannot set a label.

#include "ui/draw/Paint.hpp"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui::qt {

namespace sni {
// One icon image: ARGB32 pixels, each in network byte order.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using Pixmaps = QList<Pixmap>;
struct ToolTip {
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString description;
};
QDBusArgument& operator<<(QDBusArgument& out, const Pixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& tip);
} // namespace sni

class StatusNotifierItemAdaptor;
class DBusMenu;

class StatusNotifierItem {
public:
    // The item on `bus`, named `id` for the status area (hosts keep its place by it).
    StatusNotifierItem(QDBusConnection bus, QString id, QString title);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Whether a status area on `bus` shows such items: the watcher is there and a host has
    // registered with it.
    static bool hostPresent(QDBusConnection& bus);

    // The icon, one bitmap per size (premultiplied, as drawn).
    void setIcon(const std::vector<Bitmap>& sizes);
    void setToolTip(const QString& text);
    // The text beside the icon where the panel shows one; empty shows none.
    void setLabel(const QString& text);
    // The menu the status area shows for the item where it draws menus itself (its actions, read
    // when it opens); none when null. `menuChanged` tells it that an action changed.
    void setMenu(QMenu* menu);
    void menuChanged();
    // Registers the item with the status area (and again whenever the watcher comes back), or
    // takes it away.
    void show();
    void hide();
    bool isShown() const { return shown_; }

    // A primary click (`activate`) and the request for the item's menu (`contextMenu`), with
    // the place the host gives (screen pixels; 0, 0 where it gives none).
    std::function<void(int x, int y)> onActivate;
    std::function<void(int x, int y)> onContextMenu;

    // The name the item has on the bus, which it registers with the watcher.
    const QString& serviceName() const { return service_; }

    // What the adaptor answers.
    const QString& id() const { return id_; }
    const QString& title() const { return title_; }
    QString status() const { return shown_ ? QStringLiteral("Active") : QStringLiteral("Passive"); }
    const sni::Pixmaps& pixmaps() const { return pixmaps_; }
    const QString& toolTip() const { return toolTip_; }
    const QString& label() const { return label_; }
    QDBusObjectPath menuPath() const;
    // Digits as zeros: the panel keeps the label's width while a countdown runs.
    QString labelGuide() const;

private:
    void registerWithWatcher();

    QDBusConnection bus_;
    QString id_;
    QString title_;
    QString service_;
    QObject object_;
    StatusNotifierItemAdaptor* adaptor_ = nullptr; // owned by object_
    QDBusServiceWatcher watcher_;
    std::unique_ptr<DBusMenu> menu_;
    sni::Pixmaps pixmaps_;
    QString toolTip_;
    QString label_;
    bool shown_ = false;
};

// The item's face on the bus (org.kde.StatusNotifierItem), on the item's object.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(ui::qt::sni::Pixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ iconName)
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(ui::qt::sni::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    StatusNotifierItemAdaptor(QObject* object, StatusNotifierItem& item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return item_.id(); }
    QString title() const { return item_.title(); }
    QString status() const { return item_.status(); }
    int windowId() const { return 0; }
    QString iconName() const { return {}; }
    sni::Pixmaps iconPixmap() const { return item_.pixmaps(); }
    sni::ToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return item_.menuPath(); }
    QString label() const { return item_.label(); }
    QString labelGuide() const { return item_.labelGuide(); }

public Q_SLOTS:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem& item_;
};

} // namespace ui::qt

Q_DECLARE_METATYPE(ui::qt::sni::Pixmap)
Q_DECLARE_METATYPE(ui::qt::sni::ToolTip)
