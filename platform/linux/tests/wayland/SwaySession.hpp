/*
 * Gives a test its own compositor, a way to start clients in it, and a direct line to its IPC. The
 * constructor lays out a temporary folder, spawns sway there and polls until both of its sockets
 * appear. After that, environment() describes the session to the code under test, while
 * clientEnvironment() describes it to spawned programs. If sway is missing or does not come up,
 * the constructor returns early with unavailable set, so a test has to check that before using the
 * rest. The object owns the folder and the processes it started, and its destructor clears them
 * away.
 */
#pragma once
// A private headless sway for one test. sway refuses to run as root, so under root (CI) it runs as
// nobody (setpriv) with a runtime folder of its own; the test's clients reach its Wayland socket
// through a link in their own runtime folder and its IPC through SWAYSOCK. Every process is ended
// by its pid: clients first, then sway.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/DesktopBackend.hpp"
#include "platform/linux/IpcSocket.hpp"
#include "platform/linux/tests/x11/XSession.hpp"

namespace platform::testing {

// Tries the PATH folders in order and stops at the first executable found. With
// "/usr/local/bin:/bin" it tries /usr/local/bin first, drops 15 characters (the folder and its
// colon), then tries /bin.
inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        std::filesystem::path candidate = std::filesystem::path(std::string(rest.substr(0, colon))) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        // The last folder has no colon after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed, and the same folder would be tried for ever.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

class SwaySession {
public:
    // Why sway cannot run on this machine, or none when it started.
    std::optional<std::string> unavailable;

    SwaySession() {
        if (!onPath("sway")) {
            unavailable = "sway is not installed (scripts/bootstrap installs it)";
            return;
        }
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char pattern[] = "/tmp/corve-sway-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        namespace fs = std::filesystem;
        // mkdtemp opens the folder to its owner only. Under root, sway runs as another user and
        // must pass through to its configuration and its own folder; the execute bit allows that
        // without letting it list the folder.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        for (const char* sub : {"server", "runtime", "data/applications", "config", "home"})
            fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        // The tests count on this one screen of 1280x800 at the origin. The temporary stream is
        // closed at the end of the statement, so the file is complete before sway reads it.
        std::ofstream(dir / "sway.conf") << "output HEADLESS-1 resolution 1280x800 position 0 0\n"
                                            "xwayland disable\n"
                                            "focus_on_window_activation focus\n";
        fs::permissions(dir / "sway.conf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                               fs::perms::others_read);
        const bool root = ::geteuid() == 0;
        // Uses the same ids that setpriv gets below. The folder is closed to all but its owner
        // next, so without the change of owner sway could not create its sockets in it.
        if (root && ::chown((dir / "server").c_str(), 65534, 65534) != 0) throw std::runtime_error("cannot chown");
        fs::permissions(dir / "server", fs::perms::owner_all);

        // PATH is the one variable taken over from the test's own environment. The headless
        // backend and the pixman renderer let sway run without a monitor or a GPU.
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + (dir / "server").string(), "WLR_BACKENDS=headless",
                                     "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                                     "HOME=" + (dir / "server").string()};
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        std::vector<std::string> argv{"sway", "-c", (dir / "sway.conf").string()};
        // setpriv replaces itself with sway and keeps the pid, so server_ is sway itself, and
        // signals sent to it reach the compositor.
        if (root) argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        const auto start = std::chrono::steady_clock::now();
        server_ = spawnProgram(argv, env);
        while (secondsSince(start) < 20.0 && (waylandName.empty() || ipcSocket.empty())) {
            // A sway that died at once is not waited for; the check after the loop then reports it
            // as unavailable.
            if (hasExited(server_)) break;
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir / "server", ec)) {
                const auto name = entry.path().filename().string();
                // The Wayland socket has a lock file beside it whose name also starts with
                // "wayland-". Taking sockets only keeps that name out of waylandName.
                if (!entry.is_socket(ec)) continue;
                if (name.starts_with("wayland-")) waylandName = name;
                if (name.starts_with("sway-ipc.")) ipcSocket = entry.path().string();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (waylandName.empty() || ipcSocket.empty()) {
            unavailable = "headless sway did not start within 20 s (set CORVE_X11_CHILD_LOG to see its output)";
            return;
        }
        startedIn = secondsSince(start);
        // Clients look up the bare name in WAYLAND_DISPLAY inside their own XDG_RUNTIME_DIR, which
        // is not the folder where sway made the socket.
        fs::create_symlink(dir / "server" / waylandName, dir / "runtime" / waylandName);

        // Under ThreadSanitizer our programs started here report where the run reads them.
        for (const char* name : {"PATH", "LANG", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env_.push_back(std::string(name) + "=" + value);
        env_.push_back("HOME=" + (dir / "home").string());
        env_.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        // This folder is never created, so applications installed on the machine cannot slip into
        // a test.
        env_.push_back("XDG_DATA_DIRS=" + (dir / "nowhere").string());
        env_.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        env_.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        env_.push_back("XDG_SESSION_TYPE=wayland");
        env_.push_back("XDG_CURRENT_DESKTOP=sway");
        env_.push_back("WAYLAND_DISPLAY=" + waylandName);
        env_.push_back("SWAYSOCK=" + ipcSocket);
        env_.push_back("QT_QPA_PLATFORM=wayland");
        env_.push_back("ASAN_OPTIONS=detect_leaks=0");
    }

    // The error code keeps a failed removal from throwing out of the destructor. The folder name
    // is empty when sway was not installed.
    ~SwaySession() {
        for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) endProcess(*it);
        endProcess(server_);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    linux_backend::SessionEnvironment environment() const {
        linux_backend::SessionEnvironment e;
        e.sessionType = "wayland";
        e.waylandDisplay = waylandName;
        e.currentDesktop = "sway";
        e.swaySocket = ipcSocket;
        e.runtimeDir = (dir / "runtime").string();
        return e;
    }

    const std::vector<std::string>& clientEnvironment() const { return env_; }

    // Pauses (SIGSTOP) or resumes sway, as a compositor too busy to answer.
    void hold(bool still) const { ::kill(server_, still ? SIGSTOP : SIGCONT); }

    // The pid is kept so that the destructor can end the program, whether or not the test does.
    pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
        auto env = env_;
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        const pid_t pid = spawnProgram(argv, env);
        clients_.push_back(pid);
        return pid;
    }

    void writeEntry(const std::string& id, const std::string& text) {
        std::ofstream(dir / "data/applications" / (id + ".desktop")) << text;
    }

    // One IPC message and its answer (the test's own view of the compositor).
    std::string ipc(std::uint32_t type, const std::string& payload = {}) const {
        auto socket = linux_backend::IpcSocket::connect(ipcSocket);
        if (!socket) return {};
        // The header is 14 bytes: the 6 of the magic text, then length and type with 4 each in the
        // machine's byte order. command("workspace 2") has 11 bytes of payload, so 25 are sent.
        std::string message = "i3-ipc";
        const auto length = static_cast<std::uint32_t>(payload.size());
        message.append(reinterpret_cast<const char*>(&length), 4);
        message.append(reinterpret_cast<const char*>(&type), 4);
        message += payload;
        if (!socket->writeAll(message)) return {};
        auto head = socket->readExactly(14);
        if (!head) return {};
        std::uint32_t size = 0;
        // The answer has the same header, so its length starts at byte 6, right after the magic
        // text. A failure at any step gives an empty string.
        std::memcpy(&size, head->data() + 6, 4);
        return socket->readExactly(size).value_or(std::string());
    }
    std::string command(const std::string& text) const { return ipc(0, text); }
    std::string tree() const { return ipc(4); }

    std::filesystem::path dir;
    std::string waylandName;
    std::string ipcSocket;
    double startedIn = 0;

private:
    pid_t server_ = -1;
    std::vector<pid_t> clients_;
    std::vector<std::string> env_;
};

// Skips the test, saying why, when sway cannot run here.
#define CORVE_REQUIRE_SWAY(session) \
    if ((session).unavailable) GTEST_SKIP() << "no headless sway: " << *(session).unavailable

} // namespace platform::testing
