/*
 * Builds a throwaway D-Bus world: a temporary folder, two daemons listening inside it, one Qt
 * connection to each, and an environment that points child programs at them. Helper processes go
 * into one of two pid lists, and the destructor ends ordinary children first, drops the
 * connections, ends the daemons and then removes the folder. Programs are launched with
 * posix_spawnp and explicit descriptor actions. A daemon or X server reports its address or
 * display through a pipe, read with a deadline so that a silent process cannot hang the test.
 */
#pragma once
// Private message buses for one test: a session bus and a "system" bus, each its own
// dbus-daemon started from a configuration whose one service folder starts empty (so nothing is
// activated unasked), plus the stand-in services a test starts on them. Every process is ended by
// its pid.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/tests/QtWait.hpp"

extern char** environ;

namespace platform::testing {

// The steady clock keeps deadlines correct when the wall clock is adjusted during a test.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Also reaps the child when it has ended, dropping its status. waitpid gives 0 while the child
// still runs, which reads as false; ECHILD means it was reaped earlier, so it counts as gone.
inline bool hasExited(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

// SIGCONT (a stopped process cannot end), SIGTERM, a grace period, then SIGKILL; always reaped.
inline void endProcess(pid_t pid, double graceSeconds = 3.0) {
    // kill with 0 or a negative pid would signal whole groups of processes, so such values stop
    // here. A child that has already ended is reaped by this check and gets no signal.
    if (pid <= 0 || hasExited(pid)) return;
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    // Checks every 20 ms, so the default 3 seconds allow about 150 checks before the kill.
    // Returning from inside the loop needs no further wait, because hasExited has already reaped
    // the child.
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < graceSeconds) {
        if (hasExited(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Runs a program with an argument vector and an environment (no shell). stdinFd, when given,
// becomes its standard input; its output goes to /dev/null (or $CORVE_DBUS_CHILD_LOG).
inline pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdinFd = -1,
                       int passFd = -1, int asFd = -1) {
    // The pointers refer to the strings in argv and env, which outlive the spawn call below. Both
    // arrays must end with a null pointer, and the const_cast only satisfies the C signature.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The child carries these actions out in the order they were added, before the program starts.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made by dup2 does not inherit close-on-exec, so a pipe opened with O_CLOEXEC
    // reaches the program only through the descriptor chosen here.
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Places a descriptor at a number fixed in advance, so that the number can be written into the
    // program's arguments.
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, asFd);
    const char* log = std::getenv("CORVE_DBUS_CHILD_LOG");
    // Appending lets several children share one log without overwriting each other; the mode
    // applies only when the file is created.
    posix_spawn_file_actions_addopen(&actions, 1, log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    // The program is looked up in this process's PATH, not in the one inside env. The call returns
    // its error number instead of setting errno, hence strerror(rc) below.
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

class PrivateBuses {
public:
    PrivateBuses() {
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/corve-dbus-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        for (const char* sub : {"home", "data", "config", "runtime", "cache"})
            std::filesystem::create_directories(dir / sub);
        // The XDG rules want the runtime folder open to its owner alone.
        std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
        // The daemons choose their own socket names, so both must be up and have reported an
        // address before anything can connect.
        sessionAddress = startBus("session");
        systemAddress = startBus("system");
        // Qt keeps connections in a process-wide table and hands back the existing one for a
        // repeated name. The counter keeps fixtures apart: in process 4321 the second one gets
        // corve-session-4321-1.
        static std::atomic<int> counter{0};
        const auto id = std::to_string(::getpid()) + "-" + std::to_string(counter++);
        sessionName_ = QString::fromStdString("corve-session-" + id);
        systemName_ = QString::fromStdString("corve-system-" + id);
        session = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(sessionAddress), sessionName_));
        system = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(systemAddress), systemName_));
        if (!session->isConnected() || !system->isConnected())
            throw std::runtime_error("cannot reach the private buses");
        // Under ThreadSanitizer our programs started here report where the run reads them.
        for (const char* name : {"PATH", "LANG", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        // The environment is built from nothing rather than copied, so children do not see the
        // developer's own desktop, display or buses.
        env.push_back("HOME=" + (dir / "home").string());
        env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        env.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
        env.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionAddress);
        env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + systemAddress);
    }

    // The order matters: children still use the buses while they shut down, and our connections
    // are dropped before the daemons go, so Qt does not see its peer vanish.
    ~PrivateBuses() {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) endProcess(*it);
        // The handles are released before the names are removed from Qt's table, since a
        // connection closes only when its last reference is gone.
        session.reset();
        system.reset();
        QDBusConnection::disconnectFromBus(sessionName_);
        QDBusConnection::disconnectFromBus(systemName_);
        for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) endProcess(*it);
        // The error_code overload is used because an exception must not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A copy would end the same processes and delete the same folder a second time.
    PrivateBuses(const PrivateBuses&) = delete;
    PrivateBuses& operator=(const PrivateBuses&) = delete;

    // Starts a program with the buses' environment; it is ended with the buses.
    pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}, int stdinFd = -1) {
        // Works on a copy, so the extra variables reach this program and not those started later.
        auto all = env;
        all.insert(all.end(), extraEnv.begin(), extraEnv.end());
        const pid_t pid = spawnWith(argv, all, stdinFd);
        children_.push_back(pid);
        return pid;
    }

    // Runs a program to its end with the buses' environment; its exit status, or -1.
    int run(const std::vector<std::string>& argv) {
        // Not added to children_, because it is reaped right here. The wait has no time limit, and
        // a program ended by a signal gives -1 as it has no exit status.
        const pid_t pid = spawnWith(argv, env);
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    // Runs a program to its end, with text on its standard input; its standard output.
    std::string output(const std::vector<std::string>& argv, const std::string& input = {}) {
        // With O_CLOEXEC the child keeps only the two ends duplicated below. If it also inherited
        // in[1], it would hold its own input open and never reach the end of it.
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (rc == 0 && !input.empty()) [[maybe_unused]]
            auto n = ::write(in[1], input.data(), input.size());
        ::close(in[1]);
        // The parent's copies of the child's ends are closed by now, so read returns 0 once the
        // child's side is closed; an open out[1] here would keep this loop waiting for ever.
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        // Reaps the child and ignores its exit status. When the program could not be started, the
        // result is an empty string and not an exception.
        if (rc == 0) ::waitpid(pid, nullptr, 0);
        return text;
    }

    // Starts a program whose standard input holds the given text (then ends).
    pid_t startWithInput(const std::vector<std::string>& argv, const std::string& input) {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        // The text is written before the program exists, so it has to fit in the pipe's buffer.
        // Closing the write end afterwards is what gives the program its end of input.
        [[maybe_unused]] auto n = ::write(in[1], input.data(), input.size());
        ::close(in[1]);
        const pid_t pid = start(argv, {}, in[0]);
        ::close(in[0]);
        return pid;
    }

    // Whether a name has an owner on a bus.
    static bool hasOwner(QDBusConnection& bus, const QString& name) {
        // The bus daemon itself answers this, so asking does not start the service.
        auto m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "NameHasOwner");
        m << name;
        auto reply = bus.call(m, QDBus::Block, 2000);
        // An error or a timeout counts as no owner: value(0) of an empty list is an invalid
        // QVariant, which converts to false.
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

    // Waits (turning the Qt loop) until the name is owned.
    static bool waitForName(QDBusConnection& bus, const QString& name, double seconds = 20.0) {
        return waitUntil([&] { return hasOwner(bus, name); }, seconds);
    }

    // A python3-dbusmock object on a bus (session or system), or one of its templates.
    pid_t startMock(bool systemBus, const std::vector<std::string>& mockArgs) {
        // mockArgs is either a bus name, object path and interface, or --template and a template
        // name.
        std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock", systemBus ? "--system" : "--session"};
        argv.insert(argv.end(), mockArgs.begin(), mockArgs.end());
        return start(argv);
    }

    // An X server of its own (for a notification server that draws); returns its display.
    std::string startXvfb() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        constexpr int kDisplayFd = 9;
        // With -displayfd the server picks a free display and writes its number and a newline to
        // that descriptor, so parallel tests do not compete for one number.
        const pid_t pid = spawnWith({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", "-noreset"},
                                    env, -1, fds[1], kDisplayFd);
        // Kept with the daemons so that it outlives the children that may be drawing on it.
        daemons_.push_back(pid);
        ::close(fds[1]);
        // The write end was closed here first, so a server that dies early gives end of file at
        // once instead of using up the deadline.
        std::string number = readLine(fds[0]);
        ::close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        display = ":" + number;
        // Only programs started after this call see the display. A reported 99 becomes
        // DISPLAY=:99.
        env.push_back("DISPLAY=" + display);
        return display;
    }

    std::filesystem::path dir;
    // Empty until startXvfb has succeeded.
    std::string display;
    std::string sessionAddress;
    std::string systemAddress;
    std::unique_ptr<QDBusConnection> session;
    std::unique_ptr<QDBusConnection> system;
    // The base environment for start, run, output and startXvfb; the bus daemons do not get it.
    std::vector<std::string> env;

    // The folder of the bus's activatable services (`session` or `system`), read again by
    // reloadServices.
    std::filesystem::path serviceFolder(const std::string& type) const { return dir / ("services-" + type); }

    // Makes the bus read its service folder again.
    static void reloadServices(QDBusConnection& bus) {
        // Waits for the reply, so changes in the service folder have been requested and answered
        // before a test goes on.
        bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "ReloadConfig"),
                 QDBus::Block, 5000);
    }

private:
    std::string startBus(const std::string& type) {
        const auto config = dir / (type + "-bus.conf");
        std::filesystem::create_directories(serviceFolder(type));
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>"
                              << type
                              << "</type>\n"
                                 "  <listen>unix:dir="
                              << dir.string()
                              << "</listen>\n"
                                 "  <servicedir>"
                              << serviceFolder(type).string()
                              << "</servicedir>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        constexpr int kAddressFd = 9;
        // The daemon gets PATH alone, so nothing of the user's real session reaches it.
        std::vector<std::string> env0;
        if (const char* path = std::getenv("PATH")) env0.push_back(std::string("PATH=") + path);
        // --nofork keeps the spawned pid the daemon's own, which endProcess relies on. The address
        // has to be reported back because unix:dir only names the folder and the daemon makes up
        // the socket's name.
        const pid_t pid = spawnWith({"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                     "--print-address=" + std::to_string(kAddressFd)},
                                    env0, -1, fds[1], kAddressFd);
        daemons_.push_back(pid);
        ::close(fds[1]);
        std::string address = readLine(fds[0]);
        ::close(fds[0]);
        if (address.empty()) throw std::runtime_error("dbus-daemon did not start");
        return address;
    }

    // Reads one line without its newline, or whatever arrived before end of file or the 20 second
    // deadline. Callers take an empty result as a failed start.
    static std::string readLine(int fd) {
        std::string line;
        const auto start = std::chrono::steady_clock::now();
        while (secondsSince(start) < 20.0) {
            // The short poll returns at least every 200 ms so that the deadline is checked again;
            // a timeout and an interrupted poll both just retry. Reading single bytes leaves
            // anything after the newline in the pipe.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1) break;
            if (c == '\n') break;
            line += c;
        }
        return line;
    }

    QString sessionName_;
    QString systemName_;
    // The bus daemons and the X server, ended after everything in children_.
    std::vector<pid_t> daemons_;
    std::vector<pid_t> children_;
};

} // namespace platform::testing
