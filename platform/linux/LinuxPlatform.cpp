#include "platform/linux/LinuxPlatform.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/linux/CompositorDesktop.hpp"
#include "platform/linux/CurlHttpClient.hpp"
#include "platform/linux/DBusFileManager.hpp"
#include "platform/linux/DBusNotificationCenter.hpp"
#include "platform/linux/DBusSystemEvents.hpp"
#include "platform/linux/DesktopAppCatalogue.hpp"
#include "platform/linux/DesktopPowerAssertions.hpp"
#include "platform/linux/JsonUserDefaults.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/LinuxSystemEvents.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/SecretKeychain.hpp"
#include "platform/linux/SessionProbe.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/Unavailable.hpp"
#include "platform/linux/WatchdogAgent.hpp"
#include "platform/linux/X11Desktop.hpp"
#include "platform/linux/gnome/GnomeShellKeys.hpp"
#include "platform/linux/hyprland/HyprlandDesktop.hpp"
#include "platform/linux/wayland/CompositorFocus.hpp"
#include "platform/linux/wayland/FakeInputKeys.hpp"
#include "platform/linux/wayland/VirtualKeyboardKeys.hpp"

namespace platform::linux_backend {

namespace {

// The keyboard layout KWin has now: KDE's layout settings, at the layout KWin says is in use.
KeymapNames kwinKeymap() {
    std::size_t current = 0;
    auto ask = QDBusMessage::createMethodCall("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "getLayout");
    const auto reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage) current = reply.arguments().value(0).toUInt();
    return plasmaKeymapNames(posix::read(configHome() / "kxkbrc").value_or(""), current);
}

// Under Wayland keys reach a browser only through the compositor's own route for them: the
// virtual-keyboard protocol under sway and Hyprland, which also tell which window has the focus,
// fake input under KWin, whose focus our script reports, and our Shell extension's keyboard under
// GNOME. Without them, the keyless route.
std::unique_ptr<AtspiAccessibility> openWaylandAccessibility(const SessionEnvironment& environment, SessionKind kind,
                                                             DesktopBackend* desktop, Logger& logger) {
    const auto buses = AtspiAccessibility::Buses::current();
    std::function<std::optional<FocusedWindow>()> focus;
    if (kind == SessionKind::sway && environment.swaySocket)
        focus = [socket = *environment.swaySocket] { return swayFocusedWindow(socket); };
    if (kind == SessionKind::hyprland)
        if (auto folder = hyprlandSocketFolder(environment))
            focus = [folder = *folder] { return hyprlandFocusedWindow(folder); };
    if (kind == SessionKind::kwin && desktop) focus = desktop->focusReader();
    if (kind == SessionKind::gnome) {
        std::string whyNot;
        if (auto keys = GnomeShellKeys::open(QDBusConnection::sessionBus(), whyNot))
            return AtspiAccessibility::openWithKeys(std::move(keys), buses, logger);
        logger.log(LogLevel::warning, "accessibility", "no keys for browsers: " + whyNot);
    }
    if (focus) {
        std::string whyNot;
        std::unique_ptr<BrowserKeys> keys;
        if (kind == SessionKind::kwin)
            keys = FakeInputKeys::open(environment.waylandDisplay, kwinKeymap(), std::move(focus), whyNot);
        else
            keys = VirtualKeyboardKeys::open(environment.waylandDisplay, std::move(focus), whyNot);
        if (keys) return AtspiAccessibility::openWithKeys(std::move(keys), buses, logger);
        logger.log(LogLevel::warning, "accessibility", "no keys for browsers: " + whyNot);
    }
    return AtspiAccessibility::openWithoutKeys(buses, logger);
}

} // namespace

struct LinuxPlatform::Parts {
    std::error_code ignored;
    QtRunLoop runLoop;
    LinuxClocks clocks;
    ThreadQueueFactory queues;
    LinuxFiles files;
    // Before everything that logs, the user defaults among them.
    StderrLogger logger;
    JsonUserDefaults defaults{runLoop, JsonUserDefaults::defaultFile(), logger, &files};
    UnavailableWorkspace workspace;
    UnavailableWindowServer windowServer;
    UnavailableInputIdle inputIdle;
    AutostartLoginItem loginItem{runLoop, AutostartLoginItem::defaultEntryFile(),
                                 std::filesystem::read_symlink("/proc/self/exe", ignored)};
    ProcTable processes;
    CurlHttpClient http{runLoop, queues};
    UnavailableScriptTransport scripts;
    UnavailableAccessibility accessibility;
    NoHaptics haptics;
    // The desktop entries name the installed applications and, under X11, the running ones.
    std::shared_ptr<DesktopEntryIndex> entries = std::make_shared<DesktopEntryIndex>(
        DesktopEntryOptions::fromEnvironment(), &logger, queues.makeQueue("corve.desktop-entries"));
    DesktopAppCatalogue catalogue{entries, logger};
    // The one desktop backend the session probe chose; without one the Unavailable… services
    // above answer instead.
    SessionEnvironment sessionEnvironment = SessionEnvironment::current();
    ProbedSession session =
        probeSession(DesktopContext{sessionEnvironment, runLoop, clocks, logger, *entries}, DesktopOpeners::standard());
    // A Wayland session that no backend serves still has the session's idle time.
    std::unique_ptr<InputIdle> sessionIdle =
        sessionEnvironment.isWayland() && !session.backend ? makeSessionIdle(clocks, logger) : nullptr;
    // Other applications' interfaces through AT-SPI, keys through XTest or, under Wayland, the
    // desktop's own route for them; none without any display.
    std::unique_ptr<AtspiAccessibility> atspi =
        sessionEnvironment.isWayland()
            ? openWaylandAccessibility(sessionEnvironment, session.kind, session.backend.get(), logger)
            : AtspiAccessibility::open(X11Environment::current(), AtspiAccessibility::Buses::current(), logger);
    // The session's services over D-Bus; without a bus each answers as unavailable by itself.
    DBusNotificationCenter notifications{runLoop, QDBusConnection::sessionBus(), logger};
    WatchdogAgent launchAgent{runLoop, QDBusConnection::sessionBus(), processes, logger, WatchdogAgent::defaultPaths()};
    DBusSystemEvents systemEvents{QDBusConnection::systemBus(), QDBusConnection::sessionBus(), logger};
    DesktopPowerAssertions power{QDBusConnection::systemBus(), QDBusConnection::sessionBus(), processes, logger};
    SecretKeychain keychain{logger};
    DBusFileManager fileManager{QDBusConnection::sessionBus(), logger};
};

LinuxPlatform::LinuxPlatform() : parts_(std::make_unique<Parts>()) {}
LinuxPlatform::~LinuxPlatform() = default;

Platform LinuxPlatform::platform() {
    auto& p = *parts_;
    auto* desktop = p.session.backend.get();
    Workspace& workspace = desktop ? desktop->workspace() : p.workspace;
    WindowServer& windowServer = desktop ? desktop->windowServer() : p.windowServer;
    InputIdle& inputIdle = desktop ? desktop->inputIdle() : p.sessionIdle ? *p.sessionIdle : p.inputIdle;
    Accessibility& accessibility = p.atspi ? static_cast<Accessibility&>(*p.atspi) : p.accessibility;
    return Platform{p.runLoop,     p.clocks,    p.queues,    p.files,        p.defaults,      workspace,
                    windowServer,  inputIdle,   p.power,     p.systemEvents, p.notifications, p.loginItem,
                    p.launchAgent, p.processes, p.http,      p.keychain,     p.scripts,       accessibility,
                    p.haptics,     p.logger,    p.catalogue, p.fileManager};
}

SessionKind LinuxPlatform::sessionKind() const { return parts_->session.kind; }

const std::string& LinuxPlatform::sessionReason() const { return parts_->session.reason; }

PanelHost* LinuxPlatform::panelHost() {
    return parts_->session.backend ? parts_->session.backend->panelHost() : nullptr;
}

} // namespace platform::linux_backend
