#include "platform/linux/AtspiAccessibility.hpp"

#include "platform/linux/AtspiRoles.hpp"
#include "platform/linux/BrowserCommand.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace platform::linux_backend {

namespace {

constexpr std::string_view kCategory = "accessibility";
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Calls on the session bus (the switch and the accessibility bus's address).
constexpr int kSessionTimeoutMs = 3000;
// How long a field may take to report the focus it was given, and to show what was typed: polls
// that end as soon as the field does, so they cost their length only with a browser slowed down.
constexpr double kFocusWait = 1.0;
// How long a field may take to report the focus it was grabbed for, before the browser's own key
// for its address field is pressed; and the pause after that key.
constexpr double kGrabWait = 0.25;
constexpr auto kAfterFocusKey = std::chrono::milliseconds(30);
// How long a browser may take to show the tab its own program was asked to open, and how deep its
// tab strip may lie below the frame.
constexpr double kNewTabWait = 3.0;
constexpr int kTabDepth = 12;
constexpr double kValueWait = 2.0;
// How long a switch that did not answer is left alone.
constexpr auto kSwitchQuietFor = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// A walk's view of the tree is fetched ahead and kept this long: within one read, never across two.
constexpr auto kChildrenFreshFor = std::chrono::milliseconds(500);
constexpr int kPrefetchDepth = 16;
constexpr std::size_t kMaxPrefetched = 4000;
constexpr std::size_t kMaxCachedRoles = 50000;

constexpr unsigned kStateActive = 1;
constexpr unsigned kStateFocused = 12;
constexpr unsigned kStateSelected = 23;
constexpr unsigned kStateShowing = 25;

struct AtspiElement : AXElement {
    AtspiElement(QString s, QString p, std::int32_t owner, int timeout, bool app)
        : service(std::move(s)), path(std::move(p)), pid(owner), timeoutMs(timeout), isApplication(app) {}
    const QString service;
    const QString path;
    const std::int32_t pid;
    const int timeoutMs;
    const bool isApplication;
};

int milliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    return seconds >= 600 ? 600000 : std::max(1, static_cast<int>(std::lround(seconds * 1000)));
}

bool pollUntil(double seconds, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::vector<std::pair<QString, QString>> references(const QVariant& value) {
    std::vector<std::pair<QString, QString>> result;
    if (!value.canConvert<QDBusArgument>()) return result;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType) return result;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        result.emplace_back(service, path.path());
    }
    argument.endArray();
    return result;
}

std::vector<std::uint32_t> uintList(const QVariant& value) {
    std::vector<std::uint32_t> result;
    if (!value.canConvert<QDBusArgument>()) {
        for (const auto& v : value.value<QList<uint>>()) result.push_back(v);
        return result;
    }
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        uint v = 0;
        argument >> v;
        result.push_back(v);
    }
    argument.endArray();
    return result;
}

std::map<QString, QString> stringMap(const QVariant& value) {
    std::map<QString, QString> result;
    if (!value.canConvert<QDBusArgument>()) return result;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::MapType) return result;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QString text;
        argument.beginMapEntry();
        argument >> key >> text;
        argument.endMapEntry();
        result[key] = text;
    }
    argument.endMap();
    return result;
}

// An error that says only that the answer did not come in time.
bool isTimeout(QDBusError::ErrorType type) { return type == QDBusError::NoReply || type == QDBusError::Timeout; }

} // namespace

struct AtspiAccessibility::Impl {
    Impl(const Buses& buses, std::unique_ptr<BrowserKeys> xkeys, Logger& log)
        : configuredA11yAddress(buses.accessibility), keys(std::move(xkeys)), logger(log) {
        static std::atomic<int> counter{0};
        const int n = counter++;
        sessionName = QStringLiteral("corve.atspi.session.%1").arg(n);
        a11yName = QStringLiteral("corve.atspi.bus.%1").arg(n);
        if (buses.session && !buses.session->empty()) {
            auto connection = QDBusConnection::connectToBus(QString::fromStdString(*buses.session), sessionName);
            if (connection.isConnected()) session = connection;
        }
        if (!session) logger.log(LogLevel::info, kCategory, "no session bus: browsers cannot be read");
    }

    ~Impl() {
        if (session) QDBusConnection::disconnectFromBus(sessionName);
        std::lock_guard lock(mutex);
        if (a11y) QDBusConnection::disconnectFromBus(a11yName);
    }

    std::optional<QList<QVariant>> call(const QDBusConnection& bus, const QString& service, const QString& path,
                                        const QString& interface, const QString& method, const QList<QVariant>& args,
                                        int timeoutMs) const {
        auto message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        const auto reply = bus.call(message, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            if (reply.type() == QDBusMessage::ErrorMessage && isTimeout(QDBusError(reply).type())) ++unanswered;
            return std::nullopt;
        }
        return reply.arguments();
    }

    std::optional<QVariant> first(const std::optional<QList<QVariant>>& arguments) const {
        if (!arguments || arguments->isEmpty()) return std::nullopt;
        return arguments->front();
    }

    // The switch as it last answered. After a question it left unanswered (a bus launcher too busy
    // to answer within the timeout) it is not asked again for a few seconds: the callers ask on the
    // main loop. No answer says nothing of the switch, so the last answer holds meanwhile; a reader
    // trusted a moment ago never turns untrusted for it.
    bool switchIsOn() {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(switchMutex);
            if (switchAskedAt && !switchAnswered && now - *switchAskedAt < kSwitchQuietFor)
                return lastSwitch.value_or(false);
            switchAskedAt = now;
        }
        const auto enabled = isEnabled();
        std::lock_guard lock(switchMutex);
        switchAskedAt = std::chrono::steady_clock::now();
        const bool wasAnswered = switchAnswered;
        switchAnswered = enabled.has_value();
        if (enabled) {
            lastSwitch = *enabled;
        } else if (wasAnswered && lastSwitch) {
            logger.log(LogLevel::info, kCategory,
                       std::string("the accessibility switch did not answer: it counts as ") +
                           (*lastSwitch ? "on" : "off") + ", as it last said, until it answers");
        }
        return lastSwitch.value_or(false);
    }

    // The next question goes to the bus (the switch was just set).
    void forgetSwitch() {
        std::lock_guard lock(switchMutex);
        switchAskedAt.reset();
    }

    // The switch, on the session bus.
    std::optional<bool> isEnabled() const {
        if (!session) return std::nullopt;
        auto value = first(call(*session, "org.a11y.Bus", "/org/a11y/bus", kProperties, "Get",
                                {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")}, kSessionTimeoutMs));
        if (!value) return std::nullopt;
        const auto inner = value->value<QDBusVariant>().variant();
        if (inner.typeId() != QMetaType::Bool) return std::nullopt;
        return inner.toBool();
    }

    bool setEnabled() {
        if (!session) return false;
        // Setting it anew would make the bus launcher write the desktop's settings each time.
        if (isEnabled() == true) return true;
        const bool done = call(*session, "org.a11y.Bus", "/org/a11y/bus", kProperties, "Set",
                               {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                                QVariant::fromValue(QDBusVariant(true))},
                               kSessionTimeoutMs)
                              .has_value();
        if (done && !announcedEnabled.exchange(true))
            logger.log(LogLevel::info, kCategory, "turned the desktop's accessibility switch on");
        return done;
    }

    std::optional<QString> a11yAddress(int timeoutMs) const {
        if (configuredA11yAddress && !configuredA11yAddress->empty())
            return QString::fromStdString(*configuredA11yAddress);
        if (!session) return std::nullopt;
        auto value = first(call(*session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", {},
                                std::min(timeoutMs, kSessionTimeoutMs)));
        if (!value || value->toString().isEmpty()) return std::nullopt;
        return value->toString();
    }

    // The accessibility bus, connected on first use and again after it was lost.
    std::optional<QDBusConnection> bus(int timeoutMs) {
        {
            std::lock_guard lock(mutex);
            if (a11y && a11y->isConnected()) return a11y;
        }
        auto address = a11yAddress(timeoutMs);
        std::lock_guard lock(mutex);
        if (a11y && a11y->isConnected()) return a11y;
        if (a11y) {
            QDBusConnection::disconnectFromBus(a11yName);
            a11y.reset();
            pids.clear();
        }
        if (!address) {
            if (!announcedNoBus) logger.log(LogLevel::info, kCategory, "no accessibility bus: browsers cannot be read");
            announcedNoBus = true;
            return std::nullopt;
        }
        auto connection = QDBusConnection::connectToBus(*address, a11yName);
        if (!connection.isConnected()) {
            QDBusConnection::disconnectFromBus(a11yName);
            if (!announcedNoBus) logger.log(LogLevel::warning, kCategory, "cannot connect to the accessibility bus");
            announcedNoBus = true;
            return std::nullopt;
        }
        a11y = connection;
        return a11y;
    }

    std::optional<QList<QVariant>> callOn(const AtspiElement& e, const QString& interface, const QString& method,
                                          const QList<QVariant>& args = {}) {
        auto connection = bus(e.timeoutMs);
        if (!connection) return std::nullopt;
        return call(*connection, e.service, e.path, interface, method, args, e.timeoutMs);
    }

    std::optional<QVariant> property(const AtspiElement& e, const QString& interface, const QString& name) {
        auto value = first(callOn(e, kProperties, "Get", {interface, name}));
        if (!value) return std::nullopt;
        return value->value<QDBusVariant>().variant();
    }

    std::optional<std::string> text(const AtspiElement& e, const QString& interface, const QString& name) {
        auto value = property(e, interface, name);
        if (!value || value->typeId() != QMetaType::QString) return std::nullopt;
        return value->toString().toStdString();
    }

    std::optional<std::vector<std::uint32_t>> states(const AtspiElement& e) {
        auto value = first(callOn(e, kAccessible, "GetState"));
        if (!value) return std::nullopt;
        return uintList(*value);
    }

    bool hasState(const AtspiElement& e, unsigned state) {
        auto words = states(e);
        return words && state / 32 < words->size() && ((*words)[state / 32] >> (state % 32)) & 1u;
    }

    using Key = std::pair<QString, QString>;
    using References = std::vector<std::pair<QString, QString>>;

    std::optional<std::string> cachedRole(const Key& key) {
        std::lock_guard lock(cacheMutex);
        auto it = roles.find(key);
        if (it == roles.end()) return std::nullopt;
        return it->second;
    }

    std::optional<std::string> roleName(const AtspiElement& e) {
        // An object keeps its role for life (toolkits make a new object when it changes).
        if (auto role = cachedRole({e.service, e.path})) return role;
        auto value = first(callOn(e, kAccessible, "GetRoleName"));
        if (!value) return std::nullopt;
        auto role = value->toString().toStdString();
        std::lock_guard lock(cacheMutex);
        if (roles.size() > kMaxCachedRoles) roles.clear();
        roles[{e.service, e.path}] = role;
        return role;
    }

    std::optional<References> freshChildren(const Key& key) {
        std::lock_guard lock(cacheMutex);
        auto it = children_.find(key);
        if (it == children_.end() || std::chrono::steady_clock::now() - it->second.second > kChildrenFreshFor)
            return std::nullopt;
        return it->second.first;
    }

    // Fetches the tree under an element level by level, every call of a level in flight at
    // once, so that a depth-first walk of it costs one round trip per level instead of two per
    // element. Pages are not entered: their content can be large and nobody walks it. Stops at
    // the first call that times out (a browser that does not answer costs one timeout).
    void prefetch(const AtspiElement& root) {
        auto connection = bus(root.timeoutMs);
        if (!connection) return;
        {
            // Views of earlier reads are of no further use.
            std::lock_guard lock(cacheMutex);
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(children_, [&](const auto& entry) { return now - entry.second.second > kChildrenFreshFor; });
        }
        std::vector<Key> level{{root.service, root.path}};
        std::size_t fetched = 0;
        for (int depth = 0; depth <= kPrefetchDepth && !level.empty() && fetched < kMaxPrefetched; ++depth) {
            struct Pending {
                Key key;
                QDBusPendingCall children;
                std::optional<QDBusPendingCall> role;
            };
            std::vector<Pending> pending;
            for (const auto& key : level) {
                auto ask = [&](const QString& method) {
                    return connection->asyncCall(
                        QDBusMessage::createMethodCall(key.first, key.second, kAccessible, method), root.timeoutMs);
                };
                Pending p{key, ask("GetChildren"), std::nullopt};
                if (!cachedRole(key)) p.role = ask("GetRoleName");
                pending.push_back(std::move(p));
            }
            std::vector<Key> next;
            bool timedOut = false;
            const auto now = std::chrono::steady_clock::now();
            for (auto& p : pending) {
                p.children.waitForFinished();
                if (p.role) p.role->waitForFinished();
                auto failedByTime = [](const QDBusPendingCall& call) {
                    return call.isError() && isTimeout(call.error().type());
                };
                if (failedByTime(p.children) || (p.role && failedByTime(*p.role))) {
                    timedOut = true;
                    ++unanswered;
                }
                std::optional<std::string> role = cachedRole(p.key);
                if (p.role && !p.role->isError() && !p.role->reply().arguments().isEmpty())
                    role = p.role->reply().arguments().front().toString().toStdString();
                if (p.children.isError() || p.children.reply().arguments().isEmpty()) continue;
                auto refs = references(p.children.reply().arguments().front());
                ++fetched;
                if (role != "document web")
                    for (const auto& ref : refs) next.push_back(ref);
                std::lock_guard lock(cacheMutex);
                if (role) {
                    if (roles.size() > kMaxCachedRoles) roles.clear();
                    roles[p.key] = *role;
                }
                if (children_.size() > kMaxCachedRoles) children_.clear();
                children_[p.key] = {std::move(refs), now};
            }
            if (timedOut) return;
            level = std::move(next);
        }
    }

    std::optional<std::vector<std::shared_ptr<AtspiElement>>> children(const AtspiElement& e, bool walk) {
        std::optional<References> refs = walk ? freshChildren({e.service, e.path}) : std::nullopt;
        if (!refs && walk) {
            prefetch(e);
            refs = freshChildren({e.service, e.path});
        }
        if (!refs) {
            auto value = first(callOn(e, kAccessible, "GetChildren"));
            if (!value) return std::nullopt;
            refs = references(*value);
        }
        std::vector<std::shared_ptr<AtspiElement>> result;
        for (auto& [service, path] : *refs)
            result.push_back(std::make_shared<AtspiElement>(service, path, e.pid, e.timeoutMs, false));
        return result;
    }

    std::optional<std::string> fieldText(const AtspiElement& e) {
        auto value = first(callOn(e, "org.a11y.atspi.Text", "GetText", {0, -1}));
        if (!value || value->typeId() != QMetaType::QString) return std::nullopt;
        return value->toString().toStdString();
    }

    std::optional<AXValue> documentURL(const AtspiElement& e) {
        auto value = first(callOn(e, "org.a11y.atspi.Document", "GetAttributes"));
        if (!value) return std::nullopt;
        auto attributes = stringMap(*value);
        for (const auto* key : {"URI", "DocURL"}) {
            auto it = attributes.find(QString::fromLatin1(key));
            if (it != attributes.end() && !it->second.isEmpty()) return AXURL{it->second.toStdString()};
        }
        return std::nullopt;
    }

    std::optional<AXValue> focusedWindow(const AtspiElement& app) {
        auto frames = children(app, false);
        if (!frames) return std::nullopt;
        for (const auto& frame : *frames)
            if (hasState(*frame, kStateActive)) return AXElementRef(frame);
        // Without keys there is no focused window to compare with: a browser with one frame has
        // that one in front when it is in front at all.
        if (!keys) return frames->size() == 1 ? std::optional<AXValue>(AXElementRef(frames->front())) : std::nullopt;
        // Some toolkits never mark a frame active: take the one titled like the focused window,
        // when that window is this process's.
        auto front = keys->focusedWindow();
        if (!front || front->pid != app.pid) return std::nullopt;
        std::vector<std::string> names;
        for (const auto& frame : *frames) names.push_back(text(*frame, kAccessible, "Name").value_or(""));
        const auto index = frameOfWindowTitle(names, front->title);
        if (!index) return std::nullopt;
        return AXElementRef((*frames)[*index]);
    }

    bool inFront(std::int32_t pid) {
        if (!keys) return false;
        const auto front = keys->focusedWindow();
        return front && front->pid == pid;
    }

    // Without keys (Wayland) the field is steered through its own interfaces: its text set as a
    // whole, and later its default action for Return. Nothing goes to whatever has the focus.
    bool setFieldText(const std::shared_ptr<const AtspiElement>& field, const std::string& value) {
        auto done =
            first(callOn(*field, "org.a11y.atspi.EditableText", "SetTextContents", {QString::fromStdString(value)}));
        const bool set = done && done->toBool() && pollUntil(kValueWait, [&] { return fieldText(*field) == value; });
        std::lock_guard lock(mutex);
        if (!set) {
            // Some address fields take the call and keep their text: that browser cannot be
            // steered, and from now on shows no field to steer.
            unsteerable.insert(field->service);
            logger.log(LogLevel::info, kCategory,
                       "an address field refused its new text: that browser cannot be steered");
            return false;
        }
        lastField[field->pid] = field;
        return true;
    }

    // A field that offers EditableText, of a browser where setting a field has not failed yet.
    bool steerable(const AtspiElement& field) {
        {
            std::lock_guard lock(mutex);
            if (unsteerable.contains(field.service)) return false;
        }
        auto value = first(callOn(field, kAccessible, "GetInterfaces"));
        return value && value->toStringList().contains(QStringLiteral("org.a11y.atspi.EditableText"));
    }

    // The field's action that commits what it holds ("activate", as both browsers name it).
    bool activateField(std::int32_t pid) {
        std::shared_ptr<const AtspiElement> field;
        {
            std::lock_guard lock(mutex);
            if (auto it = lastField.find(pid); it != lastField.end()) field = it->second;
        }
        if (!field) return false;
        auto count = first(
            callOn(*field, kProperties, "Get", {QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")}));
        const int actions = count ? count->value<QDBusVariant>().variant().toInt() : 0;
        for (int i = 0; i < actions && i < 16; ++i) {
            auto name = first(callOn(*field, "org.a11y.atspi.Action", "GetName", {i}));
            if (!name || name->toString() != QStringLiteral("activate")) continue;
            auto done = first(callOn(*field, "org.a11y.atspi.Action", "DoAction", {i}));
            return done && done->toBool();
        }
        return false;
    }

    // The selected tab of a frame (role "page tab" in state SELECTED), pages not entered.
    std::shared_ptr<AtspiElement> selectedTab(const AtspiElement& e, int depth = 0) {
        if (depth > kTabDepth) return nullptr;
        auto list = children(e, false);
        if (!list) return nullptr;
        for (const auto& child : *list) {
            const auto role = roleName(*child);
            if (role == "document web") continue;
            if (role == "page tab" && hasState(*child, kStateSelected)) return child;
            if (auto hit = selectedTab(*child, depth + 1)) return hit;
        }
        return nullptr;
    }

    // A tab's own close button: a push button among its descendants named like "Close".
    std::shared_ptr<AtspiElement> closeButton(const AtspiElement& tab, int depth = 0) {
        if (depth > 3) return nullptr;
        auto list = children(tab, false);
        if (!list) return nullptr;
        for (const auto& child : *list) {
            if (roleName(*child) == "push button") {
                const auto name = QString::fromStdString(text(*child, kAccessible, "Name").value_or(""));
                if (name.startsWith(QStringLiteral("Close"), Qt::CaseInsensitive)) return child;
            }
            if (auto hit = closeButton(*child, depth + 1)) return hit;
        }
        return nullptr;
    }

    // Runs an element's first action that presses it ("press", "click" or "activate").
    bool press(const AtspiElement& e) {
        auto count =
            first(callOn(e, kProperties, "Get", {QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")}));
        const int actions = count ? count->value<QDBusVariant>().variant().toInt() : 0;
        for (int i = 0; i < actions && i < 16; ++i) {
            auto name = first(callOn(e, "org.a11y.atspi.Action", "GetName", {i}));
            if (!name) continue;
            const auto action = name->toString();
            if (action != QStringLiteral("press") && action != QStringLiteral("click") &&
                action != QStringLiteral("activate"))
                continue;
            auto done = first(callOn(e, "org.a11y.atspi.Action", "DoAction", {i}));
            return done && done->toBool();
        }
        return false;
    }

    // The keyless route: the browser's own command opens the address as a new front tab, then the
    // tab that was in front is closed with its close button, once another tab shows in front.
    // The selected tab of the frame in front; a browser that marks no frame active (Chromium on a seat
    // without a keyboard) has it in front when only one of its frames holds tabs.
    std::shared_ptr<AtspiElement> frontTab(const AtspiElement& app) {
        auto frame = focusedWindow(app);
        auto* window = frame ? std::get_if<AXElementRef>(&*frame) : nullptr;
        if (const auto* front = window ? dynamic_cast<const AtspiElement*>(window->get()) : nullptr)
            return selectedTab(*front);
        auto frames = children(app, false);
        std::shared_ptr<AtspiElement> found;
        for (const auto& candidate : frames ? *frames : std::vector<std::shared_ptr<AtspiElement>>{}) {
            auto tab = selectedTab(*candidate);
            if (tab && found) return nullptr;
            if (tab) found = tab;
        }
        return found;
    }

    bool replaceFrontTab(const AtspiElement& app, const std::string& url) {
        auto tab = frontTab(app);
        auto button = tab ? closeButton(*tab) : nullptr;
        if (!button) {
            logger.log(LogLevel::info, kCategory, "the front tab shows no close button: it cannot be replaced");
            return false;
        }
        auto command = browserCommand(app.pid, url);
        std::string failure = "its command line cannot be read";
        if (!command || !startBrowserCommand(*command, failure)) {
            logger.log(LogLevel::info, kCategory, "the browser's own program could not be started: " + failure);
            return false;
        }
        const bool moved = pollUntil(kNewTabWait, [&] {
            auto now = frontTab(app);
            return now && now->path != tab->path;
        });
        if (!moved) {
            logger.log(LogLevel::info, kCategory, "the browser opened no new front tab");
            return false;
        }
        return press(*button);
    }

    bool typeValue(const std::shared_ptr<const AtspiElement>& element, const std::string& value) {
        const AtspiElement& field = *element;
        if (!keys || !inFront(field.pid)) return false;
        if (!keys->canType(value)) return false;
        // A field that did not take the focus it was given gets it from the browsers' own key for
        // it, sent to the browser's window; a character typed right after that key is lost.
        if (!pollUntil(kGrabWait, [&] { return hasState(field, kStateFocused); })) {
            if (!inFront(field.pid) || !keys->press(BrowserKeys::Chord::focusAddress)) return false;
            std::this_thread::sleep_for(kAfterFocusKey);
        }
        auto allowed = [&] { return inFront(field.pid) && hasState(field, kStateFocused); };
        if (!pollUntil(kFocusWait, allowed)) return false;
        if (!keys->press(BrowserKeys::Chord::selectAll)) return false;
        if (!allowed() || !keys->type(value, allowed)) return false;
        // The field lags the keys.
        if (!pollUntil(kValueWait, [&] { return fieldText(field) == value; })) return false;
        std::lock_guard lock(mutex);
        lastField[field.pid] = element;
        return true;
    }

    // Keys only while the process owns the focused window and, after its address was typed,
    // while that field still has the focus.
    bool mayPress(std::int32_t pid) {
        if (!inFront(pid)) return false;
        std::shared_ptr<const AtspiElement> field;
        {
            std::lock_guard lock(mutex);
            if (auto it = lastField.find(pid); it != lastField.end()) field = it->second;
        }
        return !field || hasState(*field, kStateFocused);
    }

    std::optional<std::string> configuredA11yAddress;
    std::unique_ptr<BrowserKeys> keys;
    Logger& logger;
    // Calls that got no answer in time, for unansweredCalls().
    mutable std::atomic<std::uint64_t> unanswered{0};
    QString sessionName;
    QString a11yName;
    std::optional<QDBusConnection> session;

    std::mutex mutex;
    std::optional<QDBusConnection> a11y;
    std::map<QString, std::int32_t> pids; // unique bus name → process (names are never reused)
    std::map<std::int32_t, std::shared_ptr<const AtspiElement>> lastField; // the field last set, per process
    std::set<QString> unsteerable; // bus names (never reused) of browsers whose field refused its text

    std::mutex cacheMutex;
    std::map<Key, std::string> roles;
    std::map<Key, std::pair<References, std::chrono::steady_clock::time_point>> children_;
    bool announcedNoBus = false;
    std::atomic<bool> announcedEnabled{false};
    std::mutex switchMutex;
    std::optional<bool> lastSwitch;
    std::optional<std::chrono::steady_clock::time_point> switchAskedAt;
    bool switchAnswered = true;
};

AtspiAccessibility::Buses AtspiAccessibility::Buses::current() {
    Buses buses;
    if (const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS")) buses.session = value;
    if (const char* value = std::getenv("AT_SPI_BUS_ADDRESS")) buses.accessibility = value;
    return buses;
}

std::unique_ptr<AtspiAccessibility> AtspiAccessibility::open(const X11Environment& environment, const Buses& buses,
                                                             Logger& logger) {
    if (auto reason = X11Connection::unusableReason(environment)) {
        logger.log(LogLevel::info, kCategory, *reason + ": browsers cannot be read");
        return nullptr;
    }
    std::string whyNot;
    auto keys = XTestKeys::open(*environment.display, whyNot);
    if (!keys) {
        logger.log(LogLevel::warning, kCategory, whyNot + ": browsers cannot be read");
        return nullptr;
    }
    return openWithKeys(std::move(keys), buses, logger);
}

std::unique_ptr<AtspiAccessibility> AtspiAccessibility::openWithKeys(std::unique_ptr<BrowserKeys> keys,
                                                                     const Buses& buses, Logger& logger) {
    logger.log(LogLevel::info, kCategory, "keys reach browsers through " + keys->route());
    return std::unique_ptr<AtspiAccessibility>(
        new AtspiAccessibility(std::make_unique<Impl>(buses, std::move(keys), logger)));
}

std::unique_ptr<AtspiAccessibility> AtspiAccessibility::openWithoutKeys(const Buses& buses, Logger& logger) {
    logger.log(LogLevel::info, kCategory,
               "no keys reach browsers: a blocked tab is replaced by a new one that the browser's own program "
               "opens, and closed with its close button");
    return std::unique_ptr<AtspiAccessibility>(new AtspiAccessibility(std::make_unique<Impl>(buses, nullptr, logger)));
}

AtspiAccessibility::AtspiAccessibility(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::isTrusted(bool prompt) {
    if (!impl_->session) return false;
    if (prompt) {
        impl_->setEnabled();
        impl_->forgetSwitch();
    }
    // A bus alone is on most desktops while browsers expose nothing: the switch must be on too.
    return impl_->bus(kSessionTimeoutMs).has_value() && impl_->switchIsOn();
}

bool AtspiAccessibility::serviceAnswers() { return impl_->session && impl_->bus(kSessionTimeoutMs).has_value(); }

AXElementRef AtspiAccessibility::application(std::int32_t pid, double messagingTimeout) {
    const int timeoutMs = milliseconds(messagingTimeout);
    auto connection = impl_->bus(timeoutMs);
    if (!connection) return nullptr;
    auto registry = impl_->first(
        impl_->call(*connection, "org.a11y.atspi.Registry", kRootPath, kAccessible, "GetChildren", {}, timeoutMs));
    if (!registry) return nullptr;
    for (const auto& [service, path] : references(*registry)) {
        std::optional<std::int32_t> owner;
        {
            std::lock_guard lock(impl_->mutex);
            if (auto it = impl_->pids.find(service); it != impl_->pids.end()) owner = it->second;
        }
        if (!owner) {
            // The bus itself answers this, not the application.
            auto value =
                impl_->first(impl_->call(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "GetConnectionUnixProcessID", {service}, timeoutMs));
            if (!value) continue;
            const auto number = value->toUInt();
            if (number == 0 || number > 0x7fffffffu) continue;
            owner = static_cast<std::int32_t>(number);
            std::lock_guard lock(impl_->mutex);
            impl_->pids[service] = *owner;
        }
        if (*owner == pid) return std::make_shared<AtspiElement>(service, kRootPath, pid, timeoutMs, true);
    }
    return nullptr;
}

std::optional<AXValue> AtspiAccessibility::attribute(const AXElementRef& element, std::string_view name) {
    const auto* e = dynamic_cast<const AtspiElement*>(element.get());
    if (!e) return std::nullopt;
    auto& impl = *impl_;
    if (name == "AXRole") {
        if (e->isApplication) return AXValue(std::string("AXApplication"));
        auto role = impl.roleName(*e);
        if (!role) return std::nullopt;
        // Background tabs keep their documents in the tree; only the one on screen is the page.
        const bool showing = *role == "document web" && impl.hasState(*e, kStateShowing);
        // Without keys a text field counts as one only while it can be steered: a browser whose
        // address field cannot be set then has none, and is read as unsupported.
        if (!impl.keys && (*role == "entry" || *role == "combo box") && !impl.steerable(*e)) return AXValue(*role);
        return AXValue(mappedRole(*role, showing));
    }
    if (name == "AXChildren" || (name == "AXWindows" && e->isApplication)) {
        auto list = impl.children(*e, !e->isApplication);
        if (!list) return std::nullopt;
        return AXValue(std::vector<AXElementRef>(list->begin(), list->end()));
    }
    if (name == "AXFocusedWindow") return e->isApplication ? impl.focusedWindow(*e) : std::nullopt;
    if (name == "AXManualAccessibility") {
        if (!e->isApplication) return std::nullopt;
        auto enabled = impl.isEnabled();
        if (!enabled) return std::nullopt;
        return AXValue(*enabled);
    }
    if (name == "AXTitle" || name == "AXDescription" || name == "AXIdentifier") {
        const QString property = name == "AXTitle" ? "Name" : name == "AXDescription" ? "Description" : "AccessibleId";
        auto value = impl.text(*e, kAccessible, property);
        if (!value || (name == "AXIdentifier" && value->empty())) return std::nullopt;
        return AXValue(*value);
    }
    if (name == "AXValue") {
        auto value = impl.fieldText(*e);
        if (!value) return std::nullopt;
        return AXValue(*value);
    }
    if (name == "AXURL") return impl.documentURL(*e);
    if (name == "AXFocused") {
        auto words = impl.states(*e);
        if (!words || words->empty()) return std::nullopt;
        return AXValue(((*words)[0] >> kStateFocused & 1u) != 0);
    }
    return std::nullopt;
}

bool AtspiAccessibility::setAttribute(const AXElementRef& element, std::string_view name, const AXValue& value) {
    const auto* e = dynamic_cast<const AtspiElement*>(element.get());
    if (!e) return false;
    if (name == "AXManualAccessibility") {
        // The switch is desktop-wide: it is only ever turned on.
        const auto* on = std::get_if<bool>(&value);
        return e->isApplication && on && *on && impl_->setEnabled();
    }
    if (name == "AXFocused") {
        const auto* on = std::get_if<bool>(&value);
        if (!on || !*on || e->isApplication) return false;
        auto reply = impl_->first(impl_->callOn(*e, "org.a11y.atspi.Component", "GrabFocus"));
        return reply && reply->toBool();
    }
    if (name == "AXValue") {
        const auto* text = std::get_if<std::string>(&value);
        if (!text || e->isApplication) return false;
        if (!impl_->keys) return impl_->setFieldText(std::static_pointer_cast<const AtspiElement>(element), *text);
        return impl_->typeValue(std::static_pointer_cast<const AtspiElement>(element), *text);
    }
    return false;
}

std::uint64_t AtspiAccessibility::unansweredCalls() const { return impl_->unanswered.load(); }

std::optional<bool> AtspiAccessibility::replaceFrontTab(std::int32_t pid, const std::string& url) {
    if (impl_->keys) return std::nullopt;
    auto app = application(pid, 1.0);
    const auto* e = app ? dynamic_cast<const AtspiElement*>(app.get()) : nullptr;
    return e && impl_->replaceFrontTab(*e, url);
}

bool AtspiAccessibility::postKeys(std::int32_t pid, AXKeyCommand command) {
    // Without the accessibility bus nothing else of this backend works either: no keys.
    if (!impl_->bus(kSessionTimeoutMs)) return false;
    if (!impl_->keys) return command == AXKeyCommand::pressReturn && impl_->activateField(pid);
    if (command == AXKeyCommand::pressReturn)
        return impl_->mayPress(pid) && impl_->keys->press(BrowserKeys::Chord::pressReturn);
    return impl_->inFront(pid) && impl_->keys->press(BrowserKeys::Chord::closeTab);
}

} // namespace platform::linux_backend
