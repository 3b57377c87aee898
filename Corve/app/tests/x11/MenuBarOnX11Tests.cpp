// The status item of the real program on a private X session (Xvfb, openbox and trayer as the
// system tray, no compositing manager), with temporary XDG folders and a private session bus: the
// arch embeds in the tray on the tray's own ground, its countdown's tip is not black, a click opens
// the popover beside it, "Open Stillwend" brings the main window forward, and a break
// changes the icon. Every process the test caused, the watchdog included, is ended by its pid.

#include "AppOnX11.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace corve::x11test;

namespace {

// Seconds between the Unix epoch and 2001-01-01, the stored dates' reference.
constexpr double kReferenceOffset = 978307200;
constexpr const char* kRuleId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// The session with the tray's own reading: the status area's owner, the icon in it, the popover.
class Desktop : public AppSession {
public:
    Desktop() : AppSession("menubar", {"config/Corve", "data/Corve"}) {}

    bool start() {
        if (!startServer()) return false;
        startBus();
        startWindowManager();
        startTray();
        // The window manager, and the tray's claim on the status area.
        return windowManagerUp() &&
               (waitFor([&] { return trayOwner() != XCB_NONE; }, 10) || fail("trayer claimed no status area in 10 s"));
    }

    xcb_window_t trayOwner() const {
        auto* reply = xcb_get_selection_owner_reply(
            control, xcb_get_selection_owner(control, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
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
    // The app's windows, for a failure's message: id, parent, shown or not, managed or not, box.
    std::string windowsOf(pid_t app) const {
        std::string out;
        std::vector<std::pair<xcb_window_t, xcb_window_t>> pending{{root, XCB_NONE}};
        while (!pending.empty()) {
            const auto [window, parent] = pending.back();
            pending.pop_back();
            const auto pid = property32(window, "_NET_WM_PID");
            if (!pid.empty() && static_cast<pid_t>(pid[0]) == app) {
                auto* reply =
                    xcb_get_window_attributes_reply(control, xcb_get_window_attributes(control, window), nullptr);
                const Box b = box(window);
                char line[200];
                std::snprintf(line, sizeof line, "0x%x in 0x%x: %s%s %dx%d+%d+%d\n", window, parent,
                              isViewable(window) ? "viewable" : "not viewable",
                              reply && reply->override_redirect ? ", unmanaged" : "", b.width, b.height, b.x, b.y);
                std::free(reply);
                out += line;
            }
            for (auto child : childrenOf(window)) pending.emplace_back(child, window);
        }
        return out;
    }
    // Paints the screen's background in one colour (0xRRGGBB), where no window covers it.
    void paintBackground(std::uint32_t rgb) {
        xcb_change_window_attributes(control, root, XCB_CW_BACK_PIXEL, &rgb);
        xcb_clear_area(control, 0, root, 0, 0, 0, 0);
        xcb_flush(control);
    }
    // From here on, the maps and unmaps of the windows at the top of the screen as the server tells
    // them, in order with the test's own steps: for a failure's message.
    void recordMaps() {
        watcher_ = xcb_connect(display.c_str(), nullptr);
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(watcher_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(watcher_);
        recordStart_ = std::chrono::steady_clock::now();
    }
    void note(const std::string& step) {
        readMaps();
        trail_ += " " + step + "@" + seconds();
    }
    std::string trail() {
        readMaps();
        return trail_;
    }
    ~Desktop() {
        if (watcher_) xcb_disconnect(watcher_);
    }

    std::optional<xcb_window_t> activeWindow() const {
        const auto active = property32(root, "_NET_ACTIVE_WINDOW");
        if (active.empty() || active[0] == XCB_NONE) return std::nullopt;
        return active[0];
    }

private:
    std::string seconds() const {
        char at[16];
        std::snprintf(at, sizeof at, "%.3f", since(recordStart_));
        return at;
    }
    void readMaps() {
        if (!watcher_) return;
        // A round trip, so that every event the server sent before now has arrived.
        std::free(xcb_get_input_focus_reply(watcher_, xcb_get_input_focus(watcher_), nullptr));
        while (auto* e = xcb_poll_for_event(watcher_)) {
            const auto type = e->response_type & 0x7f;
            char line[64];
            if (type == XCB_MAP_NOTIFY) {
                std::snprintf(line, sizeof line, " map 0x%x@", reinterpret_cast<xcb_map_notify_event_t*>(e)->window);
                trail_ += line + seconds();
            } else if (type == XCB_UNMAP_NOTIFY) {
                std::snprintf(line, sizeof line, " unmap 0x%x@",
                              reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window);
                trail_ += line + seconds();
            }
            std::free(e);
        }
    }

    xcb_connection_t* watcher_ = nullptr;
    std::chrono::steady_clock::time_point recordStart_;
    std::string trail_;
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
    ASSERT_TRUE(desktop.start()) << desktop.failure << "\n" << readFile(desktop.log);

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
    // No compositing manager runs (openbox alone): the icon lies on the tray's own ground, which
    // shows at its corners on the screen as beside it, never black.
    const std::uint32_t trayGround = desktop.pixel(desktop.root, iconBox.x - 1, iconBox.y + iconBox.height / 2);
    EXPECT_NE(trayGround, 0x000000u);
    for (const auto& [cx, cy] :
         {std::pair{0, 0}, {iconBox.width - 1, 0}, {0, iconBox.height - 1}, {iconBox.width - 1, iconBox.height - 1}})
        EXPECT_EQ(desktop.pixel(desktop.root, iconBox.x + cx, iconBox.y + cy), trayGround)
            << "the icon's corner at " << cx << "," << cy << " is not the tray's ground";
    EXPECT_FALSE(desktop.mainWindow() && desktop.isViewable(*desktop.mainWindow()));

    // Resting the pointer on the icon shows the countdown's tip, drawn on its own ground: its
    // commonest colour on the screen is not black.
    desktop.hover(*icon, iconBox.width / 2, iconBox.height / 2);
    std::optional<xcb_window_t> tip;
    EXPECT_TRUE(waitFor([&] { return (tip = desktop.popover(app)).has_value(); }, 10)) << "no tip over the icon";
    if (tip) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Box b = desktop.box(*tip);
        std::map<std::uint32_t, int> counts;
        for (const auto p : desktop.pixels(desktop.root, b.x, b.y, b.width, b.height)) ++counts[p];
        const auto commonest = std::max_element(counts.begin(), counts.end(),
                                                [](const auto& a, const auto& c) { return a.second < c.second; });
        ASSERT_NE(commonest, counts.end());
        EXPECT_NE(commonest->first, 0x000000u) << "the tip, " << b.width << "x" << b.height << ", is black";
    }
    // The pointer leaves the icon, and the tip goes.
    desktop.hover(desktop.root, 10, 300);
    EXPECT_TRUE(waitFor([&] { return !desktop.popover(app); }, 10)) << "the tip stayed";

    // The screen's background in magenta, to tell the popover's shaped corners from its panel.
    constexpr std::uint32_t kMagenta = 0xFF00FF;
    desktop.paintBackground(kMagenta);

    // A click opens the 320-point popover beside the item. It is clicked once: a second click closes
    // the popover, and no reply of the app shows that it has handled the first, since Qt answers a
    // ping as it reads it and hands a click to its windows only on a later turn of its loop (a
    // first popover takes a few hundred milliseconds to lay out on a loaded machine, while pings
    // sent meanwhile are answered within a millisecond).
    desktop.recordMaps();
    const auto clickAt = std::chrono::steady_clock::now();
    desktop.note("click");
    desktop.click(*icon, iconBox.width / 2, iconBox.height / 2);
    std::optional<xcb_window_t> popover;
    ASSERT_TRUE(waitFor([&] { return (popover = desktop.popover(app)).has_value(); }, 20))
        << "no popover 20 s after the click; in order:" << desktop.trail() << "\nthe app's windows:\n"
        << desktop.windowsOf(app) << "the tray icon: 0x" << std::hex << *icon << std::dec << "\n"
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
    // The panel is judged once it has painted: a loaded machine can take longer than a moment.
    EXPECT_TRUE(waitFor(
        [&] { return desktop.pixel(desktop.root, panel.x + 16, panel.y + panel.height / 2) != kMagenta; }, 10))
        << "the popover's panel never painted";
    EXPECT_EQ(desktop.pixel(desktop.root, panel.x, panel.y + panel.height - 1), kMagenta);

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
