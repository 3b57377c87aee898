// The status item of the real program on a private X session (Xvfb, openbox and trayer as the
// system tray), with temporary XDG folders and a private session bus: the arch embeds in the tray,
// a click opens the popover beside it, "Open Stillwend" brings the main window forward, and a break
// changes the icon. Every process the test caused, the watchdog included, is ended by its pid.

#include "ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace corve::x11test;

namespace {

// Seconds between the Unix epoch and 2001-01-01, the stored dates' reference.
constexpr double kReferenceOffset = 978307200;
constexpr const char* kRuleId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class Desktop {
public:
    Desktop() {
        char pattern[] = "/tmp/corve-menubar-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir = pattern;
        for (const char* sub : {"data", "config/Corve", "home", "runtime", "data/Corve"})
            fs::create_directories(dir / sub);
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        log = dir / "log.txt";
    }
    ~Desktop() {
        for (pid_t pid : processesOf(dir)) end(pid); // strays first: not our children
        for (pid_t pid : processesOf(dir)) ::kill(pid, SIGKILL);
        for (auto it = children.rbegin(); it != children.rend(); ++it) end(*it);
        if (control) xcb_disconnect(control);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    bool start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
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
        // The window manager, and the tray's claim on the status area.
        return waitFor([&] { return !property32(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 10) &&
               waitFor([&] { return trayOwner() != XCB_NONE; }, 10);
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

    pid_t startApp(const std::vector<std::string>& arguments) {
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
    xcb_window_t trayOwner() const {
        auto* reply = xcb_get_selection_owner_reply(
            control, xcb_get_selection_owner(control, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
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
    std::vector<xcb_window_t> childrenOf(xcb_window_t window) const {
        auto* reply = xcb_query_tree_reply(control, xcb_query_tree(control, window), nullptr);
        std::vector<xcb_window_t> out;
        if (reply) {
            const xcb_window_t* kids = xcb_query_tree_children(reply);
            out.assign(kids, kids + xcb_query_tree_children_length(reply));
        }
        std::free(reply);
        return out;
    }
    bool isViewable(xcb_window_t window) const {
        auto* reply = xcb_get_window_attributes_reply(control, xcb_get_window_attributes(control, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }
    // The window's place on the screen and its size.
    Box box(xcb_window_t window) const {
        Box b;
        auto* geometry = xcb_get_geometry_reply(control, xcb_get_geometry(control, window), nullptr);
        if (geometry) b.width = geometry->width, b.height = geometry->height;
        std::free(geometry);
        auto* at =
            xcb_translate_coordinates_reply(control, xcb_translate_coordinates(control, window, root, 0, 0), nullptr);
        if (at) b.x = at->dst_x, b.y = at->dst_y;
        std::free(at);
        return b;
    }
    // Every pixel of the window (0xRRGGBB), row by row.
    std::vector<std::uint32_t> pixels(xcb_window_t window) const {
        const Box b = box(window);
        std::vector<std::uint32_t> out;
        auto* reply = xcb_get_image_reply(
            control,
            xcb_get_image(control, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(b.width),
                          static_cast<std::uint16_t>(b.height), ~0u),
            nullptr);
        if (reply) {
            const auto length = static_cast<std::size_t>(xcb_get_image_data_length(reply)) / 4;
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
            for (std::size_t i = 0; i < length; ++i) out.push_back(data[i] & 0xFFFFFF);
        }
        std::free(reply);
        return out;
    }

    // The app's icon window embedded in the tray: a viewable window of the app's process inside the
    // tray's panel (which the window manager frames).
    std::optional<xcb_window_t> trayIcon(pid_t app) const {
        std::vector<std::pair<xcb_window_t, bool>> pending{{root, false}};
        while (!pending.empty()) {
            const auto [window, inTray] = pending.back();
            pending.pop_back();
            const bool tray = inTray || text(window, "WM_CLASS").find("trayer") != std::string::npos;
            const auto pid = property32(window, "_NET_WM_PID");
            if (tray && !pid.empty() && static_cast<pid_t>(pid[0]) == app && isViewable(window)) return window;
            for (auto child : childrenOf(window)) pending.emplace_back(child, tray);
        }
        return std::nullopt;
    }
    // A shown top-level window of the app that no window manager frames: the popover.
    std::optional<xcb_window_t> popover(pid_t app) const {
        for (auto window : childrenOf(root)) {
            const auto pid = property32(window, "_NET_WM_PID");
            if (pid.empty() || static_cast<pid_t>(pid[0]) != app || !isViewable(window)) continue;
            auto* reply = xcb_get_window_attributes_reply(control, xcb_get_window_attributes(control, window), nullptr);
            const bool unmanaged = reply && reply->override_redirect;
            std::free(reply);
            if (unmanaged) return window;
        }
        return std::nullopt;
    }
    // Paints the screen's background in one colour (0xRRGGBB), where no window covers it.
    void paintBackground(std::uint32_t rgb) {
        xcb_change_window_attributes(control, root, XCB_CW_BACK_PIXEL, &rgb);
        xcb_clear_area(control, 0, root, 0, 0, 0, 0);
        xcb_flush(control);
    }
    // One pixel of the screen as shown (0xRRGGBB).
    std::uint32_t screenPixel(int x, int y) const {
        auto* reply =
            xcb_get_image_reply(control,
                                xcb_get_image(control, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x),
                                              static_cast<std::int16_t>(y), 1, 1, ~0u),
                                nullptr);
        std::uint32_t value = 0;
        if (reply && xcb_get_image_data_length(reply) >= 4) std::memcpy(&value, xcb_get_image_data(reply), 4);
        std::free(reply);
        return value & 0xFFFFFF;
    }

    std::optional<xcb_window_t> mainWindow() const {
        for (auto window : property32(root, "_NET_CLIENT_LIST"))
            if (text(window, "_NET_WM_NAME") == "Stillwend") return window;
        return std::nullopt;
    }
    std::optional<xcb_window_t> activeWindow() const {
        const auto active = property32(root, "_NET_ACTIVE_WINDOW");
        if (active.empty() || active[0] == XCB_NONE) return std::nullopt;
        return active[0];
    }

    void click(xcb_window_t window, int x, int y) {
        const Box b = box(window);
        xcb_test_fake_input(control, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(b.x + x),
                            static_cast<std::int16_t>(b.y + y), 0);
        xcb_test_fake_input(control, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(control, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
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

// An easy session from now for an hour; on a break until `breakUntil` when one is given.
std::string stateWithSession(double now, std::optional<double> breakUntil) {
    std::ostringstream states;
    // The states keyed by rule id, stored as alternating keys and values.
    states.precision(17);
    if (breakUntil)
        states << "[\"" << kRuleId << "\", {\"breakUntil\": " << *breakUntil
               << ", \"breaksTaken\": 1, \"opensUsed\": 0}]";
    else
        states << "[]";
    std::ostringstream json;
    json.precision(17);
    json << "{\"rules\": [{\"id\": \"" << kRuleId << "\", \"name\": \"Reading\", \"kind\": \"session\", "
         << "\"difficulty\": \"easy\", \"isEnabled\": true, "
         << "\"targets\": {\"apps\": [{\"bundleID\": \"com.example.video\", \"level\": \"block\"}], \"sites\": []}, "
         << "\"allowOnly\": false, \"blockAdult\": false, \"endsAt\": " << now + 3600 << ", \"startedAt\": " << now
         << ", \"dailyMinutes\": 60, \"opensPerDay\": 3, \"minutesPerOpen\": 5}], \"states\": " << states.str()
         << ", \"settings\": {\"breakMinutes\": 5, \"uninstallProtection\": false, \"messageStyles\": [\"plain\"], "
         << "\"lastTargets\": {\"apps\": [], \"sites\": []}}}";
    return json.str();
}

void writeAtomically(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.string() + ".writing";
    std::ofstream(temporary) << text;
    fs::rename(temporary, file);
}

} // namespace

TEST(MenuBarOnX11, TheItemItsPopoverAndTheBreakIcon) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is missing (scripts/bootstrap installs it)";
    for (const char* tool : {"openbox", "trayer", "dbus-daemon"})
        ASSERT_TRUE(onPath(tool)) << tool << " is missing (scripts/bootstrap installs it)";
    Desktop desktop;
    ASSERT_TRUE(desktop.start()) << readFile(desktop.log);

    const double now = static_cast<double>(std::time(nullptr)) - kReferenceOffset;
    std::ofstream(desktop.dir / "config/Corve/defaults.json")
        << "{\"corve.onboarded\": true, \"corve.loginItem.off\": true}";
    std::ofstream(desktop.dir / "data/Corve/state.json") << stateWithSession(now, std::nullopt);
    // As the watchdog starts it: the main window closed, the app in the tray.
    const auto launchAt = std::chrono::steady_clock::now();
    const pid_t app = desktop.startApp({"--relaunched-by-guard"});

    std::optional<xcb_window_t> icon;
    ASSERT_TRUE(waitFor([&] { return (icon = desktop.trayIcon(app)).has_value(); }, 30))
        << "no icon in the tray\n"
        << readFile(desktop.dir / "app.txt");
    std::printf("icon in the tray after %.2f s\n", since(launchAt));
    const Box iconBox = desktop.box(*icon);
    EXPECT_GT(iconBox.width, 0);
    EXPECT_LE(iconBox.width, 64);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto whole = desktop.pixels(*icon);
    EXPECT_FALSE(desktop.mainWindow() && desktop.isViewable(*desktop.mainWindow()));

    // The screen's background in magenta, to tell the popover's shaped corners from its panel.
    constexpr std::uint32_t kMagenta = 0xFF00FF;
    desktop.paintBackground(kMagenta);

    // A click opens the 320-point popover beside the item.
    std::optional<xcb_window_t> popover;
    const auto clickAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor(
        [&] {
            if ((popover = desktop.popover(app))) return true;
            desktop.click(*icon, iconBox.width / 2, iconBox.height / 2);
            return waitFor([&] { return (popover = desktop.popover(app)).has_value(); }, 2);
        },
        20))
        << readFile(desktop.dir / "app.txt");
    std::printf("popover after %.2f s\n", since(clickAt));
    Box panel;
    ASSERT_TRUE(waitFor([&] { return (panel = desktop.box(*popover)).height > 100; }, 10));
    EXPECT_EQ(panel.width, 320);
    // Under the item at the top right, within a few points of it.
    EXPECT_GE(panel.y, iconBox.y);
    EXPECT_LE(panel.y - (iconBox.y + iconBox.height), 24) << panel.y;
    EXPECT_LE(panel.x, iconBox.x + iconBox.width);
    EXPECT_GE(panel.x + panel.width, iconBox.x);
    // Its window is shaped to the rounded panel: the background shows at a corner, not inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(desktop.screenPixel(panel.x, panel.y + panel.height - 1), kMagenta);
    EXPECT_NE(desktop.screenPixel(panel.x + 16, panel.y + panel.height / 2), kMagenta);

    // "Open Stillwend" at the footer's leading end makes the main window the active one.
    desktop.click(*popover, 60, panel.height - 23);
    std::optional<xcb_window_t> main;
    EXPECT_TRUE(waitFor(
        [&] {
            main = desktop.mainWindow();
            return main && desktop.isViewable(*main) && desktop.activeWindow() == main;
        },
        15))
        << "the main window did not become active";
    EXPECT_TRUE(waitFor([&] { return !desktop.popover(app); }, 10)) << "the popover stayed open";

    // An outside change puts the session on a break: the model reloads it and the arch opens.
    writeAtomically(desktop.dir / "data/Corve/state.json", stateWithSession(now, now + 3000));
    const auto breakAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return desktop.pixels(*icon) != whole; }, 15)) << "the icon did not change";
    std::printf("icon changed %.2f s after the break was written\n", since(breakAt));
    for (const auto& entry : fs::directory_iterator(desktop.dir / "data/Corve"))
        EXPECT_EQ(entry.path().filename().string().rfind("state.damaged", 0), std::string::npos)
            << "the written state was not read";
    EXPECT_EQ(::waitpid(app, nullptr, WNOHANG), 0) << readFile(desktop.dir / "app.txt");
}
