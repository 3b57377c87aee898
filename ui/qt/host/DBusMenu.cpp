/*
 * Answers a status area's D-Bus calls from the current actions of a QMenu, keeping no copy of
 * them. The stream operators turn the menu's structs into D-Bus structures and back. A call
 * arrives at the adaptor on object_, which asks DBusMenu; a click takes the same path and triggers
 * a QAction. An id is just a position in the action list, so changed() has to follow any
 * insertion, removal or reordering, or the reader's ids point at other entries.
 */
#include "ui/qt/host/DBusMenu.hpp"

#include <QAction>
#include <QDBusMetaType>

namespace ui::qt {

namespace {

// QtDBus cannot marshal these types until they are registered; the static's initializer does it
// once, however many menus are made.
void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<dbusmenu::Layout>();
        qDBusRegisterMetaType<dbusmenu::Item>();
        qDBusRegisterMetaType<dbusmenu::Items>();
        qDBusRegisterMetaType<dbusmenu::ItemKeys>();
        qDBusRegisterMetaType<dbusmenu::ItemKeysList>();
        qDBusRegisterMetaType<dbusmenu::Event>();
        qDBusRegisterMetaType<dbusmenu::Events>();
        return true;
    }();
    (void)done;
}

} // namespace

namespace dbusmenu {

// Children travel as variants because a D-Bus signature cannot contain itself. The order of the
// fields is the wire format, so operator>> has to read them in the same order.
QDBusArgument& operator<<(QDBusArgument& out, const Layout& layout) {
    out.beginStructure();
    out << layout.id << layout.properties;
    // The element type is named so that the array has a signature even when there are no children.
    out.beginArray(qMetaTypeId<QDBusVariant>());
    for (const QVariant& child : layout.children) out << QDBusVariant(child);
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Layout& layout) {
    in.beginStructure();
    in >> layout.id >> layout.properties;
    // Reading appends, so entries the target already held would otherwise stay in front.
    layout.children.clear();
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        layout.children.append(child.variant());
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const Item& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Item& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const ItemKeys& keys) {
    out.beginStructure();
    out << keys.id << keys.names;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ItemKeys& keys) {
    in.beginStructure();
    in >> keys.id >> keys.names;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const Event& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Event& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

} // namespace dbusmenu

// The adaptor is attached to object_ here, before show() registers that object, since only its
// adaptors are exported.
DBusMenu::DBusMenu(QDBusConnection bus, QMenu* menu) : bus_(std::move(bus)), menu_(menu) {
    registerTypes();
    adaptor_ = new DBusMenuAdaptor(&object_, *this);
}

// Takes the path off the bus while object_ and its adaptor still exist.
DBusMenu::~DBusMenu() { hide(); }

void DBusMenu::show() {
    if (shown_) return;
    shown_ = true;
    bus_.registerObject(QString::fromLatin1(kPath), &object_, QDBusConnection::ExportAdaptors);
}

void DBusMenu::hide() {
    if (!shown_) return;
    shown_ = false;
    bus_.unregisterObject(QString::fromLatin1(kPath));
}

// Revisions start at 1, so the first call announces 2, the number GetLayout then returns. Parent 0
// means the whole menu is to be read again.
void DBusMenu::changed() {
    ++revision_;
    emit adaptor_->LayoutUpdated(revision_, 0);
}

// Id 3 reads actions[2]. An id out of range, or a menu already deleted (the QPointer is then
// null), gives an empty map.
QVariantMap DBusMenu::properties(int id) const {
    QVariantMap out;
    if (id == 0) {
        out.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return out;
    }
    if (!menu_) return out;
    const auto actions = menu_->actions();
    if (id < 1 || id > actions.size()) return out;
    const QAction* action = actions[id - 1];
    out.insert(QStringLiteral("label"), action->text());
    out.insert(QStringLiteral("enabled"), action->isEnabled());
    out.insert(QStringLiteral("visible"), action->isVisible());
    return out;
}

dbusmenu::Layout DBusMenu::layout() const {
    dbusmenu::Layout root{0, properties(0), {}};
    if (menu_)
        for (int id = 1; id <= menu_->actions().size(); ++id)
            root.children.append(QVariant::fromValue(dbusmenu::Layout{id, properties(id), {}}));
    return root;
}

// A click can arrive after its action was removed or disabled; it is then ignored.
void DBusMenu::activate(int id) {
    if (!menu_) return;
    const auto actions = menu_->actions();
    if (id < 1 || id > actions.size()) return;
    QAction* action = actions[id - 1];
    if (action->isEnabled()) action->trigger();
}

DBusMenuAdaptor::DBusMenuAdaptor(QObject* object, DBusMenu& menu) : QDBusAbstractAdaptor(object), menu_(menu) {}

// Depth and property filter are ignored: the root comes with all its entries and their properties.
uint DBusMenuAdaptor::GetLayout(int parentId, int, const QStringList&, dbusmenu::Layout& layout) {
    // The menu is flat: an entry has no children.
    layout = parentId == 0 ? menu_.layout() : dbusmenu::Layout{parentId, menu_.properties(parentId), {}};
    return menu_.revision();
}

dbusmenu::Items DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids, const QStringList&) {
    dbusmenu::Items items;
    for (int id : ids) items.append({id, menu_.properties(id)});
    return items;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    return QDBusVariant(menu_.properties(id).value(name));
}

// Other event kinds do nothing; activate() checks the id.
void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (eventId == QLatin1String("clicked")) menu_.activate(id);
}

QList<int> DBusMenuAdaptor::EventGroup(const dbusmenu::Events& events) {
    for (const auto& e : events) Event(e.id, e.eventId, e.data, e.timestamp);
    return {};
}

// False tells the caller it need not read the menu again before opening it; changes are announced
// by changed().
bool DBusMenuAdaptor::AboutToShow(int) { return false; }

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>&, QList<int>& idErrors) {
    idErrors.clear();
    return {};
}

} // namespace ui::qt
