#pragma once
// A private headless KWin for one test (kwin_wayland --virtual, software painting) on a session bus
// of its own (a dbus-daemon from a configuration without service folders), in a temporary folder
// that holds its runtime folder, home and configuration. The installed kwin_wayland carries a file
// capability that a container may refuse to grant ("Operation not permitted"): a plain copy of it
// runs then. Every process is ended by its pid: clients first, then KWin, then the bus.

#include <QDBusConnection>
#include <QDBusMessage>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/DesktopBackend.hpp"
#include "platform/linux/tests/x11/ReservedDisplay.hpp"
#include "platform/linux/tests/x11/XSession.hpp"

namespace platform::testing {

class KWinSession {
public:
    static constexpr const char* kProgram = "/usr/bin/kwin_wayland";

    // Why KWin cannot run on this machine, or none when it started.
    std::optional<std::string> unavailable;

    // With `xwayland`, KWin runs Xwayland too, on a display this session took for it, and `display`
    // names it, for X11 clients.
    // With `anyClientRestricted`, every client gets KWin's restricted protocols (the fake input of
    // KWinKeyboard among them) without a desktop entry's grant.
    explicit KWinSession(bool xwayland = false, bool anyClientRestricted = false)
        : xwayland_(xwayland), anyClientRestricted_(anyClientRestricted) {
        if (::access(kProgram, X_OK) != 0) {
            unavailable = "kwin_wayland is not installed (scripts/bootstrap installs kwin-wayland)";
            return;
        }
        char pattern[] = "/tmp/corve-kwin-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        namespace fs = std::filesystem;
        for (const char* sub : {"runtime", "home", "config", "data/applications", "cache"})
            fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        if (!startBus()) {
            unavailable = "no private session bus (dbus-daemon did not start)";
            return;
        }
        socket = "corve-kwin-" + std::to_string(::getpid());
        // Under ThreadSanitizer our programs started here report where the run reads them.
        for (const char* name : {"PATH", "LANG", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env_.push_back(std::string(name) + "=" + value);
        env_.push_back("HOME=" + (dir / "home").string());
        env_.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        env_.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        env_.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
        env_.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);

        const auto start = std::chrono::steady_clock::now();
        if (!startKWin(kProgram)) {
            // The file capability refused, or KWin ending at once: a plain copy has none.
            std::error_code ec;
            fs::copy_file(kProgram, dir / "kwin_wayland", ec);
            if (ec || !startKWin((dir / "kwin_wayland").string())) {
                unavailable = "headless KWin did not start within 20 s" + why_ +
                              " (set CORVE_X11_CHILD_LOG to a file to see its output)";
                return;
            }
        }
        startedIn = secondsSince(start);
    }

    ~KWinSession() {
        for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) endProcess(*it);
        endProcess(kwin_);
        if (bus) {
            bus.reset();
            QDBusConnection::disconnectFromBus(busName_);
        }
        endProcess(daemon_);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    linux_backend::SessionEnvironment environment() const {
        linux_backend::SessionEnvironment e;
        e.sessionType = "wayland";
        e.waylandDisplay = socket;
        e.currentDesktop = "KDE";
        e.runtimeDir = (dir / "runtime").string();
        return e;
    }

    // What a program of the session has: the bus, the Wayland socket, Qt on Wayland.
    std::vector<std::string> clientEnvironment() const {
        auto env = env_;
        env.push_back("WAYLAND_DISPLAY=" + socket);
        env.push_back("XDG_SESSION_TYPE=wayland");
        env.push_back("XDG_CURRENT_DESKTOP=KDE");
        env.push_back("QT_QPA_PLATFORM=wayland");
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return env;
    }

    pid_t start(const std::vector<std::string>& argv) {
        const pid_t pid = spawnProgram(argv, clientEnvironment());
        clients_.push_back(pid);
        return pid;
    }

    // KWin's own account of a window (org.kde.KWin getWindowInfo): caption, geometry, fullscreen,
    // keepAbove, minimized, …; empty when it does not know the window.
    QVariantMap windowInfo(const QString& uuid) const {
        auto m = QDBusMessage::createMethodCall("org.kde.KWin", "/KWin", "org.kde.KWin", "getWindowInfo");
        m << uuid;
        const auto reply = bus->call(m, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toMap() : QVariantMap{};
    }

    // Ends KWin (its clients go with it) and starts it again on the same bus and socket, as a
    // restart in a running session; false when it did not come back.
    bool restartKWin() {
        endProcess(kwin_);
        kwin_ = -1;
        std::error_code ec;
        std::filesystem::remove(dir / "runtime" / socket, ec);
        std::filesystem::remove(dir / "runtime" / (socket + ".lock"), ec);
        std::filesystem::remove(dir / "display", ec);
        display.clear();
        xauthority.clear();
        return startKWin(program_);
    }

    // Whether KWin has a script of that name loaded (org.kde.kwin.Scripting isScriptLoaded).
    bool isScriptLoaded(const QString& plugin) const {
        auto m =
            QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded");
        m << plugin;
        const auto reply = bus->call(m, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

    std::filesystem::path dir;
    std::string socket;
    std::string display;    // Xwayland's, when asked for
    std::string xauthority; // the authority file KWin made for it (may be empty)
    std::string busAddress;
    std::unique_ptr<QDBusConnection> bus; // the test's own connection to the session bus
    double startedIn = 0;

private:
    bool startBus() {
        const auto config = dir / "session-bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << dir.string()
                              << "</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                 "</policy></busconfig>\n";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        constexpr int kAddressFd = 9;
        std::vector<std::string> env;
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        daemon_ = spawnProgram({"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                "--print-address=" + std::to_string(kAddressFd)},
                               env, fds[1], kAddressFd);
        ::close(fds[1]);
        const auto start = std::chrono::steady_clock::now();
        while (secondsSince(start) < 20.0) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            busAddress += c;
        }
        ::close(fds[0]);
        if (busAddress.empty()) return false;
        busName_ = QString("corve-kwin-test-bus-%1").arg(::getpid());
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(busAddress), busName_));
        return bus->isConnected();
    }

    bool hasKWin() const {
        auto m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "NameHasOwner");
        m << QString("org.kde.KWin");
        const auto reply = bus->call(m, QDBus::Block, 2000);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

    bool startKWin(const std::string& program) {
        auto env = env_;
        env.push_back("KWIN_COMPOSE=Q"); // software painting: no GL needed
        if (anyClientRestricted_) env.push_back("KWIN_WAYLAND_NO_PERMISSION_CHECKS=1");
        std::vector<std::string> argv{program, "--virtual", "--width", "1280", "--height", "800", "--socket", socket};
        // KWin starts the programs after its options once Xwayland is up, with DISPLAY set: this one
        // writes it down for the test.
        const auto displayFile = dir / "display";
        std::vector<std::pair<int, int>> passFds;
        if (xwayland_) {
            const auto script = dir / "display.sh";
            std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$XAUTHORITY\" \"$DISPLAY\" > "
                                  << displayFile.string() << ".part && mv " << displayFile.string() << ".part "
                                  << displayFile.string() << "\n";
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
            // Xwayland listens on the sockets of the display taken here, not on one KWin picks.
            if (!xDisplay_) xDisplay_.emplace();
            // Given to KWin under numbers above both, so that each is a copy, open across the exec.
            const int pathFd = std::max(xDisplay_->pathSocket, xDisplay_->abstractSocket) + 1;
            const int abstractFd = pathFd + 1;
            passFds = {{xDisplay_->pathSocket, pathFd}, {xDisplay_->abstractSocket, abstractFd}};
            argv.insert(argv.end(), {"--xwayland", "--xwayland-fd", std::to_string(pathFd), "--xwayland-fd",
                                     std::to_string(abstractFd), "--xwayland-display", xDisplay_->name(),
                                     script.string()});
        }
        try {
            kwin_ = spawnProgramWith(argv, env, passFds);
        } catch (const std::exception& e) {
            why_ = std::string(" (") + e.what() + ")";
            kwin_ = -1;
            return false;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto waylandSocket = dir / "runtime" / socket;
        while (secondsSince(start) < 20.0) {
            if (hasExited(kwin_)) {
                why_ = " (" + program + " ended at once)";
                kwin_ = -1;
                return false;
            }
            if (xwayland_ && display.empty()) {
                std::ifstream in(displayFile);
                std::getline(in, xauthority);
                std::getline(in, display);
            }
            if (std::filesystem::exists(waylandSocket) && hasKWin() && (!xwayland_ || !display.empty())) {
                program_ = program;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        endProcess(kwin_);
        kwin_ = -1;
        return false;
    }

    pid_t daemon_ = -1;
    bool xwayland_ = false;
    // Released after KWin and its Xwayland have ended (members go after the destructor's body).
    std::optional<ReservedDisplay> xDisplay_;
    bool anyClientRestricted_ = false;
    pid_t kwin_ = -1;
    std::string program_; // the kwin_wayland that started
    QString busName_;
    std::string why_;
    std::vector<std::string> env_;
    std::vector<pid_t> clients_;
};

// Skips the test, saying why, when KWin cannot run here.
#define CORVE_REQUIRE_KWIN(session) \
    if ((session).unavailable) GTEST_SKIP() << "no headless KWin: " << *(session).unavailable

} // namespace platform::testing
