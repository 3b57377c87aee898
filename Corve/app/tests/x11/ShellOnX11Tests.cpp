// The app program on a private X session: Xvfb, openbox and a system tray, temporary XDG folders
// and a private session bus. Rows are clicked through XTest. Every process the test caused, the
// watchdog a registration started included, is ended by its pid.

#include "ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace corve::x11test;

namespace {

class Session {
public:
    Session() {
        char pattern[] = "/tmp/corve-shell-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        for (const char* sub : {"data", "config", "home", "runtime"}) fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        log = dir / "log.txt";
    }
    ~Session() {
        for (pid_t pid : processesOf(dir)) end(pid); // strays first: not our children
        for (pid_t pid : processesOf(dir)) ::kill(pid, SIGKILL);
        for (auto it = children.rbegin(); it != children.rend(); ++it) end(*it);
        if (control) xcb_disconnect(control);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    bool startDesktop() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const fs::path number = dir / "display";
        const pid_t server =
            spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                  baseEnv(), log);
        ::close(fds[1]);
        children.push_back(server);
        char buffer[16] = {};
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
        ::close(fds[0]);
        if (n <= 0) return false;
        display = ":" + std::string(buffer, static_cast<std::size_t>(n)).substr(0, std::strcspn(buffer, "\n"));
        control = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(control)) return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(control)).data->root;
        env = baseEnv();
        env.push_back("DISPLAY=" + display);
        // A private session bus for the app and whatever it asks of the desktop.
        const fs::path busFile = dir / "bus";
        children.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                                  "--address=unix:path=" + (dir / "runtime/bus").string()},
                                 env, busFile));
        waitFor([&] { return !readFile(busFile).empty(); }, 10);
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "runtime/bus").string());
        children.push_back(spawn({"openbox"}, env, log));
        children.push_back(spawn(
            {"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height", "24"},
            env, log));
        return waitFor([&] { return !property32(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 10);
    }

    std::vector<std::string> baseEnv() const {
        std::vector<std::string> e;
        for (const char* name : {"PATH", "LANG"})
            if (const char* value = std::getenv(name)) e.push_back(std::string(name) + "=" + value);
        e.push_back("HOME=" + (dir / "home").string());
        e.push_back("XDG_DATA_HOME=" + (dir / "data").string());
        e.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        e.push_back("XDG_RUNTIME_DIR=" + (dir / "runtime").string());
        e.push_back("ASAN_OPTIONS=detect_leaks=0");
        e.push_back("CORVE_TEST_MARKER=" + dir.string());
        return e;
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
    std::string title(xcb_window_t window) const {
        auto* reply = xcb_get_property_reply(
            control, xcb_get_property(control, 0, window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string text;
        if (reply)
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return text;
    }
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
    // One pixel of the window (0xRRGGBB).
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
    void click(xcb_window_t window, int x, int y) {
        const auto [ox, oy] = origin(window);
        xcb_test_fake_input(control, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(ox + x),
                            static_cast<std::int16_t>(oy + y), 0);
        xcb_test_fake_input(control, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(control, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(control);
    }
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

    fs::path dir;
    fs::path log;
    std::string display;
    std::vector<std::string> env;
    std::vector<pid_t> children;
    xcb_connection_t* control = nullptr;
    xcb_window_t root = XCB_NONE;
};

bool desktopTools() { return onPath("Xvfb") && onPath("openbox") && onPath("trayer") && onPath("dbus-daemon"); }

// Where a screen's row sits in the sidebar (window points): rows of 36 + 2 from y = 110.
int rowY(int index) { return 110 + 18 + index * 38; }

} // namespace

TEST(ShellOnX11, SeenWorking) {
    if (!desktopTools())
        GTEST_SKIP() << "Xvfb, openbox, trayer or dbus-daemon is missing (scripts/bootstrap installs them)";
    Session session;
    ASSERT_TRUE(session.startDesktop()) << readFile(session.log);

    const auto launchAt = std::chrono::steady_clock::now();
    const pid_t first = session.startApp();
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = session.shownMainWindow()).has_value(); }, 30))
        << readFile(session.dir / "app.txt");
    std::printf("main window after %.2f s\n", since(launchAt));

    // A first run: the onboarding holds the window at 980 x 680, not resizable (its least and most
    // sizes are that size).
    const auto geometry = [&] {
        auto* reply = xcb_get_geometry_reply(session.control, xcb_get_geometry(session.control, *window), nullptr);
        std::pair<int, int> size{0, 0};
        if (reply) size = {reply->width, reply->height};
        std::free(reply);
        return size;
    };
    EXPECT_TRUE(waitFor(
        [&] {
            return geometry() == std::pair<int, int>{980, 680};
        },
        15))
        << geometry().first << "x" << geometry().second;
    const std::vector<std::uint32_t> hints = session.property32(*window, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_TRUE((hints[0] & 16) && (hints[0] & 32)) << "no least and most size";
    EXPECT_EQ(hints[5], 980u);
    EXPECT_EQ(hints[6], 680u);
    EXPECT_EQ(hints[7], 980u);
    EXPECT_EQ(hints[8], 680u);
    std::printf("onboarding window 980x680 and fixed after %.2f s\n", since(launchAt));

    // The rest as an onboarded user: the first copy quits (nothing holds), a second starts onboarded.
    const fs::path defaults = session.dir / "config/Corve/defaults.json";
    ::kill(first, SIGTERM);
    ASSERT_EQ(exitStatus(first, 30), 0);
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << "{\"corve.onboarded\": true, \"corve.notifications.asked\": true}";
    const pid_t app = session.startApp();
    ASSERT_TRUE(waitFor([&] { return (window = session.shownMainWindow()).has_value(); }, 30))
        << readFile(session.dir / "app.txt");
    EXPECT_TRUE(waitFor([&] { return geometry().first > 980; }, 15)) << "still at the onboarding's size";

    // The sidebar: the selected row's highlight follows a click on Blocks.
    ASSERT_TRUE(
        waitFor([&] { return session.pixel(*window, 100, rowY(0)) != session.pixel(*window, 100, rowY(2)); }, 15))
        << "no selected row on Today";
    const std::uint32_t selected = session.pixel(*window, 100, rowY(0));
    // A freshly started window may take its first click as the one that activates it.
    EXPECT_TRUE(waitFor(
        [&] {
            session.click(*window, 100, rowY(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return session.pixel(*window, 100, rowY(2)) == selected;
        },
        15))
        << "the Blocks row did not become the selected one";

    // The link handler and, once onboarded, the watchdog's registration land in the test's folders.
    EXPECT_NE(readFile(session.dir / "data/applications/com.tembrook.corve.mac.desktop").find("x-scheme-handler/corve"),
              std::string::npos);
    EXPECT_NE(
        readFile(session.dir / "config/mimeapps.list").find("x-scheme-handler/corve=com.tembrook.corve.mac.desktop"),
        std::string::npos);
    const fs::path unit = session.dir / "config/systemd/user/com.tembrook.corve.mac.guard.service";
    const fs::path autostart = session.dir / "config/autostart/com.tembrook.corve.mac.guard.desktop";
    const bool registered = waitFor([&] { return fs::exists(unit) || fs::exists(autostart); }, 20);
    if (!registered) std::printf("the watchdog was not registered here (no launch agent backend answered)\n");

    // A second start hands over, raises the window and exits 0.
    const pid_t second = session.startApp({"corve://open"});
    EXPECT_EQ(exitStatus(second, 30), 0);
    EXPECT_EQ(::waitpid(app, nullptr, WNOHANG), 0) << "the first copy ended";

    // Closing the window leaves the app running in the tray; a start brings the window back.
    session.closeWindow(*window);
    EXPECT_TRUE(waitFor([&] { return !session.shownMainWindow(); }, 15));
    EXPECT_EQ(::waitpid(app, nullptr, WNOHANG), 0);
    const pid_t third = session.startApp();
    EXPECT_EQ(exitStatus(third, 30), 0);
    EXPECT_TRUE(waitFor([&] { return session.shownMainWindow().has_value(); }, 15));

    // No block holds: SIGTERM takes the quit path and the app ends saved.
    ::kill(app, SIGTERM);
    EXPECT_EQ(exitStatus(app, 30), 0);
    EXPECT_TRUE(fs::exists(session.dir / "data/Corve/usage.json"));
    EXPECT_TRUE(readFile(session.dir / "data/Corve/crashes.log").empty());
}

TEST(ShellOnX11, ARelaunchByTheWatchdogLeavesNoMainWindow) {
    if (!desktopTools())
        GTEST_SKIP() << "Xvfb, openbox, trayer or dbus-daemon is missing (scripts/bootstrap installs them)";
    Session session;
    ASSERT_TRUE(session.startDesktop()) << readFile(session.log);
    fs::create_directories(session.dir / "config/Corve");
    std::ofstream(session.dir / "config/Corve/defaults.json")
        << "{\"corve.onboarded\": true, \"corve.loginItem.off\": true}";
    const pid_t app = session.startApp({"--relaunched-by-guard"});
    // Running (its socket is there), with the window closed after at most a moment.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(session.dir / "runtime"))
                if (entry.is_socket()) return true;
            return false;
        },
        30));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_FALSE(session.shownMainWindow());
    EXPECT_EQ(::waitpid(app, nullptr, WNOHANG), 0) << readFile(session.dir / "app.txt");
}

TEST(ShellOnX11, HeadlessExitsWithOneLineAndRecordsNoCrash) {
    Session session;
    std::vector<std::string> env = session.baseEnv(); // no DISPLAY, no WAYLAND_DISPLAY
    const pid_t app = spawn({CORVE_APP_PROGRAM}, env, session.dir / "app.txt");
    session.children.push_back(app);
    EXPECT_EQ(exitStatus(app, 30), 1);
    EXPECT_EQ(readFile(session.dir / "app.txt"), "Corve: no display: Stillwend needs a graphical desktop session\n");
    EXPECT_FALSE(fs::exists(session.dir / "data/Corve/crashes.log"));
    EXPECT_FALSE(fs::exists(session.dir / "data/Corve"));
}
