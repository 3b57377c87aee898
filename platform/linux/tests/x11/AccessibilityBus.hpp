#pragma once
// The desktop's accessibility bus for one test on its X session: a session bus of its own and
// at-spi-bus-launcher on it, which starts the accessibility bus (and, when first asked, its
// registry) and puts the bus's address on the display's root window, where Qt and libatspi look.
// Everything it started is ended by pid when it goes: the launcher with what it launched, the
// registry (which the bus starts outside the launcher's descendants), then the session bus.

#include "platform/linux/tests/x11/ProcessTree.hpp"
#include "platform/linux/tests/x11/XSession.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::testing {

class AccessibilityBus {
public:
    static constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

    explicit AccessibilityBus(const XSession& x) : session_(x) {
        const auto socket = x.dir / "runtime/bus";
        std::filesystem::create_directories(x.dir / "runtime");
        std::filesystem::permissions(x.dir / "runtime", std::filesystem::perms::owner_all);
        sessionBusAddress = "unix:path=" + socket.string();
        environment = {"DISPLAY=" + x.display, "HOME=" + (x.dir / "home").string(),
                       "XDG_RUNTIME_DIR=" + (x.dir / "runtime").string(),
                       "XDG_CONFIG_HOME=" + (x.dir / "config").string(),
                       "DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress};
        if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
        std::ofstream(x.dir / "bus.conf") << "<busconfig><type>session</type><listen>" << sessionBusAddress
                                          << "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        bus_ = spawnProgram({"dbus-daemon", "--nofork", "--config-file=" + (x.dir / "bus.conf").string()}, environment);
        const auto begun = std::chrono::steady_clock::now();
        while (!std::filesystem::exists(socket) && secondsSince(begun) < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        launcher_ = spawnProgram({kLauncher, "--launch-immediately"}, environment);
    }
    ~AccessibilityBus() {
        if (launcher_ > 0) endWithDescendants(launcher_);
        if (registry_ > 0 && running(registry_)) endOther(registry_);
        if (bus_ > 0) endProcess(bus_);
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    static bool available() { return ::access(kLauncher, X_OK) == 0; }

    // The accessibility bus's address once the launcher has put it on the root window; empty when
    // it has not after `seconds`.
    std::string address(double seconds = 15) const {
        const auto begun = std::chrono::steady_clock::now();
        for (;;) {
            if (auto found = rootProperty("AT_SPI_BUS"); !found.empty()) return found;
            if (secondsSince(begun) > seconds) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Starts the registry if the bus has not yet (by asking it something) and notes its pid.
    void noteRegistry(QDBusConnection& bus) {
        bus.call(QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                "org.a11y.atspi.Registry", "GetRegisteredEvents"),
                 QDBus::Block, 10000);
        const auto pid = bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                 "org.freedesktop.DBus", "GetConnectionUnixProcessID")
                                  << QString("org.a11y.atspi.Registry"));
        if (pid.type() == QDBusMessage::ReplyMessage) registry_ = static_cast<pid_t>(pid.arguments().value(0).toUInt());
    }

    // What programs of the session run with: the display, the folders and the session bus.
    std::vector<std::string> environment;
    std::string sessionBusAddress;

private:
    std::string rootProperty(const char* name) const {
        auto* atom = xcb_intern_atom_reply(
            session_.control, xcb_intern_atom(session_.control, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        if (!atom) return {};
        const xcb_atom_t id = atom->atom;
        std::free(atom);
        if (id == XCB_ATOM_NONE) return {};
        auto* reply = xcb_get_property_reply(
            session_.control, xcb_get_property(session_.control, 0, session_.root, id, XCB_ATOM_STRING, 0, 1024),
            nullptr);
        std::string value;
        if (reply && reply->format == 8)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    // Running: there, and not a zombie that nobody reaps.
    static bool running(pid_t pid) {
        if (::kill(pid, 0) != 0) return false;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    }

    // A process that is not this one's child: SIGTERM, a grace period, then SIGKILL.
    static void endOther(pid_t pid) {
        ::kill(pid, SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        while (running(pid) && secondsSince(start) < 3) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running(pid)) ::kill(pid, SIGKILL);
    }

    static void endWithDescendants(pid_t pid) {
        const auto left = descendantsOf(pid);
        endProcess(pid);
        for (pid_t child : left)
            if (running(child)) endOther(child);
    }

    const XSession& session_;
    pid_t bus_ = -1, launcher_ = -1, registry_ = -1;
};

} // namespace platform::testing
