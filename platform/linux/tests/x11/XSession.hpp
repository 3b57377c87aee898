#pragma once
// A private X session for one test: Xvfb on a display it picks itself, openbox, a temporary
// folder for XDG data and configuration, and the programs the test starts. Every process is
// ended by its pid: clients first (SIGTERM, then SIGKILL), the window manager, then the server.

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/X11Connection.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/x11/WindowManagerReady.hpp"

extern char** environ;

namespace platform::testing {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program with an argument vector (no shell) and the descriptors `passFds` (each given to it
// as the number beside it); returns its pid. Its error output goes to `errorLog` when given
// (appended), else where CORVE_X11_CHILD_LOG says.
inline pid_t spawnProgramWith(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                              const std::vector<std::pair<int, int>>& passFds, const char* errorLog = nullptr) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [fd, as] : passFds) posix_spawn_file_actions_adddup2(&actions, fd, as);
    // Quiet children: their chatter is not the test's output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* log = errorLog ? errorLog : std::getenv("CORVE_X11_CHILD_LOG");
    posix_spawn_file_actions_addopen(&actions, 2, log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

inline pid_t spawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, int passFd = -1,
                          int asFd = -1, const char* errorLog = nullptr) {
    std::vector<std::pair<int, int>> passFds;
    if (passFd >= 0) passFds.emplace_back(passFd, asFd);
    return spawnProgramWith(argv, env, passFds, errorLog);
}

inline bool hasExited(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

// SIGTERM, a grace period, then SIGKILL; always reaped.
inline void endProcess(pid_t pid, double graceSeconds = 3.0) {
    if (pid <= 0 || hasExited(pid)) return;
    ::kill(pid, SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < graceSeconds) {
        if (hasExited(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

class XSession {
public:
    explicit XSession(bool windowManager = true) {
        char pattern[] = "/tmp/corve-x11-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        std::filesystem::create_directories(dir / "data/applications");
        std::filesystem::create_directories(dir / "config");
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "runtime");
        std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
        startServer();
        // Under ThreadSanitizer our programs started here report where the run reads them.
        for (const char* name : {"PATH", "LANG", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) env_.push_back(std::string(name) + "=" + value);
        env_.push_back("DISPLAY=" + display);
        env_.push_back("HOME=" + (dir / "home").string());
        env_.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        env_.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        env_.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        env_.push_back("QT_QPA_PLATFORM=xcb");
        env_.push_back("ASAN_OPTIONS=detect_leaks=0");
        control = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(control)) throw std::runtime_error("cannot reach the test's Xvfb");
        root = xcb_setup_roots_iterator(xcb_get_setup(control)).data->root;
        if (windowManager) startWindowManager();
    }

    ~XSession() {
        for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) endProcess(*it);
        if (control) xcb_disconnect(control);
        endProcess(windowManager_);
        endProcess(server_);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    linux_backend::X11Environment environment() const {
        linux_backend::X11Environment e;
        e.display = display;
        e.dataHome = (dir / "data").string();
        e.dataDirs = (dir / "nowhere").string(); // only the test's own entries
        e.home = (dir / "home").string();
        return e;
    }

    // Holds the window manager still (true) or lets it go on (false): what a busy machine does to it.
    // Stopped inside a server grab (openbox grabs while it reads a window's icons, for one), it
    // would hold every other client too, the test among them: then it goes on until it lets go,
    // and is stopped again.
    void holdWindowManager(bool hold) {
        if (!hold) {
            ::kill(windowManager_, SIGCONT);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        for (int tries = 1;; ++tries) {
            ::kill(windowManager_, SIGSTOP);
            int status = 0;
            if (::waitpid(windowManager_, &status, WUNTRACED) != windowManager_ || !WIFSTOPPED(status))
                throw std::runtime_error("the window manager ended");
            // The server answers at once unless a client grabs it; a slow answer only costs a retry.
            // Asked twice: a grab the window manager sent just before it stopped can still wait in
            // the server behind the first question, and is carried out before the second.
            std::optional<xcb_get_input_focus_cookie_t> unanswered;
            for (int question = 0; question < 2 && !unanswered; ++question) {
                const auto focus = xcb_get_input_focus(control);
                xcb_flush(control);
                const auto asked = std::chrono::steady_clock::now();
                void* reply = nullptr;
                int answered = 0;
                while (!(answered = xcb_poll_for_reply(control, focus.sequence, &reply, nullptr)) &&
                       secondsSince(asked) < 1.0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::free(reply);
                if (!answered) unanswered = focus;
            }
            if (!unanswered) {
                if (tries > 1) std::printf("window manager held at try %d, out of a server grab\n", tries);
                return;
            }
            ::kill(windowManager_, SIGCONT);
            std::free(xcb_get_input_focus_reply(control, *unanswered, nullptr));
            if (secondsSince(start) > 20.0) throw std::runtime_error("the window manager keeps the server grabbed");
        }
    }

    pid_t start(const std::vector<std::string>& argv) {
        const pid_t pid = spawnProgram(argv, env_);
        clients_.push_back(pid);
        return pid;
    }

    // Runs one of the user's tools on the session to its end; false when it fails, or outlasts
    // `seconds` and is ended. A tool that closes its display (xdotool does, with a round trip) has
    // then had its requests carried out by the server: whatever it asked of the window manager is
    // queued there ahead of what the test asks next.
    bool run(const std::vector<std::string>& argv, double seconds = 20.0) {
        const pid_t pid = spawnProgram(argv, env_);
        const auto start = std::chrono::steady_clock::now();
        while (secondsSince(start) < seconds) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (r < 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        endProcess(pid);
        return false;
    }

    void writeEntry(const std::string& id, const std::string& text) {
        std::ofstream(dir / "data/applications" / (id + ".desktop")) << text;
    }

    // Ends the X server under everyone's feet.
    void killServer() {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        server_ = -1;
    }

    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            control, xcb_intern_atom(control, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return result;
    }

    std::vector<std::uint32_t> property32(xcb_window_t window, const char* name) const {
        auto* reply = xcb_get_property_reply(
            control, xcb_get_property(control, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::vector<std::uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    // The client windows (as the window manager lists them) of a process.
    std::vector<xcb_window_t> windowsOf(pid_t pid) const {
        std::vector<xcb_window_t> result;
        for (auto window : property32(root, "_NET_CLIENT_LIST")) {
            auto pids = property32(window, "_NET_WM_PID");
            if (!pids.empty() && static_cast<pid_t>(pids[0]) == pid) result.push_back(window);
        }
        return result;
    }

    // Waits (turning the Qt loop) until the process has a client window.
    xcb_window_t waitForWindow(pid_t pid, double seconds = 20.0) const {
        xcb_window_t found = XCB_NONE;
        waitUntil(
            [&] {
                auto windows = windowsOf(pid);
                if (!windows.empty()) found = windows.front();
                return found != XCB_NONE;
            },
            seconds);
        return found;
    }

    // Waits, without turning the Qt loop, until the window manager has given the focus to a window
    // of the process, as it does to one that maps: until it has, that focus can still land after
    // what the test does next.
    xcb_window_t waitForFocus(pid_t pid, double seconds = 20.0) const {
        const auto start = std::chrono::steady_clock::now();
        while (secondsSince(start) < seconds) {
            const auto windows = windowsOf(pid);
            const auto active = activeWindow();
            if (std::find(windows.begin(), windows.end(), active) != windows.end()) return active;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return XCB_NONE;
    }

    // Waits (turning the Qt loop) until the window manager has handled every message the server
    // had for it when this call began. It answers a request for a window's frame extents (EWMH) in
    // its turn, by setting them on that window: here one of the test's own, never mapped, made for
    // this one question so that no earlier answer can count. The messages of another connection
    // are ahead of this one only once that connection has had a reply to a later request.
    bool windowManagerCaughtUp(double seconds = 20.0) {
        const xcb_window_t asking = xcb_generate_id(control);
        xcb_create_window(control, XCB_COPY_FROM_PARENT, asking, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = asking;
        message.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(control, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(control);
        const bool answered = waitUntil([&] { return !property32(asking, "_NET_FRAME_EXTENTS").empty(); }, seconds);
        xcb_destroy_window(control, asking);
        xcb_flush(control);
        return answered;
    }

    xcb_window_t activeWindow() const {
        auto values = property32(root, "_NET_ACTIVE_WINDOW");
        return values.empty() ? XCB_NONE : values[0];
    }

    void fakeKey(std::uint8_t keycode = 38) {
        xcb_test_fake_input(control, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(control, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_aux_sync();
    }

    void fakeMotion(std::int16_t x, std::int16_t y) {
        xcb_test_fake_input(control, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
        xcb_aux_sync();
    }

    std::string display;
    std::filesystem::path dir;
    xcb_connection_t* control = nullptr;
    xcb_window_t root = XCB_NONE;

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(control, xcb_get_input_focus(control), nullptr)); }

    void startServer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        constexpr int kDisplayFd = 9;
        std::vector<std::string> env;
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        server_ = spawnProgram({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0", "1280x800x24",
                                "-nolisten", "tcp", "-noreset"},
                               env, fds[1], kDisplayFd);
        ::close(fds[1]);
        std::string number;
        const auto start = std::chrono::steady_clock::now();
        while (secondsSince(start) < 20.0) {
            pollfd p{fds[0], POLLIN, 200};
            if (::poll(&p, 1, 200) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        display = ":" + number;
    }

    void startWindowManager() {
        windowManager_ = spawnProgram({"openbox", "--sm-disable"}, env_);
        switch (waitForWindowManager(control, root,
                                     [&](xcb_window_t w, const char* name) { return property32(w, name); })) {
        case WindowManagerReady::ready: return;
        case WindowManagerReady::keptListed:
            throw std::runtime_error("openbox kept a destroyed window in its client list");
        default: break;
        }
        throw std::runtime_error("openbox did not start");
    }

    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::vector<pid_t> clients_;
    std::vector<std::string> env_;
};

} // namespace platform::testing
