#pragma once
// A headless GNOME Shell (Wayland, one virtual monitor) on a test's private buses: a logind
// stand-in on the system bus (the Shell stops at start without one), dconf on the session bus for
// its settings, and our extension written into the test's data folder and enabled through the
// settings key before the Shell starts. Every process is ended by its pid with the buses; the
// Shell's own children with it.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/gnome/GnomeShellExtension.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/x11/ProcessTree.hpp"

namespace platform::testing {

inline bool programExists(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

inline std::string lastLines(const std::filesystem::path& file, std::size_t count) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string out;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

// A keyboard as the user's, through Mutter's remote-desktop service (Wayland offers no other way in
// from outside). The headless Shell's seat has no keyboard until a remote-desktop session makes a
// virtual one at its first key, and a client's keyboard made while one of its windows already holds
// the focus is not always told of that focus: its keys are then dropped until the focus moves. So a
// test makes this keyboard before the windows that are to take its keys, as a real seat has one all
// along, and keeps it until its last key.
class RemoteKeyboard {
public:
    explicit RemoteKeyboard(QDBusConnection& bus) : bus_(bus) {
        const auto created =
            bus_.call(QDBusMessage::createMethodCall(kService, "/org/gnome/Mutter/RemoteDesktop",
                                                     "org.gnome.Mutter.RemoteDesktop", "CreateSession"),
                      QDBus::Block, 5000);
        if (created.type() != QDBusMessage::ReplyMessage) {
            refused("CreateSession", created);
            return;
        }
        path_ = created.arguments().at(0).value<QDBusObjectPath>().path();
        // The first key makes the virtual keyboard; a Shift changes nothing where it lands.
        if (call("Start")) tap(kShift);
    }
    ~RemoteKeyboard() {
        if (!path_.isEmpty()) call("Stop");
    }
    RemoteKeyboard(const RemoteKeyboard&) = delete;
    RemoteKeyboard& operator=(const RemoteKeyboard&) = delete;

    // Empty while the keyboard works; otherwise which call Mutter refused and why.
    const std::string& failure() const { return failure_; }

    // Presses and releases a key. `keysArrive`, when given, says whether a Shift has reached the
    // client: the key then goes only once a Shift has, so that it cannot go before the client holds
    // the keyboard's keymap and the focus (a fixed wait falls short on a busy machine). Without it, the
    // client being another process, a short wait stands in.
    bool press(std::uint32_t keysym, const std::function<bool()>& keysArrive = {}) {
        bool sent = failure_.empty() && tap(kShift);
        if (keysArrive) {
            for (int i = 0; sent && !keysArrive() && i < 50; ++i) {
                spin(0.1);
                if (!keysArrive()) sent = tap(kShift);
            }
            if (sent && !keysArrive()) {
                failure_ = "no Shift arrived in 5 s";
                sent = false;
            }
        } else {
            spin(0.3);
        }
        return sent && tap(keysym);
    }

    // Holds `modifier` (a keysym: Control_L is 0xffe3) down while `keysym` is pressed, as a shortcut,
    // to a client in another process: a Shift goes first, as press() without `keysArrive` does.
    bool pressWith(std::uint32_t modifier, std::uint32_t keysym) {
        if (!failure_.empty() || !tap(kShift)) return false;
        spin(0.3);
        return call("NotifyKeyboardKeysym", {QVariant::fromValue(modifier), true}) && tap(keysym) &&
               call("NotifyKeyboardKeysym", {QVariant::fromValue(modifier), false});
    }

private:
    static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
    static constexpr std::uint32_t kShift = 0xffe1;

    bool refused(const char* what, const QDBusMessage& reply) {
        failure_ = std::string(what) + ": " + reply.errorName().toStdString() + " " + reply.errorMessage().toStdString();
        return false;
    }
    bool call(const char* method, const QVariantList& args = {}) {
        auto m = QDBusMessage::createMethodCall(kService, path_, "org.gnome.Mutter.RemoteDesktop.Session", method);
        m.setArguments(args);
        const auto reply = bus_.call(m, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage || refused(method, reply);
    }
    bool tap(std::uint32_t sym) {
        return call("NotifyKeyboardKeysym", {QVariant::fromValue(sym), true}) &&
               call("NotifyKeyboardKeysym", {QVariant::fromValue(sym), false});
    }

    QDBusConnection& bus_;
    QString path_;
    std::string failure_;
};

class HeadlessShell {
public:
    // What the Shell's extension names as focused ("pid 'title'"), or why it cannot say: for the
    // message of a failed wait.
    static std::string frontmostAsTheShellSees(QDBusConnection& bus) {
        const auto reply =
            bus.call(QDBusMessage::createMethodCall(
                         QString::fromUtf8(linux_backend::GnomeShellExtension::kBusName.data()),
                         QString::fromUtf8(linux_backend::GnomeShellExtension::kObjectPath.data()),
                         QString::fromUtf8(linux_backend::GnomeShellExtension::kInterface.data()), "GetFrontmost"),
                     QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) return reply.errorMessage().toStdString();
        const auto args = reply.arguments();
        if (args.isEmpty()) return "none";
        const auto argument = args.at(0).value<QDBusArgument>();
        quint64 id = 0;
        uint pid = 0;
        QString app, title;
        argument.beginStructure();
        argument >> id >> pid >> app >> title;
        argument.endStructure();
        return std::to_string(pid) + " '" + title.toStdString() + "'";
    }

    // Why this machine cannot run the test; empty when it can.
    static std::string missingPrograms() {
        for (const char* program : {"/usr/bin/gnome-shell", "/usr/bin/foot", "/usr/libexec/dconf-service",
                                    "/usr/bin/gnome-extensions", "/usr/bin/gsettings", "/usr/bin/gdbus"})
            if (!programExists(program)) return std::string(program) + " is missing (scripts/bootstrap installs it)";
        if (!programExists("/usr/bin/python3") ||
            std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") != 0)
            return "python3-dbusmock is missing (scripts/bootstrap installs it)";
        return {};
    }

    explicit HeadlessShell(PrivateBuses& buses) : buses_(buses) {
        buses_.env.push_back("XDG_SESSION_TYPE=wayland");
        buses_.env.push_back("XDG_CURRENT_DESKTOP=GNOME");
        buses_.env.push_back("GSETTINGS_BACKEND=dconf");
        buses_.startMock(true, {"--template", "logind"});
        buses_.start({"/usr/libexec/dconf-service"});
        // Settings written before dconf owns its name are lost without an error (the private bus
        // starts no service on demand): the extension would stay disabled.
        PrivateBuses::waitForName(*buses_.session, "ca.desrt.dconf", 20.0);
    }

    // What a client of the Shell's display adds to the buses' environment.
    static std::vector<std::string> clientEnvironment() { return {"WAYLAND_DISPLAY=wayland-0"}; }

    std::filesystem::path dataHome() const { return buses_.dir / "data"; }
    std::filesystem::path log() const { return buses_.dir / ("shell-" + std::to_string(starts_) + ".log"); }

    // This process's own program file, as the extension sees it.
    static std::filesystem::path thisProgram() { return std::filesystem::read_symlink("/proc/self/exe"); }

    // Our extension in its GNOME 43 form, answering the processes of these program files (this
    // test's own among them when it calls), enabled.
    bool installExtension(const std::vector<std::filesystem::path>& programs) {
        std::vector<std::filesystem::path> real;
        for (const auto& program : programs) real.push_back(std::filesystem::weakly_canonical(program));
        const auto written = linux_backend::GnomeShellExtension::write(
            dataHome(), linux_backend::GnomeShellExtension::Form::legacy, real);
        const std::string uuid(linux_backend::GnomeShellExtension::kUuid);
        return !written.error && buses_.run({"gnome-extensions", "enable", uuid}) == 0 &&
               buses_.output({"gsettings", "get", "org.gnome.shell", "enabled-extensions"}).find(uuid) !=
                   std::string::npos;
    }

    // Starts the Shell and waits until it owns its name; an empty string, or why it did not come up.
    std::string start(double seconds = 30.0) {
        ++starts_;
        std::vector<std::string> argv{"gnome-shell", "--headless",        "--wayland",
                                      "--no-x11",    "--virtual-monitor", "1280x800"};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : buses_.env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string logPath = log().string();
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const auto started = std::chrono::steady_clock::now();
        const int rc = posix_spawnp(&pid_, "gnome-shell", &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return "gnome-shell cannot be started: " + std::string(std::strerror(rc));
        // Its name comes early in its start; its properties once it runs.
        const bool up = waitUntil([&] { return hasExited(pid_) || tellsVersion(); }, seconds);
        const bool ended = hasExited(pid_);
        if (!up || ended) {
            const std::string why = up ? "gnome-shell ended at start" : "gnome-shell did not come up in time";
            // Reaped: its number may be another process's by now, which stop() must not signal.
            if (ended) pid_ = -1;
            stop();
            return why + "; its last lines:\n" + lastLines(log(), 15);
        }
        startSeconds = secondsSince(started);
        watchForks();
        return {};
    }

    bool tellsVersion() {
        auto m = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                "org.freedesktop.DBus.Properties", "Get");
        m << QString("org.gnome.Shell") << QString("ShellVersion");
        return buses_.session->call(m, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
    }

    // Holds the Shell still (true) or lets it go on (false): a Shell too busy to answer.
    void hold(bool still) { ::kill(pid_, still ? SIGSTOP : SIGCONT); }

    void stop() {
        {
            std::lock_guard lock(watchMutex_);
            watching_ = false;
        }
        watchChange_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        if (pid_ > 0) {
            // Held still while its children are found, so that none comes after: a child left behind
            // keeps the Shell's bus connection, and so its name, open.
            ::kill(pid_, SIGSTOP);
            for (const pid_t child : descendantsOf(pid_)) ::kill(child, SIGKILL);
            endProcess(pid_, 10.0);
        }
        pid_ = -1;
        // The name goes with the process; wait so that a new Shell starts on a clean bus. Only the
        // bus's answer counts: one it was too busy to give in time says nothing.
        waitUntil(
            [&] {
                auto m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "NameHasOwner");
                m << QString("org.gnome.Shell");
                const auto reply = buses_.session->call(m, QDBus::Block, 5000);
                return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toBool();
            },
            30.0);
    }

    ~HeadlessShell() { stop(); }

    double startSeconds = 0;

private:
    PrivateBuses& buses_;
    // GNOME Shell 43, outside a systemd session, starts the input method daemon itself by forking
    // with a child setup written in JavaScript. Under load the child can deadlock there (on a type
    // lock another thread held at the fork) before it runs its program, and the Shell waits on it
    // for good. A child still running the Shell's own program 5 s after it was first seen is ended
    // as a start that failed (the daemon is not installed here: its start fails anyway). /proc tells
    // no event for this, so it is looked at every half second.
    void watchForks() {
        watching_ = true;
        watcher_ = std::thread([this, shell = pid_] {
            const auto program = [](pid_t pid) {
                std::error_code ec;
                return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
            };
            const auto shellProgram = program(shell);
            std::map<pid_t, std::chrono::steady_clock::time_point> seen;
            std::unique_lock lock(watchMutex_);
            while (!watchChange_.wait_for(lock, std::chrono::milliseconds(500), [&] { return !watching_; })) {
                for (const pid_t child : descendantsOf(shell)) {
                    if (shellProgram.empty() || program(child) != shellProgram) continue;
                    const auto first = seen.try_emplace(child, std::chrono::steady_clock::now()).first->second;
                    if (secondsSince(first) < 5.0) continue;
                    ::kill(child, SIGKILL);
                    seen.erase(child);
                    std::printf("ended the Shell's child %d, stuck before it ran its program\n", child);
                }
            }
        });
    }

    pid_t pid_ = -1;
    std::thread watcher_;
    std::mutex watchMutex_;
    std::condition_variable watchChange_;
    bool watching_ = false;
    int starts_ = 0;
};

} // namespace platform::testing
