// The app program on a private X session: Xvfb, openbox and a system tray, temporary XDG folders
// and a private session bus. Rows are clicked through XTest. Every process the test caused, the
// watchdog a registration started included, is ended by its pid.

#include "AppOnX11.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace corve::x11test;

namespace {

bool desktopTools() { return onPath("Xvfb") && onPath("openbox") && onPath("trayer") && onPath("dbus-daemon"); }

// Where a screen's row sits in the sidebar (window points): rows of 36 + 2 from y = 110.
int rowY(int index) { return 110 + 18 + index * 38; }

} // namespace

TEST(ShellOnX11, SeenWorking) {
    if (!desktopTools())
        GTEST_SKIP() << "Xvfb, openbox, trayer or dbus-daemon is missing (scripts/bootstrap installs them)";
    AppSession session("shell");
    ASSERT_TRUE(session.startDesktop(/*withTray=*/true)) << session.failure << "\n" << readFile(session.log);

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
    // Borderless: the window manager is asked for no decorations (Motif hints: flags, functions,
    // decorations).
    EXPECT_TRUE(waitFor(
        [&] {
            const auto motif = session.property32(*window, "_MOTIF_WM_HINTS");
            return motif.size() >= 3 && (motif[0] & 2) && motif[2] == 0;
        },
        15))
        << "the onboarding's window has a frame";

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
    // The main window has the window manager's own frame with its title bar.
    EXPECT_TRUE(waitFor(
        [&] {
            const auto extents = session.property32(*window, "_NET_FRAME_EXTENTS");
            return extents.size() == 4 && extents[2] > 0;
        },
        15))
        << "no frame from the window manager";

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

// The watchdog's relaunch comes back in the background: no main window, and the app in front keeps
// the keyboard throughout (a window shown even for a moment takes it, and a blocked app brought to
// the front just then would be hidden without its block screen).
TEST(ShellOnX11, ARelaunchByTheWatchdogStaysInTheBackground) {
    if (!desktopTools())
        GTEST_SKIP() << "Xvfb, openbox, trayer or dbus-daemon is missing (scripts/bootstrap installs them)";
    AppSession session("shell");
    ASSERT_TRUE(session.startDesktop(/*withTray=*/true)) << session.failure << "\n" << readFile(session.log);
    fs::create_directories(session.dir / "config/Corve");
    std::ofstream(session.dir / "config/Corve/defaults.json")
        << "{\"corve.onboarded\": true, \"corve.loginItem.off\": true}";
    const pid_t front = spawn({CORVE_STANDIN_PROGRAM, "--title", "In front"}, session.env, session.dir / "standin.txt");
    session.children.push_back(front);
    std::optional<xcb_window_t> inFront;
    ASSERT_TRUE(waitFor(
        [&] { return (inFront = session.windowOf(front)).has_value() && session.activeWindow() == inFront; }, 20))
        << "the stand-in never came to the front\n"
        << readFile(session.dir / "standin.txt");
    // Each move of the focus away from it is an event of its own, however soon it comes back.
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(session.control, *inFront, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(session.control);
    const pid_t app = session.startApp({"--relaunched-by-guard"});
    // Running (its socket is there), and given a moment in which a window would show.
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
    int focusLost = 0;
    while (auto* event = xcb_poll_for_event(session.control)) {
        if ((event->response_type & 0x7f) == XCB_FOCUS_OUT) {
            const auto* out = reinterpret_cast<const xcb_focus_out_event_t*>(event);
            if (out->event == *inFront && out->mode == XCB_NOTIFY_MODE_NORMAL &&
                out->detail != XCB_NOTIFY_DETAIL_INFERIOR && out->detail != XCB_NOTIFY_DETAIL_POINTER)
                ++focusLost;
        }
        std::free(event);
    }
    EXPECT_EQ(focusLost, 0) << "the relaunched app took the focus from the app in front";
    EXPECT_EQ(session.activeWindow(), inFront);
}

TEST(ShellOnX11, HeadlessExitsWithOneLineAndRecordsNoCrash) {
    AppSession session("shell");
    std::vector<std::string> env = session.baseEnv(); // no DISPLAY, no WAYLAND_DISPLAY
    const pid_t app = spawn({CORVE_APP_PROGRAM}, env, session.dir / "app.txt");
    session.children.push_back(app);
    EXPECT_EQ(exitStatus(app, 30), 1);
    EXPECT_EQ(readFile(session.dir / "app.txt"), "Corve: no display: Stillwend needs a graphical desktop session\n");
    EXPECT_FALSE(fs::exists(session.dir / "data/Corve/crashes.log"));
    EXPECT_FALSE(fs::exists(session.dir / "data/Corve"));
}

// A close request on the main window while a focus session runs hides it the first time, by the
// window manager's close, first and again after reopening, and it stays hidden. The session is
// started in the window, as a new user does: the focus screen, Return.
TEST(ShellOnX11, ClosingTheWindowDuringASessionHidesItTheFirstTime) {
    if (!desktopTools())
        GTEST_SKIP() << "Xvfb, openbox, trayer or dbus-daemon is missing (scripts/bootstrap installs them)";
    AppSession session("shell");
    ASSERT_TRUE(session.startDesktop(/*withTray=*/true)) << session.failure << "\n" << readFile(session.log);
    fs::create_directories(session.dir / "config/Corve");
    fs::create_directories(session.dir / "data/Corve");
    std::ofstream(session.dir / "config/Corve/defaults.json")
        << "{\"corve.onboarded\": true, \"corve.loginItem.off\": true}";
    std::ofstream(session.dir / "data/Corve/state.json")
        << "{\"rules\":[],\"states\":[],\"settings\":{\"breakMinutes\":5,\"uninstallProtection\":false,"
           "\"messageStyles\":[\"plain\"],\"lastTargets\":{\"bundleIDs\":[\"com.example.video\"]}}}";
    const pid_t app = session.startApp();
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = session.shownMainWindow()).has_value(); }, 30))
        << readFile(session.dir / "app.txt");
    ASSERT_TRUE(
        waitFor([&] { return session.pixel(*window, 100, rowY(0)) != session.pixel(*window, 100, rowY(2)); }, 15));
    const std::uint32_t selected = session.pixel(*window, 100, rowY(0));
    EXPECT_TRUE(waitFor(
        [&] {
            session.click(*window, 100, rowY(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return session.pixel(*window, 100, rowY(1)) == selected;
        },
        15))
        << "the focus row was not chosen";
    // Return starts the session: the running view takes the whole window, the sidebar goes.
    const fs::path state = session.dir / "data/Corve/state.json";
    EXPECT_TRUE(waitFor(
        [&] {
            session.tap(0xff0d); // Return
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return readFile(state).find("\"endsAt\"") != std::string::npos;
        },
        15))
        << "no session started";
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const auto hiddenAfterOneRequest = [&](const char* how, const std::function<void()>& request) {
        const auto asked = std::chrono::steady_clock::now();
        request();
        const bool hidden = waitFor([&] { return !session.shownMainWindow(); }, 10);
        std::printf("%s: %s after %.2f s\n", how, hidden ? "hidden" : "still shown", since(asked));
        if (!hidden) return false;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return !session.shownMainWindow().has_value();
    };
    EXPECT_TRUE(hiddenAfterOneRequest("window manager's close", [&] { session.closeWindow(*window); }));

    // Back, then closed again: the window manager's frame carries the window's close button.
    const pid_t again = session.startApp();
    EXPECT_EQ(exitStatus(again, 30), 0);
    ASSERT_TRUE(waitFor([&] { return (window = session.shownMainWindow()).has_value(); }, 15));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(hiddenAfterOneRequest("closed again", [&] { session.closeWindow(*window); }));
    EXPECT_EQ(::waitpid(app, nullptr, WNOHANG), 0) << "the app left with its window";
}
