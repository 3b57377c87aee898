#pragma once
// A flat menu of a status item handed to the status area over D-Bus (com.canonical.dbusmenu), as
// the status areas that draw an item's menu themselves read it: the actions of a Qt menu, in
// order, with their titles and whether they can be chosen; a click there triggers the action.

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ui::qt {

namespace dbusmenu {
// One entry and its children (each a variant holding a Layout).
struct Layout {
    int id = 0;
    QVariantMap properties;
    QVariantList children;
};
struct Item {
    int id = 0;
    QVariantMap properties;
};
using Items = QList<Item>;
struct ItemKeys {
    int id = 0;
    QStringList names;
};
using ItemKeysList = QList<ItemKeys>;
struct Event {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using Events = QList<Event>;
QDBusArgument& operator<<(QDBusArgument& out, const Layout& layout);
const QDBusArgument& operator>>(const QDBusArgument& in, Layout& layout);
QDBusArgument& operator<<(QDBusArgument& out, const Item& item);
const QDBusArgument& operator>>(const QDBusArgument& in, Item& item);
QDBusArgument& operator<<(QDBusArgument& out, const ItemKeys& keys);
const QDBusArgument& operator>>(const QDBusArgument& in, ItemKeys& keys);
QDBusArgument& operator<<(QDBusArgument& out, const Event& event);
const QDBusArgument& operator>>(const QDBusArgument& in, Event& event);
} // namespace dbusmenu

class DBusMenuAdaptor;

class DBusMenu {
public:
    static constexpr const char* kPath = "/MenuBar";

    // The menu's actions on `bus` while shown; the menu stays the caller's.
    DBusMenu(QDBusConnection bus, QMenu* menu);
    ~DBusMenu();
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    void show();
    void hide();
    // The actions changed: the status area reads the menu again.
    void changed();

    // What the adaptor answers. Entries are numbered from 1 in order; 0 is the root.
    dbusmenu::Layout layout() const;
    QVariantMap properties(int id) const;
    void activate(int id);
    uint revision() const { return revision_; }

private:
    QDBusConnection bus_;
    QPointer<QMenu> menu_;
    QObject object_;
    DBusMenuAdaptor* adaptor_ = nullptr; // owned by object_
    uint revision_ = 1;
    bool shown_ = false;
};

class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    DBusMenuAdaptor(QObject* object, DBusMenu& menu);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   ui::qt::dbusmenu::Layout& layout);
    ui::qt::dbusmenu::Items GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const ui::qt::dbusmenu::Events& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    void ItemsPropertiesUpdated(const ui::qt::dbusmenu::Items& updated, const ui::qt::dbusmenu::ItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenu& menu_;
};

} // namespace ui::qt

Q_DECLARE_METATYPE(ui::qt::dbusmenu::Layout)
Q_DECLARE_METATYPE(ui::qt::dbusmenu::Item)
Q_DECLARE_METATYPE(ui::qt::dbusmenu::ItemKeys)
Q_DECLARE_METATYPE(ui::qt::dbusmenu::Event)
