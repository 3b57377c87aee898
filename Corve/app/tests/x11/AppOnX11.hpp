#pragma once
// The app on a private X session for the desktop tests: a temporary folder with its own home, XDG
// folders and runtime folder; Xvfb, a private session bus, openbox and, where asked, trayer; the
// app started with that environment; windows, properties and pixels read, clicks and keys sent
// through XTest. Every process the session caused, the watchdog the app started included, is
// ended by its pid.

#include "ChildProcesses.hpp"
#include "platform/linux/tests/x11/WindowManagerReady.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace corve::x11test {

// A window's place on the screen and its size.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class AppSession {
public:
    // A folder /tmp/corve-<name>-XXXXXX with data, config, home and runtime, and `extraFolders`.
    explicit AppSession(const std::string& name, std::initializer_list<const char*> extraFolders = {}) {
        std::string pattern = "/tmp/corve-" + name + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        dir = pattern;
        for (const char* sub : {"data", "config", "home", "runtime"}) fs::create_directories(dir / sub);
        for (const char* sub : extraFolders) fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        log = dir / "log.txt";
    }
    ~AppSession() {
        for (pid_t pid : processesOf(dir)) end(pid); // strays first: not our children
        // Again until none is left: a watchdog killed just after it opened the app again leaves that
        // copy, which would start a watchdog of its own and outlive the session.
        for (int round = 0; round < 100; ++round) {
            const auto left = processesOf(dir);
            if (left.empty()) break;
            for (pid_t pid : left) ::kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) end(*it);
        if (control) xcb_disconnect(control);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // The environment of every process: the session's folders, no display yet.
    std::vector<std::string> baseEnv() const {
        std::vector<std::string> e;
        // Under ThreadSanitizer our programs started here report where the run reads them.
        for (const char* name : {"PATH", "LANG", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) e.push_back(std::string(name) + "=" + value);
        e.push_back("HOME=" + (dir / "home").string());
        e.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        e.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        e.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        e.push_back("ASAN_OPTIONS=detect_leaks=0");
        e.push_back("CORVE_TEST_MARKER=" + dir.string());
        return e;
    }

    // Xvfb on a display it picks, the test's connection to it, and `env` with DISPLAY. Without
    // -noreset the server starts over whenever its last client leaves, and drops a connection that
    // is still being set up at that moment.
    bool startServer() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const pid_t server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24",
                                    "-nolisten", "tcp", "-noreset"},
                                   baseEnv(), log);
        children.push_back(server);
        ::close(fds[1]);
        // The number and its newline come in two writes; the server dies when the second finds
        // the pipe closed, so the pipe stays open until the newline.
        std::string number;
        const auto start = std::chrono::steady_clock::now();
        while (number.find('\n') == std::string::npos && since(start) < 20) {
            pollfd ready{fds[0], POLLIN, 0};
            if (::poll(&ready, 1, 200) <= 0) continue;
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) return fail("Xvfb named no display in 20 s");
        display = ":" + number.substr(0, number.find('\n'));
        control = xcb_connect(display.c_str(), nullptr);
        if (const int error = xcb_connection_has_error(control))
            return fail("no connection to Xvfb on " + display + " (xcb error " + std::to_string(error) + ")", server);
        root = xcb_setup_roots_iterator(xcb_get_setup(control)).data->root;
        env = baseEnv();
        env.push_back("DISPLAY=" + display);
        return true;
    }
    // A private session bus for the app and whatever it asks of the desktop; true once it printed
    // its address.
    bool startBus() {
        const fs::path busFile = dir / "bus";
        children.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                                  "--address=unix:path=" + (dir / "runtime/bus").string()},
                                 env, busFile));
        const bool up = waitFor([&] { return !readFile(busFile).empty(); }, 10);
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "runtime/bus").string());
        return up || fail("the session bus gave no address in 10 s");
    }
    void startWindowManager() { children.push_back(windowManager = spawn({"openbox"}, env, log)); }
    void startTray() {
        children.push_back(spawn(
            {"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height", "24"},
            env, log));
    }
    // Up once openbox manages windows. It names itself on the root window before its start-up
    // ends, and a map request that reaches it then can lie unhandled until some later event comes
    // (a window started at once stayed unmanaged for good, 1 start in 20 on a loaded machine).
    // So a probe window is mapped again each second until openbox lists it, then destroyed and
    // waited out of the list, where the test's own process would otherwise own a nameless app.
    bool windowManagerUp() {
        using platform::testing::WindowManagerReady;
        switch (platform::testing::waitForWindowManager(
            control, root, [&](xcb_window_t w, const char* name) { return property32(w, name); })) {
        case WindowManagerReady::ready: return true;
        case WindowManagerReady::notNamed:
            return fail("openbox did not name itself on the root window in 20 s", windowManager);
        case WindowManagerReady::notListed:
            return fail("openbox did not list a window mapped for it in 20 s", windowManager);
        case WindowManagerReady::keptListed: return fail("openbox kept a destroyed window listed", windowManager);
        }
        return false;
    }
    // The usual desktop: server, bus, openbox (and trayer), up once the window manager is.
    bool startDesktop(bool withTray = false) {
        if (!startServer()) return false;
        startBus();
        startWindowManager();
        if (withTray) startTray();
        return windowManagerUp();
    }

    pid_t startApp(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv{CORVE_APP_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t pid = spawn(argv, env, dir / "app.txt");
        children.push_back(pid);
        return pid;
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
    std::string text(xcb_window_t window, const char* name) const {
        auto* reply = xcb_get_property_reply(
            control, xcb_get_property(control, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }
    std::string title(xcb_window_t window) const { return text(window, "_NET_WM_NAME"); }

    // The managed window titled "Stillwend", mapped or not.
    std::optional<xcb_window_t> mainWindow() const {
        for (auto window : property32(root, "_NET_CLIENT_LIST"))
            if (title(window) == "Stillwend") return window;
        return std::nullopt;
    }
    bool isViewable(xcb_window_t window) const {
        auto* reply = xcb_get_window_attributes_reply(control, xcb_get_window_attributes(control, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    std::optional<xcb_window_t> shownMainWindow() const {
        auto window = mainWindow();
        if (window && isViewable(*window)) return window;
        return std::nullopt;
    }

    // The window's position on the screen.
    std::pair<int, int> origin(xcb_window_t window) const {
        auto* reply =
            xcb_translate_coordinates_reply(control, xcb_translate_coordinates(control, window, root, 0, 0), nullptr);
        std::pair<int, int> at{0, 0};
        if (reply) at = {reply->dst_x, reply->dst_y};
        std::free(reply);
        return at;
    }
    Box box(xcb_window_t window) const {
        Box b;
        auto* geometry = xcb_get_geometry_reply(control, xcb_get_geometry(control, window), nullptr);
        if (geometry) b.width = geometry->width, b.height = geometry->height;
        std::free(geometry);
        std::tie(b.x, b.y) = origin(window);
        return b;
    }

    // One pixel of the window (0xRRGGBB); of the screen as shown for the root window.
    std::uint32_t pixel(xcb_window_t window, int x, int y) const {
        auto* reply =
            xcb_get_image_reply(control,
                                xcb_get_image(control, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y), 1, 1, ~0u),
                                nullptr);
        std::uint32_t value = 0;
        if (reply && xcb_get_image_data_length(reply) >= 4) std::memcpy(&value, xcb_get_image_data(reply), 4);
        std::free(reply);
        return value & 0xFFFFFF;
    }
    // The window's pixels in a rectangle (0xRRGGBB, rows top to bottom); empty when unreadable.
    std::vector<std::uint32_t> pixels(xcb_window_t window, int x, int y, int width, int height) const {
        auto* reply =
            xcb_get_image_reply(control,
                                xcb_get_image(control, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                                              static_cast<std::uint16_t>(height), ~0u),
                                nullptr);
        std::vector<std::uint32_t> out;
        if (reply && xcb_get_image_data_length(reply) >= width * height * 4) {
            out.resize(static_cast<std::size_t>(width * height));
            std::memcpy(out.data(), xcb_get_image_data(reply), out.size() * 4);
            for (auto& p : out) p &= 0xFFFFFF;
        }
        std::free(reply);
        return out;
    }
    // Every pixel of the window.
    std::vector<std::uint32_t> pixels(xcb_window_t window) const {
        const Box b = box(window);
        return pixels(window, 0, 0, b.width, b.height);
    }

    // True once the app owning `window` has answered two _NET_WM_PING round trips: its event loop
    // turns, it is not hung. It does not show that a click sent before has had its effect: Qt
    // answers a ping as it reads it, and hands input to its windows on a later turn of its loop, so
    // pings can be answered while a click still waits.
    bool answersPings(xcb_window_t window, double seconds) const {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        // The answer goes to the root window, for clients that listen to its own structure changes
        // (or redirect its children's): this connection listens there alone.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
        const auto start = std::chrono::steady_clock::now();
        bool answered = true;
        for (std::uint32_t token = 1; token <= 2 && answered; ++token) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = token;
            event.data.data32[2] = window;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            xcb_flush(c);
            answered = false;
            while (!answered && since(start) < seconds) {
                pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
                ::poll(&ready, 1, 100);
                while (auto* e = xcb_poll_for_event(c)) {
                    if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                        answered = answered || (m->type == protocols && m->data.data32[0] == ping &&
                                                m->data.data32[1] == token && m->data.data32[2] == window);
                    }
                    std::free(e);
                }
                if (xcb_connection_has_error(c)) break;
            }
        }
        xcb_disconnect(c);
        return answered;
    }

    // The pointer moved onto a point of the window, no button pressed.
    void hover(xcb_window_t window, int x, int y) {
        const auto [ox, oy] = origin(window);
        xcb_test_fake_input(control, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(ox + x),
                            static_cast<std::int16_t>(oy + y), 0);
        sync();
    }
    void click(xcb_window_t window, int x, int y) {
        const auto [ox, oy] = origin(window);
        xcb_test_fake_input(control, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(ox + x),
                            static_cast<std::int16_t>(oy + y), 0);
        xcb_test_fake_input(control, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(control, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // The key code that types `keysym` without modifiers; 0 when the keyboard has none.
    std::uint8_t keycode(std::uint32_t keysym) const {
        const xcb_setup_t* setup = xcb_get_setup(control);
        const std::uint8_t first = setup->min_keycode;
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(control, xcb_get_keyboard_mapping(control, first, count), nullptr);
        std::uint8_t found = 0;
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            const int per = reply->keysyms_per_keycode;
            const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
            for (int i = 0; per > 0 && i < total; i += per)
                if (syms[i] == keysym) {
                    found = static_cast<std::uint8_t>(first + i / per);
                    break;
                }
        }
        std::free(reply);
        return found;
    }
    void key(std::uint32_t keysym, bool down) {
        xcb_test_fake_input(control, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        sync();
    }
    void tap(std::uint32_t keysym) {
        key(keysym, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        key(keysym, false);
    }
    void type(const std::string& characters) {
        for (const char c : characters) tap(static_cast<unsigned char>(c));
    }
    // The managed window of a process.
    std::optional<xcb_window_t> windowOf(pid_t pid) const {
        for (auto window : property32(root, "_NET_CLIENT_LIST")) {
            const auto pids = property32(window, "_NET_WM_PID");
            if (!pids.empty() && static_cast<pid_t>(pids[0]) == pid) return window;
        }
        return std::nullopt;
    }
    // A viewable window titled as the block screen, managed or not.
    std::optional<xcb_window_t> blockScreen() const {
        std::vector<xcb_window_t> windows = property32(root, "_NET_CLIENT_LIST");
        auto* tree = xcb_query_tree_reply(control, xcb_query_tree(control, root), nullptr);
        if (tree) {
            const xcb_window_t* tops = xcb_query_tree_children(tree);
            windows.insert(windows.end(), tops, tops + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        for (auto window : windows)
            if (title(window).starts_with("Stillwend: ") && isViewable(window)) return window;
        return std::nullopt;
    }
    std::optional<xcb_window_t> activeWindow() const {
        const auto active = property32(root, "_NET_ACTIVE_WINDOW");
        if (active.empty() || active[0] == XCB_NONE) return std::nullopt;
        return active[0];
    }
    void activate(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // as a pager would: the user asked
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(control, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(control);
    }
    // Asks the window manager to close the window, as its close button does.
    void closeWindow(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_CLOSE_WINDOW");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2;
        xcb_send_event(control, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(control);
    }

    // False, with the step that failed and what `pid` (when given) was doing, in `failure`.
    bool fail(const std::string& what, pid_t pid = -1) {
        failure = what;
        if (pid > 0) failure += "\n" + describeProcess(pid);
        return false;
    }

    fs::path dir;
    fs::path log;
    std::string failure;
    pid_t windowManager = -1;
    std::string display;
    std::vector<std::string> env;
    std::vector<pid_t> children;
    xcb_connection_t* control = nullptr;
    xcb_window_t root = XCB_NONE;

private:
    // A round trip: the server has acted on everything sent before it returns.
    void sync() { std::free(xcb_get_input_focus_reply(control, xcb_get_input_focus(control), nullptr)); }
};

} // namespace corve::x11test
