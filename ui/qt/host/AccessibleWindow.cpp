/*
 * Shows a tree of accessibility elements to screen readers through Qt's accessibility interfaces,
 * with one State per window that its interfaces share. A request enters through the factory at the
 * window's interface and goes down by child index to element interfaces, which look their element
 * up by path in the State's cached tree on each call. News goes the other way: drawn() compares
 * the focused element with what was last told, and announce() keeps a notification and has the
 * reader told of it. When the destructor clears the State's window, interfaces that are still held
 * report themselves invalid.
 */
#include "ui/qt/host/AccessibleWindow.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ui::qt {

using Path = std::vector<int>;

// Held by the AccessibleWindow, by the published map and by each interface, so it can outlive the
// window object. A null window is the sign that it is closed, and callers test for that before
// they use the tree. It must live in a shared_ptr, because interfaces are made with
// shared_from_this() and the timer takes a weak reference. Nothing is locked, so its users belong
// on the window's thread.
struct AccessibleWindow::State : std::enable_shared_from_this<AccessibleWindow::State> {
    QWindow* window = nullptr;
    std::function<AccessibilityElement()> read;
    AccessibilityElement tree;
    // True while the tree may be reused. Clearing it makes the next current() call read again.
    bool fresh = false;
    // The key is a place in the tree, not an identity: {2, 0} is the first child of the window's
    // third element. An entry stays when its element goes, and serves whatever stands at that path
    // later.
    std::map<Path, QAccessible::Id> elements; // registered with Qt, which owns them
    // The element with the keyboard as last told, and how it was.
    std::optional<Path> focusedPath;
    // Means something only while focusedPath is set, and holds just the facts that drawn()
    // compares; its children are left empty.
    AccessibilityElement focusedWas;
    // The last announcement: a notification after the tree's elements, until the next one.
    std::optional<std::string> announcement;
    std::uint64_t announcements = 0; // counts them, so that a late answer for an old one is dropped
    std::optional<QAccessible::Id> notificationId;

    // The tree as it is in this turn of the event loop.
    const AccessibilityElement& current() {
        // One request from a reader often leads to many small ones, and this lets them share a
        // single read. Without a read function the last tree stands.
        if (!fresh && read) {
            // Replaces the tree in place, so references and pointers into the old one, such as
            // those from at(), end here. Don't keep them across anything that can clear fresh and
            // read again.
            tree = read();
            fresh = true;
            // Read again on the next request that comes after this turn.
            QTimer::singleShot(0, window, [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->fresh = false;
            });
        }
        return tree;
    }
    // Follows the child indices down from the root; an empty path gives the root itself. An index
    // that no longer exists gives null, which is how an interface learns that its element has
    // gone.
    const AccessibilityElement* at(const Path& path) {
        if (!window) return nullptr;
        const AccessibilityElement* e = &current();
        for (int i : path) {
            if (i < 0 || static_cast<std::size_t>(i) >= e->children.size()) return nullptr;
            e = &e->children[static_cast<std::size_t>(i)];
        }
        return e;
    }
    // Element frames are relative to the window, while Qt's accessibility wants screen
    // coordinates. The corner is rounded down and the size up: a frame at 10.6 that is 20.2 wide
    // starts 10 from the window's left edge and is 21 wide.
    QRect screenRect(const Rect& frame) const {
        if (!window) return {};
        const QPoint origin = window->mapToGlobal(
            QPoint(static_cast<int>(std::floor(frame.minX())), static_cast<int>(std::floor(frame.minY()))));
        return {origin, QSize(static_cast<int>(std::ceil(frame.width())), static_cast<int>(std::ceil(frame.height())))};
    }
    QAccessibleInterface* element(const Path& path);
    QAccessibleInterface* notification();
    // The window's own elements, then the notification when there is one.
    int childCount() {
        if (!window) return 0;
        return static_cast<int>(current().children.size()) + (announcement ? 1 : 0);
    }
    // The notification takes the index after the last element: with three elements in the tree, 0
    // to 2 are elements and 3 is the notification, if there has been an announcement.
    QAccessibleInterface* child(int index) {
        if (index < 0 || index >= childCount()) return nullptr;
        if (static_cast<std::size_t>(index) == current().children.size()) return notification();
        return element({index});
    }
};

namespace {

// The factory is a plain function that gets only a QObject, so this map is its way from a window
// to its State. An entry lasts from the AccessibleWindow's constructor to its destructor.
std::map<QWindow*, std::shared_ptr<AccessibleWindow::State>>& published() {
    static std::map<QWindow*, std::shared_ptr<AccessibleWindow::State>> windows;
    return windows;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A value that starts with a number (a volume, a count) is also given as a number.
std::optional<double> leadingNumber(const std::string& text) {
    // Parsing stops at the first character that doesn't fit, whatever the locale: "40%" gives 40,
    // while "Large" gives nothing.
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return number;
}

// Used both to list the actions and to find the one asked for, so that the two agree. The default
// action is named after what it does to the element: a checkable one toggles, one that expands
// shows its menu, and the others are pressed. Names without a Qt counterpart pass through
// unchanged.
QString qtActionName(const AccessibilityElement& e, const std::string& name) {
    if (name == AccessibilityAction::defaultName) {
        if (e.checked) return QAccessibleActionInterface::toggleAction();
        if (e.expanded) return QAccessibleActionInterface::showMenuAction();
        return QAccessibleActionInterface::pressAction();
    }
    if (name == "increment") return QAccessibleActionInterface::increaseAction();
    if (name == "decrement") return QAccessibleActionInterface::decreaseAction();
    return qs(name);
}

// One element of the tree, known by its path alone. It keeps no pointer to the element, since the
// tree is replaced at each read; every answer starts with a new lookup, and a missing element
// gives an empty or invalid answer.
class ElementInterface final : public QAccessibleInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleValueInterface {
public:
    ElementInterface(std::shared_ptr<AccessibleWindow::State> state, Path path)
        : state_(std::move(state)), path_(std::move(path)) {}

    const AccessibilityElement* element() const { return state_->at(path_); }

    bool isValid() const override { return element() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return state_->window; }

    QAccessibleInterface* parent() const override {
        // A path of one index is a direct child of the window, so its parent is the window's
        // interface. Otherwise the last index is dropped: {2, 0} has the parent {2}.
        if (path_.size() <= 1) return state_->window ? QAccessible::queryAccessibleInterface(state_->window) : nullptr;
        return state_->element(Path(path_.begin(), path_.end() - 1));
    }
    int childCount() const override {
        const auto* e = element();
        return e ? static_cast<int>(e->children.size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        Path p = path_;
        p.push_back(index);
        return state_->element(p);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Comparing pointers works because State::element() hands out the same registered
        // interface for a path as long as Qt keeps it.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Goes from the last child to the first, so the later of two that overlap is found. Only
        // direct children are tried; the caller goes deeper by asking the result.
        for (int i = childCount() - 1; i >= 0; --i)
            if (auto* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }

    QString text(QAccessible::Text t) const override {
        const auto* e = element();
        if (!e) return {};
        switch (t) {
        case QAccessible::Name: return qs(e->label);
        case QAccessible::Value: return qs(e->value);
        case QAccessible::Description: {
            // A value that is not a number (a menu's choice) is read with the description.
            std::string said = leadingNumber(e->value) ? std::string() : e->value;
            if (!e->hint.empty()) said += (said.empty() ? "" : ", ") + e->hint;
            return qs(said);
        }
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto* e = element();
        return e ? state_->screenRect(e->frame) : QRect();
    }

    QAccessible::Role role() const override {
        const auto* e = element();
        if (!e) return QAccessible::NoRole;
        using T = AccessibilityTraits;
        // An element can have several traits, and the first match decides, so the order matters.
        // Checked is tested before expanded, as in qtActionName(), so a button with both is a
        // check box whose default action toggles. Container comes late: a container that is also a
        // button is told as a button.
        const auto t = e->traits;
        if (t.has(T::textField)) return QAccessible::EditableText;
        if (t.has(T::toggle) || (e->checked && t.has(T::button))) return QAccessible::CheckBox;
        if (t.has(T::button) && e->expanded) return QAccessible::ButtonMenu;
        if (t.has(T::link)) return QAccessible::Link;
        if (t.has(T::button)) return QAccessible::Button;
        if (t.has(T::header)) return QAccessible::Heading;
        if (t.has(T::image)) return QAccessible::Graphic;
        if (e->isContainer) return QAccessible::Grouping;
        return QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto* e = element();
        if (!e) {
            s.invalid = true;
            return s;
        }
        using T = AccessibilityTraits;
        s.disabled = !e->enabled;
        const bool control = e->traits.has(T::button) || e->traits.has(T::toggle) || e->traits.has(T::link) ||
                             e->traits.has(T::textField);
        // Focusable follows from the kind of element, not from the tree's own focus flag, which is
        // passed on separately below.
        s.focusable = control && e->enabled;
        s.focused = e->focused;
        if (e->traits.has(T::selected)) s.selectable = s.selected = true;
        // Checked is optional: no value means that the element can't be checked at all, which
        // differs from being unchecked. Expanded works the same way.
        if (e->checked) {
            s.checkable = true;
            s.checked = *e->checked;
        }
        if (e->expanded) {
            s.expandable = s.hasPopup = true;
            s.expanded = *e->expanded;
            // Expanded and collapsed are separate bits in Qt, so both are set from the one value.
            s.collapsed = !*e->expanded;
        }
        s.editable = e->traits.has(T::textField);
        s.modal = e->traits.has(T::modal);
        return s;
    }
    // The result is a void pointer, so the cast to the exact base must happen here: the bases lie
    // at different addresses within the object. An interface is offered only when the element can
    // serve it now, and the answer may change with the next tree.
    void* interface_cast(QAccessible::InterfaceType type) override {
        const auto* e = element();
        if (!e) return nullptr;
        if (type == QAccessible::ActionInterface && !e->actions.empty())
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface && leadingNumber(e->value))
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // Actions.
    QStringList actionNames() const override {
        QStringList names;
        if (const auto* e = element())
            for (const auto& a : e->actions) names << qtActionName(*e, a.name);
        return names;
    }
    void doAction(const QString& name) override {
        const auto* e = element();
        if (!e || !e->enabled) return;
        // Names are translated again and compared with the one the reader got from actionNames().
        // The first match runs, and later actions with the same name are not reached.
        for (const auto& a : e->actions)
            if (qtActionName(*e, a.name) == name) {
                const auto perform = a.perform; // the tree may be read again while it runs
                if (perform) perform();
                // The action may have changed what the tree shows, so a reader that asks in the
                // same turn must not get the cached one.
                state_->fresh = false;
                return;
            }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Value.
    QVariant currentValue() const override {
        const auto* e = element();
        const auto n = e ? leadingNumber(e->value) : std::nullopt;
        return n ? QVariant(*n) : QVariant();
    }
    // The value is text from the tree and can't be written here. A reader changes it through the
    // increase and decrease actions, where the element has them.
    void setCurrentValue(const QVariant&) override {}
    // The tree gives no range or step, and an invalid QVariant says so.
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return {}; }
    QVariant minimumStepSize() const override { return {}; }

private:
    std::shared_ptr<AccessibleWindow::State> state_;
    Path path_;
};

// The top of what a reader sees of a window. It has no tree element of its own: the name comes
// from the window's title, and the children are those of the tree's root, followed by the
// notification.
class WindowInterface final : public QAccessibleInterface {
public:
    explicit WindowInterface(std::shared_ptr<AccessibleWindow::State> state) : state_(std::move(state)) {}

    bool isValid() const override { return state_->window != nullptr; }
    QObject* object() const override { return state_->window; }
    QWindow* window() const override { return state_->window; }
    // The application's interface, which joins this window to the rest of Qt's accessibility tree.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    int childCount() const override { return state_->childCount(); }
    QAccessibleInterface* child(int index) const override { return state_->child(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i)
            if (auto* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && state_->window) return state_->window->title();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return state_->window ? state_->window->geometry() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!state_->window) {
            s.invalid = true;
            return s;
        }
        s.active = state_->window->isActive();
        s.focused = s.active;
        s.invisible = !state_->window->isVisible();
        return s;
    }

private:
    std::shared_ptr<AccessibleWindow::State> state_;
};

// The last announcement as the reader finds it in the window: a notification named with its text.
class NotificationInterface final : public QAccessibleInterface {
public:
    explicit NotificationInterface(std::shared_ptr<AccessibleWindow::State> state) : state_(std::move(state)) {}

    // Valid from the first announcement until the window closes. The text is read from the State
    // at each call, not kept here.
    bool isValid() const override { return state_->window && state_->announcement; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return state_->window; }
    QAccessibleInterface* parent() const override {
        return state_->window ? QAccessible::queryAccessibleInterface(state_->window) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && state_->announcement) return qs(*state_->announcement);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return state_->window ? state_->window->geometry() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invalid = !isValid();
        return s;
    }

private:
    std::shared_ptr<AccessibleWindow::State> state_;
};

// Qt calls this for any object it has no interface for yet. Null means that the object isn't ours,
// which leaves it to other factories. The window type is checked before the cast.
QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    if (!object || !object->isWindowType()) return nullptr;
    auto& windows = published();
    const auto it = windows.find(static_cast<QWindow*>(object));
    if (it == windows.end()) return nullptr;
    // Qt takes ownership and keeps it for later queries about the same window, so it isn't noted
    // in the State.
    return new WindowInterface(it->second);
}

} // namespace

QAccessibleInterface* AccessibleWindow::State::element(const Path& path) {
    // The stored id may be one that Qt has since dropped; then the lookup gives null, and a new
    // interface takes over the entry below.
    if (const auto it = elements.find(path); it != elements.end())
        if (auto* known = QAccessible::accessibleInterface(it->second)) return known;
    auto* made = new ElementInterface(shared_from_this(), path);
    // From here Qt owns the interface, and the State keeps only the id. The interface in turn
    // holds the State, so the destructor has to delete it by that id to end the tie.
    elements[path] = QAccessible::registerAccessibleInterface(made);
    return made;
}

QAccessibleInterface* AccessibleWindow::State::notification() {
    if (notificationId)
        if (auto* known = QAccessible::accessibleInterface(*notificationId)) return known;
    auto* made = new NotificationInterface(shared_from_this());
    notificationId = QAccessible::registerAccessibleInterface(made);
    return made;
}

AccessibleWindow::AccessibleWindow(QWindow* window, std::function<AccessibilityElement()> read)
    : state_(std::make_shared<State>()) {
    // The factory serves all windows of the process, so it is installed once, by the first
    // AccessibleWindow.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        // Asking makes the platform's bridge, which then follows the desktop's accessibility switch;
        // an application without widgets would otherwise never make it.
        (void)QAccessible::isActive();
        return true;
    }();
    (void)installed;
    state_->window = window;
    state_->read = std::move(read);
    // From now on the factory can find the window; before this line it would answer null for it.
    published()[window] = state_;
}

namespace {

// Searches depth first and returns the path of the first focused element. The vector is shared by
// the whole search: an index is pushed before going into a child and popped when nothing is found
// there. A container's own focus is passed over, but its children are still searched.
std::optional<Path> focusedIn(const AccessibilityElement& e, Path& at) {
    if (e.focused && !e.isContainer) return at;
    for (std::size_t i = 0; i < e.children.size(); ++i) {
        at.push_back(static_cast<int>(i));
        if (auto found = focusedIn(e.children[i], at)) return found;
        at.pop_back();
    }
    return std::nullopt;
}

// A set bit means that this state changed, not that it is now on; the reader gets the new value
// from state(). Comparing the optionals also catches an element that becomes checkable or stops
// being so.
QAccessible::State stateChanges(const AccessibilityElement& was, const AccessibilityElement& now) {
    QAccessible::State changed;
    changed.disabled = was.enabled != now.enabled;
    changed.checked = was.checked != now.checked;
    changed.expanded = changed.collapsed = was.expanded != now.expanded;
    changed.selected = was.traits.has(AccessibilityTraits::selected) != now.traits.has(AccessibilityTraits::selected);
    return changed;
}

} // namespace

void AccessibleWindow::drawn() {
    State& s = *state_;
    if (!s.window || !QAccessible::isActive()) return;
    // What was drawn may differ from a tree read earlier in this turn, so it is read again here.
    s.fresh = false;
    const AccessibilityElement& tree = s.current();
    Path at;
    const auto path = focusedIn(tree, at);
    if (!path) {
        // Forgotten, so that focus coming back to the same place counts as a move and is told
        // again.
        s.focusedPath.reset();
        return;
    }
    // Its own facts only, copied: telling the reader may make it read the tree again.
    AccessibilityElement now;
    if (const AccessibilityElement* found = s.at(*path)) {
        now.label = found->label;
        now.value = found->value;
        now.traits = found->traits;
        now.enabled = found->enabled;
        now.checked = found->checked;
        now.expanded = found->expanded;
    }
    QAccessibleInterface* iface = s.element(*path);
    // Both records are brought up to date before any event is sent, because telling the reader may
    // lead to calls back into this code.
    const AccessibilityElement was = std::exchange(s.focusedWas, now);
    const bool moved = path != std::exchange(s.focusedPath, path);
    // The first focus counts as a move too, since no path was stored. The old facts belong to
    // another element then, so comparing them would report false changes; the focus event alone is
    // enough, as the reader asks for the rest.
    if (moved) {
        QAccessibleEvent focus(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
    if (was.label != now.label) {
        QAccessibleEvent event(iface, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (was.value != now.value) {
        QAccessibleValueChangeEvent event(iface, QString::fromStdString(now.value));
        QAccessible::updateAccessibility(&event);
    }
    const QAccessible::State changed = stateChanges(was, now);
    // A default State has no bit set, so equality means that nothing changed and no event is due.
    if (!(changed == QAccessible::State())) {
        QAccessibleStateChangeEvent event(iface, changed);
        QAccessible::updateAccessibility(&event);
    }
}

namespace {

// Qt's bridge speaks to the accessibility bus over its own connection, by this name; an event
// comes from an object of that connection's application and names the application's root.
const QString kBridgeConnection = QStringLiteral("a11y");
// An object's path is this followed by its Qt id: id 7 has the path ending in "/7".
const QString kObjectPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// AT-SPI's politeness of an announcement (AtspiLive), newer than the headers of some desktops.
constexpr int kLivePolite = 1;
constexpr int kLiveAssertive = 2;

// Whether a reader listens for announcements, from the registry's list of (listener, event).
bool listensForAnnouncements(const QDBusMessage& reply) {
    // An error, a timeout or a default-made message counts as nobody listening, which leads
    // announce() to its fallback.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const auto events = reply.arguments().first().value<QDBusArgument>();
    // The structures below are read without further checks, so the shape has to be known first: an
    // array of pairs of strings.
    if (events.currentSignature() != QLatin1String("a(ss)")) return false;
    bool found = false;
    events.beginArray();
    while (!events.atEnd()) {
        QString listener, event;
        events.beginStructure();
        events >> listener >> event;
        events.endStructure();
        // "object:announcement" as a reader asks for it, "Object:Announcement" as the registry keeps it.
        if (event.startsWith(QLatin1String("object:announcement"), Qt::CaseInsensitive)) found = true;
    }
    events.endArray();
    return found;
}

void sendAnnouncement(QAccessibleInterface* window, const QString& text, bool assertive) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window, text);
    event.setPoliteness(assertive ? QAccessible::AnnouncementPoliteness::Assertive
                                  : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    // Qt's bridge has no such event yet: the signal as the bridge would send it, on its connection.
    QDBusConnection bus(kBridgeConnection);
    if (!bus.isConnected()) return;
    auto message =
        QDBusMessage::createSignal(kObjectPrefix + QString::number(QAccessible::uniqueId(window)),
                                   QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
    // A reference to an object on the bus is a pair: the connection's unique name and the object's
    // path.
    QDBusArgument root;
    root.beginStructure();
    root << bus.baseService() << QDBusObjectPath(kRoot);
    root.endStructure();
    // The order and types of these arguments are the signal's signature: a string, two integers, a
    // variant and the reference. The text is wrapped in QDBusVariant because a bare string would
    // go out with another type. The first integer carries the politeness.
    message << QString() << (assertive ? kLiveAssertive : kLivePolite) << 0 << QVariant::fromValue(QDBusVariant(text))
            << QVariant::fromValue(root);
    bus.send(message);
#endif
}

} // namespace

void AccessibleWindow::announce(const std::string& text, bool assertive) {
    State& s = *state_;
    // A new notification each time: a reader that read the last one's name reads this one afresh.
    if (s.notificationId) QAccessible::deleteAccessibleInterface(*s.notificationId);
    s.notificationId.reset();
    // Kept even when no reader is active, so one that starts later still finds it as the window's
    // last child.
    s.announcement = text;
    // With announcements 4 and 5 close together, the answer for 4 finds the count at 5 and says
    // nothing; the answer for 5 then speaks.
    const std::uint64_t serial = ++s.announcements;
    if (!s.window || !QAccessible::isActive()) return;
    QDBusConnection bus(kBridgeConnection);
    // Runs at once or when the registry has answered, by which time the window may be gone. It
    // therefore holds the State weakly and checks it again before use.
    auto say = [weak = std::weak_ptr<State>(state_), serial, assertive](const QDBusMessage& events) {
        auto self = weak.lock();
        if (!self || !self->window || self->announcements != serial || !self->announcement) return;
        if (listensForAnnouncements(events)) {
            if (auto* window = QAccessible::queryAccessibleInterface(self->window))
                sendAnnouncement(window, QString::fromStdString(*self->announcement), assertive);
            return;
        }
        // Nobody listens for announcements, so the notification is told as an object that has just
        // appeared, and its name is the text. The call to notification() makes and registers it if
        // no reader has asked for it yet.
        QAccessibleEvent shown(self->notification(), QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    };
    if (!bus.isConnected()) {
        // Without the bus there is no list to read; the empty message leads straight to the show
        // event.
        say(QDBusMessage());
        return;
    }
    // Asked each time, without waiting: readers come and go, and a busy registry must not hold up
    // the window.
    const auto ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("GetRegisteredEvents"));
    // The window is both the watcher's parent and the connection's context, so an answer still
    // pending when it is destroyed is dropped. After 5000 ms without an answer the call finishes
    // with an error and the fallback is used.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 5000), s.window);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, s.window,
                     [say = std::move(say)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         say(done->reply());
                     });
}

AccessibleWindow::~AccessibleWindow() {
    // These interfaces hold the State, and Qt would keep them after the window object is gone, so
    // they are deleted by id while the ids are still known.
    for (const auto& [path, id] : state_->elements) QAccessible::deleteAccessibleInterface(id);
    state_->elements.clear();
    if (state_->notificationId) QAccessible::deleteAccessibleInterface(*state_->notificationId);
    state_->notificationId.reset();
    // The window is the key of the map, so the entry has to go before the pointer is cleared.
    published().erase(state_->window);
    // The State may live on in the window's interface or in a registry answer under way. The null
    // window makes those report invalid or stop, and dropping read releases whatever it captured.
    state_->window = nullptr;
    state_->read = nullptr;
}

} // namespace ui::qt
