#include "platform/linux/gnome/GnomeShellDesktop.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/linux/DBusSignal.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/gnome/GnomeShellExtension.hpp"

namespace platform::linux_backend {
namespace {

constexpr const char* kCategory = "desktop";
const QString kService = QString::fromUtf8(GnomeShellExtension::kBusName.data(), GnomeShellExtension::kBusName.size());
const QString kPath =
    QString::fromUtf8(GnomeShellExtension::kObjectPath.data(), GnomeShellExtension::kObjectPath.size());
const QString kInterface =
    QString::fromUtf8(GnomeShellExtension::kInterface.data(), GnomeShellExtension::kInterface.size());

QDBusMessage extensionCall(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, QString::fromLatin1(method));
}

bool isError(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

// No answer in time, as opposed to an answer that there is no extension or it refuses.
bool timedOut(const QDBusMessage& reply) {
    return reply.errorName() == "org.freedesktop.DBus.Error.NoReply" ||
           reply.errorName() == "org.freedesktop.DBus.Error.Timeout";
}

std::string text(const QString& s) { return s.toStdString(); }

std::vector<GnomeShellDesktop::Window> readWindows(const QDBusMessage& reply) {
    std::vector<GnomeShellDesktop::Window> windows;
    if (reply.arguments().isEmpty()) return windows;
    const auto argument = reply.arguments().at(0).value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        GnomeShellDesktop::Window w;
        qulonglong id = 0;
        uint pid = 0;
        QString appID, appName, windowClass, title, kind;
        int x = 0, y = 0, width = 0, height = 0, monitor = -1;
        argument.beginStructure();
        argument >> id >> pid >> appID >> appName >> windowClass >> title >> x >> y >> width >> height >> monitor >>
            kind >> w.minimized >> w.onScreen >> w.above >> w.skipTaskbar;
        argument.endStructure();
        w.id = id;
        w.pid = pid <= 0x7fffffffu ? static_cast<std::int32_t>(pid) : 0;
        w.appID = text(appID);
        w.appName = text(appName);
        w.windowClass = text(windowClass);
        w.title = text(title);
        w.frame = Rect{double(x), double(y), double(width), double(height)};
        w.monitor = monitor;
        w.kind = text(kind);
        windows.push_back(std::move(w));
    }
    argument.endArray();
    return windows;
}

std::vector<ScreenInfo> readMonitors(const QDBusMessage& reply) {
    std::vector<ScreenInfo> screens;
    if (reply.arguments().size() < 2) return screens;
    const auto argument = reply.arguments().at(0).value<QDBusArgument>();
    const int primary = reply.arguments().at(1).toInt();
    argument.beginArray();
    while (!argument.atEnd()) {
        int v[8] = {};
        argument.beginStructure();
        for (int& value : v) argument >> value;
        argument.endStructure();
        screens.push_back(ScreenInfo{Rect{double(v[0]), double(v[1]), double(v[2]), double(v[3])},
                                     Rect{double(v[4]), double(v[5]), double(v[6]), double(v[7])}});
    }
    argument.endArray();
    if (primary > 0 && primary < static_cast<int>(screens.size()))
        std::rotate(screens.begin(), screens.begin() + primary, screens.begin() + primary + 1);
    return screens;
}

// The pid of a (tuss) focus record.
std::int32_t focusPid(const QVariant& value) {
    const auto argument = value.value<QDBusArgument>();
    qulonglong id = 0;
    uint pid = 0;
    QString appID, title;
    argument.beginStructure();
    argument >> id >> pid >> appID >> title;
    argument.endStructure();
    return pid <= 0x7fffffffu ? static_cast<std::int32_t>(pid) : 0;
}

bool ordinary(const GnomeShellDesktop::Window& w) { return w.kind == "normal" || w.kind == "dialog"; }

QDBusMessage versionCall() {
    auto m =
        QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get");
    m << QString("org.gnome.Shell") << QString("ShellVersion");
    return m;
}

std::optional<std::string> versionOf(const QDBusMessage& reply) {
    if (isError(reply) || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().at(0).value<QDBusVariant>().variant().toString().toStdString();
}

// The revision of the extension that answers now, or the error it answers with.
struct Answer {
    std::optional<int> revision;
    QString error, message;
};

Answer answerOf(const QDBusMessage& reply) {
    if (isError(reply)) return Answer{std::nullopt, reply.errorName(), reply.errorMessage()};
    if (reply.arguments().isEmpty()) return Answer{std::nullopt, "no answer", {}};
    return Answer{static_cast<int>(reply.arguments().at(0).toUInt()), {}, {}};
}

enum class Verdict { serves, newLogin, refuses };

// `changed`: opening wrote a file, which the Shell takes in only at the next login.
Verdict verdictOn(const Answer& answer, bool changed) {
    if (answer.revision == GnomeShellExtension::revision() && !changed) return Verdict::serves;
    if (answer.error == "org.freedesktop.DBus.Error.AccessDenied" && !changed) return Verdict::refuses;
    // Installed now, updated now, or enabled but not yet loaded.
    return Verdict::newLogin;
}

bool nameHasOwner(QDBusConnection& bus, const QString& name) {
    auto m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "NameHasOwner");
    m << name;
    const auto reply = bus.call(m, QDBus::Block, GnomeShellDesktop::kCallTimeoutMs);
    return !isError(reply) && !reply.arguments().isEmpty() && reply.arguments().at(0).toBool();
}

// Idle time from Mutter's idle monitor (milliseconds since the last input). Key presses are not
// told apart under Wayland: the time since a key-down is unavailable.
class MutterIdle final : public InputIdle {
public:
    explicit MutterIdle(QDBusConnection bus) : bus_(std::move(bus)) {}
    std::optional<double> secondsSinceLastInput() const override {
        auto m = QDBusMessage::createMethodCall("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                                "org.gnome.Mutter.IdleMonitor", "GetIdletime");
        const auto reply = bus_.call(m, QDBus::Block, 250);
        if (isError(reply) || reply.arguments().isEmpty()) return std::nullopt;
        return static_cast<double>(reply.arguments().at(0).toULongLong()) / 1000.0;
    }
    std::optional<double> secondsSinceLastKeyDown() const override { return std::nullopt; }

private:
    mutable QDBusConnection bus_;
};

} // namespace

// One reading of the extension: windows, monitors and focus, asked together.
struct GnomeShellDesktop::Reading {
    Reading(QDBusConnection& bus, int timeoutMs)
        : windows(bus.asyncCall(extensionCall("ListWindows"), timeoutMs)),
          monitors(bus.asyncCall(extensionCall("ListMonitors"), timeoutMs)),
          focus(bus.asyncCall(extensionCall("GetFrontmost"), timeoutMs)) {}
    QDBusPendingCall windows, monitors, focus;
};

GnomeShellDesktop::GnomeShellDesktop(QDBusConnection bus, RunLoop& runLoop, Clocks& clocks, Logger& logger,
                                     DesktopEntryIndex& entries, WorkspaceSetup pendingSetup, Install install)
    : bus_(std::move(bus)),
      runLoop_(runLoop),
      clocks_(clocks),
      logger_(logger),
      entries_(entries),
      pendingSetup_(pendingSetup),
      install_(std::move(install)),
      calls_(std::make_unique<QObject>()),
      idle_(std::make_unique<MutterIdle>(bus_)) {
    ownerChanged_ =
        std::make_unique<DBusSignal>(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameOwnerChanged", lifetime_.guard([this](const QDBusMessage& message) {
                                         const auto args = message.arguments();
                                         if (args.size() < 3 || args.at(0).toString() != kService) return;
                                         // The Shell ended or started again (a restart): the
                                         // extension's name goes and comes with it.
                                         if (args.at(2).toString().isEmpty()) {
                                             if (ready_)
                                                 logger_.log(LogLevel::warning, kCategory,
                                                             "GNOME Shell left the session bus: the workspace is "
                                                             "unavailable until it is back");
                                             shellLeft_ = true;
                                             lost();
                                         } else if (!install_) {
                                             connectExtension(false);
                                         }
                                     }));
    // Signals come from the name's current owner only, and the extension sends them to us alone.
    frontmostChanged_ = std::make_unique<DBusSignal>(bus_, kService, kPath, kInterface, "FrontmostChanged",
                                                     lifetime_.guard([this](const QDBusMessage& message) {
                                                         if (!message.arguments().isEmpty())
                                                             applyFocus(focusPid(message.arguments().at(0)));
                                                     }));
    windowsChanged_ = std::make_unique<DBusSignal>(bus_, kService, kPath, kInterface, "WindowsChanged",
                                                   lifetime_.guard([this](const QDBusMessage&) { refresh(); }));
    if (install_)
        askVersion();
    else if (nameHasOwner(bus_, kService))
        connectExtension(true);
}

GnomeShellDesktop::~GnomeShellDesktop() { keeper_.cancel(); }

void GnomeShellDesktop::keepExtensionOn() {
    keeper_.cancel();
    keeper_ = runLoop_.repeating(1.0, 0.1, lifetime_.guard([this] {
        if (install_) return; // not installed yet
        const auto kept = GnomeShellExtension::keepOn();
        if (kept.userExtensionsAllowedAgain)
            logger_.log(LogLevel::warning, kCategory,
                        "GNOME's user extensions were switched off (disable-user-extensions); switching them on "
                        "again");
        if (kept.enabledAgain)
            logger_.log(
                LogLevel::warning, kCategory,
                "the Shell extension " + std::string(GnomeShellExtension::kUuid) + " was disabled; enabling it again");
    }));
}

void GnomeShellDesktop::askVersion() {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(versionCall(), kAwaitTimeoutMs), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, watch = lifetime_.watch()](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (!watch.alive()) return;
                         const QDBusMessage reply = finished->reply();
                         if (timedOut(reply)) return askVersion();
                         const auto version = versionOf(reply);
                         // A Shell that ended or does not tell: unavailable for good, as no backend at all.
                         if (!version)
                             return logger_.log(LogLevel::warning, kCategory,
                                                "GNOME Shell does not tell its version: " + text(reply.errorMessage()));
                         const auto installed = install_(*version);
                         if (installed.error)
                             return logger_.log(LogLevel::warning, kCategory,
                                                "GNOME Shell " + *version + " answers now, but " + *installed.error);
                         logger_.log(LogLevel::info, kCategory, "GNOME Shell " + *version + " answers now");
                         install_ = nullptr;
                         awaitRevision(installed.changed);
                         if (nameHasOwner(bus_, kService)) connectExtension(false);
                     });
}

void GnomeShellDesktop::awaitRevision(bool changed) {
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(extensionCall("GetRevision"), kAwaitTimeoutMs), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, changed, watch = lifetime_.watch()](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (!watch.alive()) return;
                         const QDBusMessage reply = finished->reply();
                         if (timedOut(reply)) return awaitRevision(changed);
                         const auto answer = answerOf(reply);
                         switch (verdictOn(answer, changed)) {
                         case Verdict::serves: pendingSetup_ = WorkspaceSetup::none; break;
                         case Verdict::newLogin:
                             pendingSetup_ = WorkspaceSetup::newLogin;
                             logger_.log(LogLevel::info, kCategory,
                                         "the Shell extension " + std::string(GnomeShellExtension::kUuid) +
                                             " is installed and enabled; GNOME Shell loads it after the user logs "
                                             "out and back in");
                             break;
                         case Verdict::refuses:
                             logger_.log(LogLevel::warning, kCategory,
                                         "the Shell extension refuses this program: " + text(answer.message));
                             break;
                         }
                     });
}

void GnomeShellDesktop::connectExtension(bool now) {
    bus_.send(extensionCall("Subscribe"));
    if (!now) return refresh();
    // At start the first reading is waited for, so the workspace answers from the first call.
    const Reading reading(bus_, kCallTimeoutMs);
    for (auto call : {reading.windows, reading.monitors, reading.focus}) call.waitForFinished();
    if (take(reading)) return;
    // A Shell busy at login answers late: its answer is awaited rather than the workspace staying
    // unavailable.
    logger_.log(LogLevel::info, kCategory,
                "GNOME Shell has not answered yet: the workspace is unavailable until it does");
    refresh();
}

void GnomeShellDesktop::lost() {
    ready_ = false;
    windows_.clear();
    screens_.clear();
    focusPid_ = 0;
    regroup();
}

void GnomeShellDesktop::refresh() {
    if (install_) return; // the extension is not asked before it is installed
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    auto reading = std::make_shared<const Reading>(bus_, kAwaitTimeoutMs);
    auto left = std::make_shared<int>(3);
    for (const auto& call : {reading->windows, reading->monitors, reading->focus}) {
        auto* watcher = new QDBusPendingCallWatcher(call, calls_.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, reading, left, watch = lifetime_.watch()](QDBusPendingCallWatcher* finished) {
                             finished->deleteLater();
                             if (--*left > 0 || !watch.alive()) return;
                             refreshing_ = false;
                             const bool taken = take(*reading);
                             if (std::exchange(refreshAgain_, false) || !taken) refresh();
                         });
    }
}

bool GnomeShellDesktop::take(const Reading& reading) {
    const QDBusMessage windows = reading.windows.reply();
    const QDBusMessage monitors = reading.monitors.reply();
    const QDBusMessage focus = reading.focus.reply();
    // A Shell too busy to answer in time is not gone: what was heard last stands until it answers.
    if (timedOut(windows) || timedOut(monitors) || timedOut(focus)) return false;
    if (isError(windows)) {
        if (ready_ || windows.errorName() != "org.freedesktop.DBus.Error.ServiceUnknown")
            logger_.log(LogLevel::warning, kCategory,
                        "the Shell extension does not answer this program: " + text(windows.errorMessage()));
        lost();
        return true;
    }
    if (!isError(monitors)) screens_ = readMonitors(monitors);
    if (!ready_ && presented_) sendPresent();
    if (!ready_ && std::exchange(shellLeft_, false))
        logger_.log(LogLevel::info, kCategory, "GNOME Shell is back: the workspace answers again");
    ready_ = true;
    if (!isError(focus) && !focus.arguments().isEmpty()) focusPid_ = focusPid(focus.arguments().at(0));
    applyWindows(readWindows(windows));
    started_ = true;
    return true;
}

void GnomeShellDesktop::applyWindows(std::vector<Window> windows) {
    windows_ = std::move(windows);
    regroup();
}

void GnomeShellDesktop::applyFocus(std::int32_t pid) {
    focusPid_ = pid;
    std::optional<std::int32_t> front;
    if (pid > 0 && apps_.contains(pid)) front = pid;
    if (front == frontmost_) return;
    frontmost_ = front;
    if (front && started_) announce(WorkspaceEvent::activated, describe(*front));
}

void GnomeShellDesktop::regroup() {
    std::map<std::int32_t, std::vector<const Window*>> byPid;
    for (const auto& w : windows_)
        if (w.pid > 0 && w.kind != "dock" && w.kind != "desktop") byPid[w.pid].push_back(&w);
    for (const auto& [pid, windows] : byPid) {
        if (apps_.contains(pid)) continue;
        RunningApp app;
        app.pid = pid;
        identify(app, windows);
        app.launchDate = launchDateOf(pid, clocks_);
        apps_[pid] = app;
        order_.push_back(pid);
        if (started_) announce(WorkspaceEvent::launched, describe(pid));
    }
    std::vector<std::int32_t> gone;
    for (auto& [pid, app] : apps_) {
        const auto found = byPid.find(pid);
        if (found == byPid.end()) {
            gone.push_back(pid);
            continue;
        }
        const auto& windows = found->second;
        const bool taskbar = std::any_of(windows.begin(), windows.end(),
                                         [](const Window* w) { return ordinary(*w) && !w->skipTaskbar; });
        app.activationPolicy = taskbar ? ActivationPolicy::regular : ActivationPolicy::accessory;
        app.isHidden = std::all_of(windows.begin(), windows.end(), [](const Window* w) { return w->minimized; });
    }
    // An application is listed while it has a window: the Shell knows no other.
    for (auto pid : gone) {
        RunningApp app = apps_.at(pid);
        app.isTerminated = true;
        app.isActive = false;
        apps_.erase(pid);
        order_.erase(std::remove(order_.begin(), order_.end(), pid), order_.end());
        if (frontmost_ == pid) frontmost_.reset();
        if (started_) announce(WorkspaceEvent::terminated, app);
    }
    applyFocus(focusPid_);
}

void GnomeShellDesktop::identify(RunningApp& app, const std::vector<const Window*>& windows) const {
    const auto entries = entries_.entries();
    const DesktopEntry* entry = nullptr;
    // The Shell names a window's application by its desktop entry where it can ("foot.desktop").
    for (const auto* w : windows) {
        if (entry) break;
        if (w->appID.ends_with(".desktop")) entry = entries->byID(w->appID.substr(0, w->appID.size() - 8));
    }
    for (std::size_t i = 0; !entry && i < windows.size(); ++i) entry = entries->byWindowClass(windows[i]->windowClass);
    if (!entry) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(app.pid) + "/exe", ec);
        if (!ec) {
            auto name = exe.filename().string();
            if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
            entry = entries->byProgram(name);
        }
    }
    if (entry) {
        app.bundleID = entry->bundleID;
        app.name = entry->name;
        return;
    }
    for (const auto* w : windows) {
        if (!w->windowClass.empty()) {
            app.bundleID = w->windowClass;
            app.name = w->appName.empty() ? w->windowClass : w->appName;
            return;
        }
    }
    std::ifstream comm("/proc/" + std::to_string(app.pid) + "/comm");
    std::getline(comm, app.name);
}

RunningApp GnomeShellDesktop::describe(std::int32_t pid) const {
    RunningApp app = apps_.at(pid);
    app.isActive = frontmost_ == pid;
    return app;
}

std::vector<RunningApp> GnomeShellDesktop::runningApplications() const {
    std::vector<RunningApp> result;
    if (!ready_) return result;
    for (auto pid : order_) result.push_back(describe(pid));
    return result;
}

std::optional<RunningApp> GnomeShellDesktop::frontmostApplication() const {
    if (!ready_ || !frontmost_) return std::nullopt;
    return describe(*frontmost_);
}

std::optional<RunningApp> GnomeShellDesktop::application(std::int32_t pid) const {
    if (!ready_ || !apps_.contains(pid)) return std::nullopt;
    return describe(pid);
}

std::int32_t GnomeShellDesktop::ownPID() const { return static_cast<std::int32_t>(::getpid()); }

bool GnomeShellDesktop::request(const char* method, std::int32_t pid) {
    if (!ready_ || !apps_.contains(pid)) return false;
    auto m = extensionCall(method);
    m << static_cast<uint>(pid);
    // A request: its effect comes back through the extension's signals.
    return bus_.send(m);
}

bool GnomeShellDesktop::hide(std::int32_t pid) { return request("Hide", pid); }
bool GnomeShellDesktop::unhide(std::int32_t pid) { return request("Unhide", pid); }
bool GnomeShellDesktop::terminate(std::int32_t pid) { return request("Close", pid); }
bool GnomeShellDesktop::activate(std::int32_t pid) { return request("Activate", pid); }

Subscription GnomeShellDesktop::observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) {
    return observers_.add(
        [observer = std::move(observer)](WorkspaceEvent event, RunningApp app) { observer(event, app); });
}

void GnomeShellDesktop::announce(WorkspaceEvent event, const RunningApp& app) {
    runLoop_.post(lifetime_.guard([this, event, app] { observers_.notify(event, app); }));
}

std::optional<std::vector<WindowInfo>> GnomeShellDesktop::windows(bool onScreenOnly) const {
    if (!ready_) return std::nullopt;
    std::vector<WindowInfo> result;
    for (const auto& w : windows_) {
        if (w.kind == "dock" || w.kind == "desktop") continue;
        if (onScreenOnly && !w.onScreen) continue;
        result.push_back(WindowInfo{w.pid, ordinary(w) && !w.above ? 0 : 3, w.frame, w.onScreen});
    }
    return result;
}

std::vector<ScreenInfo> GnomeShellDesktop::screens() const { return ready_ ? screens_ : std::vector<ScreenInfo>{}; }

std::optional<Point> GnomeShellDesktop::mouseLocation() const {
    if (!ready_) return std::nullopt;
    auto self = const_cast<GnomeShellDesktop*>(this);
    const auto reply = self->bus_.call(extensionCall("GetPointer"), QDBus::Block, 250);
    if (isError(reply) || reply.arguments().isEmpty()) return std::nullopt;
    const auto argument = reply.arguments().at(0).value<QDBusArgument>();
    int x = 0, y = 0;
    argument.beginStructure();
    argument >> x >> y;
    argument.endStructure();
    return Point{double(x), double(y)};
}

bool GnomeShellDesktop::present(const std::string& title, const Rect& frame) {
    // Kept: an extension that comes later (or again) is asked then.
    presented_ = std::make_pair(title, frame);
    return ready_ && sendPresent();
}

bool GnomeShellDesktop::sendPresent() {
    const auto& [title, frame] = *presented_;
    auto m = extensionCall("Present");
    QDBusArgument rect;
    rect.beginStructure();
    rect << int(frame.x) << int(frame.y) << int(frame.width) << int(frame.height);
    rect.endStructure();
    m << QString::fromStdString(title) << QVariant::fromValue(rect);
    return bus_.send(m);
}

void GnomeShellDesktop::withdraw() {
    presented_.reset();
    if (ready_) bus_.send(extensionCall("Withdraw"));
}

namespace {

std::filesystem::path dataHome() {
    const char* value = std::getenv("XDG_DATA_HOME");
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] == '/' ? home : "/") / ".local" / "share";
}

// Written (again) when missing or changed, in the form the Shell's version loads, and enabled.
GnomeShellDesktop::Installed install(const std::string& version) {
    const auto form = GnomeShellExtension::formFor(version);
    if (!form) return {false, "GNOME Shell " + version + " is older than 43, the first release this supports"};
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {false, "this program's own file cannot be read"};
    const auto written = GnomeShellExtension::write(dataHome(), *form, GnomeShellExtension::programsFor(program));
    if (written.error) return {false, "the Shell extension cannot be installed: " + *written.error};
    const auto keys = GnomeShellExtension::readKeys();
    if (!keys.settingsFound) return {false, "GNOME Shell's settings schema is not installed"};
    if (keys.userExtensionsOff)
        return {false, "extensions are switched off in GNOME's settings (Extensions, \"Use Extensions\")"};
    if (!keys.enabled && !GnomeShellExtension::enable())
        return {false, "the Shell extension cannot be enabled: GNOME's settings cannot be written"};
    return {written.changed, std::nullopt};
}

} // namespace

DesktopOpening makeGnomeShellDesktop(const DesktopContext& context) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {nullptr, "there is no session bus"};
    if (!nameHasOwner(bus, "org.gnome.Shell")) return {nullptr, "GNOME Shell does not answer on the session bus"};
    auto makeBackend = [&](WorkspaceSetup setup, GnomeShellDesktop::Install later = {}) {
        auto backend = std::make_unique<GnomeShellDesktop>(bus, context.runLoop, context.clocks, context.logger,
                                                           context.entries, setup, std::move(later));
        backend->keepExtensionOn();
        return backend;
    };
    const std::string busy = "has not answered yet (too busy): the workspace is unavailable until it does";
    // A Shell too busy to answer in time (a loaded login) is waited for by the backend, which
    // installs the extension once it knows the version.
    const auto versionReply = bus.call(versionCall(), QDBus::Block, GnomeShellDesktop::kCallTimeoutMs);
    if (timedOut(versionReply)) return {makeBackend(WorkspaceSetup::none, install), "GNOME Shell " + busy};
    const auto version = versionOf(versionReply);
    if (!version) return {nullptr, "GNOME Shell does not tell its version"};
    const auto installed = install(*version);
    if (installed.error) return {nullptr, *installed.error};

    const auto revisionReply = bus.call(extensionCall("GetRevision"), QDBus::Block, GnomeShellDesktop::kCallTimeoutMs);
    if (timedOut(revisionReply)) {
        auto backend = makeBackend(WorkspaceSetup::none);
        backend->awaitRevision(installed.changed);
        return {std::move(backend), "GNOME Shell " + *version + " " + busy};
    }
    const auto answer = answerOf(revisionReply);
    switch (verdictOn(answer, installed.changed)) {
    case Verdict::serves:
        return {makeBackend(WorkspaceSetup::none), "the Shell extension " + std::string(GnomeShellExtension::kUuid) +
                                                       " answers (GNOME Shell " + *version + ")"};
    case Verdict::refuses:
        return {nullptr, "the Shell extension refuses this program: " + answer.message.toStdString()};
    case Verdict::newLogin: break;
    }
    // The Shell takes the extension in at the next login. The backend waits for it meanwhile (the
    // Shell may also load it by itself).
    return {makeBackend(WorkspaceSetup::newLogin), "the Shell extension " + std::string(GnomeShellExtension::kUuid) +
                                                       " is installed and enabled; GNOME Shell " + *version +
                                                       " loads it after the user logs out and back in"};
}

} // namespace platform::linux_backend
