#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/linux/tests/x11/Backend.hpp"

using namespace platform;
using namespace platform::testing;

namespace {

constexpr double kWait = 20.0; // generous: 2 cores, sanitizers, several X programs

std::optional<RunningApp> waitForApp(Workspace& workspace, pid_t pid) {
    std::optional<RunningApp> app;
    waitUntil([&] { return (app = workspace.application(pid)).has_value(); }, kWait);
    return app;
}

struct IdentityCase {
    const char* what;
    std::vector<std::string> argv;
    std::optional<std::string> bundleID; // none: the window class, as the fallback
    std::string name;
};

TEST(X11Workspace, NamesApplicationsByTheirDesktopEntries) {
    XSession session;
    // Matched through StartupWMClass, in another case than the window's class.
    session.writeEntry("org.example.Terminal",
                       "[Desktop Entry]\nType=Application\nName=Example Terminal\nExec=/usr/bin/true\n"
                       "StartupWMClass=corveterm\n");
    // Matched through the program only: xclock's class names nothing in any entry.
    session.writeEntry("org.example.Clock",
                       "[Desktop Entry]\nType=Application\nName=Example Clock\nExec=\"/usr/bin/xclock\" -digital\n");
    session.writeEntry("org.example.Hidden",
                       "[Desktop Entry]\nType=Application\nName=Hidden\nExec=xterm\nHidden=true\n");
    Backend backend(session);

    const std::vector<IdentityCase> cases{
        {"by StartupWMClass", {"xterm", "-class", "CorveTerm"}, "org.example.Terminal", "Example Terminal"},
        {"by the program", {"xclock"}, "org.example.Clock", "Example Clock"},
        {"by nothing: the class", {standinPath()}, std::nullopt, ""},
    };
    const auto before = backend.clocks.now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t pid = session.start(c.argv);
        auto app = waitForApp(backend.workspace(), pid);
        ASSERT_TRUE(app);
        ASSERT_TRUE(app->bundleID);
        if (c.bundleID) {
            EXPECT_EQ(*app->bundleID, *c.bundleID);
            EXPECT_EQ(app->name, c.name);
        } else {
            EXPECT_TRUE(app->bundleID->starts_with("platform-standin") ||
                        app->bundleID->starts_with("Platform-standin"))
                << *app->bundleID;
            EXPECT_EQ(app->name, *app->bundleID);
        }
        ASSERT_TRUE(app->launchDate);
        EXPECT_GE(app->launchDate->secondsSinceReferenceDate, before.secondsSinceReferenceDate - 2.0);
        EXPECT_LE(app->launchDate->secondsSinceReferenceDate, backend.clocks.now().secondsSinceReferenceDate + 2.0);
        EXPECT_EQ(app->activationPolicy, ActivationPolicy::regular);
        EXPECT_FALSE(app->isTerminated);
    }
    EXPECT_EQ(backend.workspace().ownPID(), ::getpid());
}

// What the kernel and the server say decides, never what a window says of itself: a program
// started under an allowed app's class and name is still the program its file is, and a window whose
// WM_CLIENT_MACHINE names another host and whose _NET_WM_PID names another process (as any client
// may write them) is still its own process's.
TEST(X11Workspace, TellsAnAppByItsProgramAndTheServerNeverByWhatItsWindowsSay) {
    XSession session;
    session.writeEntry("org.example.Allowed", "[Desktop Entry]\nType=Application\nName=Allowed\nExec=/usr/bin/true\n"
                                              "StartupWMClass=AllowedApp\n");
    session.writeEntry("org.example.XTerm", "[Desktop Entry]\nType=Application\nName=Blocked Terminal\nExec=xterm\n");
    Backend backend(session);
    const pid_t pid = session.start({"xterm", "-class", "AllowedApp", "-name", "AllowedApp"});
    const xcb_window_t window = session.waitForWindow(pid);
    ASSERT_NE(window, XCB_NONE);
    auto app = waitForApp(backend.workspace(), pid);
    ASSERT_TRUE(app && app->bundleID);
    EXPECT_EQ(*app->bundleID, "org.example.XTerm");
    EXPECT_EQ(app->name, "Blocked Terminal");

    const std::string elsewhere = "elsewhere.example";
    xcb_change_property(session.control, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING,
                        8, static_cast<std::uint32_t>(elsewhere.size()), elsewhere.data());
    const std::uint32_t another = 1;
    xcb_change_property(session.control, XCB_PROP_MODE_REPLACE, window, session.atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &another);
    xcb_flush(session.control);
    const auto listed = [&] {
        const auto windows = backend.windowServer().windows(false);
        return windows && std::any_of(windows->begin(), windows->end(),
                                      [&](const WindowInfo& w) { return w.ownerPID == pid; });
    };
    ASSERT_TRUE(listed());
    // The changed _NET_WM_PID makes the backend read the window again; it stays the process's.
    EXPECT_FALSE(waitUntil([&] { return !listed(); }, 3.0));
    ASSERT_TRUE(backend.workspace().application(pid));
    EXPECT_FALSE(backend.workspace().application(pid)->isTerminated);
}

TEST(X11Workspace, PolicyFollowsTheKindsOfAnApplicationsWindows) {
    XSession session;
    Backend backend(session);
    const struct {
        const char* what;
        std::vector<std::string> flags;
        ActivationPolicy policy;
    } cases[] = {
        {"normal window", {}, ActivationPolicy::regular},
        {"dialog", {"--dialog"}, ActivationPolicy::regular},
        {"left out of the taskbar", {"--skip-taskbar"}, ActivationPolicy::accessory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv{standinPath()};
        argv.insert(argv.end(), c.flags.begin(), c.flags.end());
        const pid_t pid = session.start(argv);
        ASSERT_NE(session.waitForWindow(pid), XCB_NONE);
        auto app = waitForApp(backend.workspace(), pid);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->activationPolicy, c.policy);
    }
}

TEST(X11Workspace, LaunchActivationAndQuitArriveAsEventsOnALaterTurn) {
    XSession session;
    // Running before the backend starts: listed, but not announced as a launch.
    const pid_t early = session.start({"xterm", "-class", "Early"});
    ASSERT_NE(session.waitForWindow(early), XCB_NONE);
    Backend backend(session);
    ASSERT_TRUE(backend.workspace().application(early));
    std::vector<std::pair<WorkspaceEvent, RunningApp>> events;
    auto subscription = backend.workspace().observe(
        [&](WorkspaceEvent event, const RunningApp& app) { events.emplace_back(event, app); });
    auto has = [&](WorkspaceEvent kind, pid_t pid) {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& e) { return e.first == kind && e.second.pid == pid; });
    };

    // The second starts once the first has its window: two programs started together map their
    // windows in either order, and the window manager focuses the one that maps last.
    const auto start = std::chrono::steady_clock::now();
    const pid_t first = session.start({"xterm", "-class", "First"});
    const auto window = session.waitForWindow(first);
    ASSERT_NE(window, XCB_NONE);
    const pid_t second = session.start({standinPath()});
    ASSERT_TRUE(waitUntil([&] { return has(WorkspaceEvent::launched, first) && has(WorkspaceEvent::launched, second); },
                          kWait));
    std::printf("launch events after %.2f s\n", secondsSince(start));
    EXPECT_FALSE(has(WorkspaceEvent::launched, early));

    // The user (xdotool, as a pager would) brings the first one forward.
    const auto secondWindow = session.waitForWindow(second);
    // The later one has focus, and the backend has heard so: it reads the active window afresh on
    // each change, so a change it had not read yet when the user acts would be one with theirs.
    ASSERT_TRUE(waitUntil(
        [&] { return session.activeWindow() == secondWindow && has(WorkspaceEvent::activated, second); }, kWait));
    events.clear();
    const auto activation = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.run({"xdotool", "windowactivate", std::to_string(window)}));
    ASSERT_TRUE(waitUntil([&] { return has(WorkspaceEvent::activated, first); }, kWait));
    std::printf("activation event after %.2f s\n", secondsSince(activation));
    EXPECT_EQ(backend.workspace().frontmostApplication()->pid, first);
    EXPECT_TRUE(backend.workspace().application(first)->isActive);

    const auto quit = std::chrono::steady_clock::now();
    endProcess(second);
    ASSERT_TRUE(waitUntil([&] { return has(WorkspaceEvent::terminated, second); }, kWait));
    std::printf("termination event after %.2f s\n", secondsSince(quit));
    const auto ended = std::find_if(events.begin(), events.end(), [&](const auto& e) {
        return e.first == WorkspaceEvent::terminated && e.second.pid == second;
    });
    EXPECT_TRUE(ended->second.isTerminated);
    EXPECT_FALSE(backend.workspace().application(second));
    for (const auto& app : backend.workspace().runningApplications()) EXPECT_NE(app.pid, second);

    // Nothing is delivered inside the call that causes it.
    events.clear();
    ASSERT_TRUE(backend.workspace().activate(first));
    EXPECT_TRUE(events.empty());
}

TEST(X11Workspace, HideIconifiesEveryWindowAndUnhideBringsThemBack) {
    XSession session;
    Backend backend(session);
    const pid_t pid = session.start({"xterm", "-class", "Hideable"});
    const auto window = session.waitForWindow(pid);
    ASSERT_NE(window, XCB_NONE);
    ASSERT_TRUE(waitForApp(backend.workspace(), pid));
    const pid_t other = session.start({"xterm", "-class", "Other"});
    ASSERT_TRUE(waitForApp(backend.workspace(), other));
    const auto wmState = [&] {
        auto values = session.property32(window, "WM_STATE");
        return values.empty() ? 0u : values[0];
    };

    ASSERT_TRUE(backend.workspace().hide(pid));
    ASSERT_TRUE(waitUntil([&] { return backend.workspace().application(pid)->isHidden; }, kWait));
    // The window manager may set _NET_WM_STATE_HIDDEN (which the backend counts too) before WM_STATE.
    EXPECT_TRUE(waitUntil([&] { return wmState() == 3u; }, kWait)); // IconicState
    // It takes the focus off an iconified window only once it hears that the focus went: later.
    EXPECT_TRUE(waitUntil([&] { return session.activeWindow() != window; }, kWait));
    auto front = backend.workspace().frontmostApplication();
    EXPECT_TRUE(!front || front->pid != pid);

    // Shown again without taking the front from the app that has it.
    const auto frontIs = [&](pid_t p) {
        auto f = backend.workspace().frontmostApplication();
        return f && f->pid == p;
    };
    ASSERT_TRUE(backend.workspace().activate(other));
    ASSERT_TRUE(waitUntil([&] { return frontIs(other); }, kWait));
    ASSERT_TRUE(backend.workspace().unhide(pid));
    ASSERT_TRUE(waitUntil([&] { return !backend.workspace().application(pid)->isHidden; }, kWait));
    EXPECT_EQ(wmState(), 1u); // NormalState
    spin(0.5);
    EXPECT_TRUE(frontIs(other));

    // Shown again before the window manager told of the hide: it carries out both, in order. The
    // app in front when hidden, the window manager gives `other` the focus by itself once it has
    // iconified the window, maybe before it reads the unhide: `other` in front says nothing of
    // that. Its answer to a question asked after the backend's requests does.
    ASSERT_TRUE(backend.workspace().activate(pid));
    ASSERT_TRUE(waitUntil([&] { return frontIs(pid); }, kWait));
    ASSERT_TRUE(backend.workspace().hide(pid));
    ASSERT_TRUE(backend.workspace().unhide(pid));
    ASSERT_TRUE(backend.workspace().activate(other));
    backend.roundTrip();
    ASSERT_TRUE(session.windowManagerCaughtUp());
    ASSERT_TRUE(waitUntil([&] { return frontIs(other); }, kWait));
    EXPECT_EQ(wmState(), 1u); // NormalState
    spin(1.5);
    EXPECT_EQ(wmState(), 1u);
    EXPECT_FALSE(backend.workspace().application(pid)->isHidden);

    // The same with the window manager held (a busy machine) after it has carried out the hide and
    // moved the focus, and before it reads the unhide: `other` is in front at once, the window still
    // iconic. Let go, it carries out the unhide.
    const auto otherWindow = session.waitForWindow(other);
    ASSERT_TRUE(backend.workspace().activate(pid));
    ASSERT_TRUE(waitUntil([&] { return frontIs(pid); }, kWait));
    ASSERT_TRUE(backend.workspace().hide(pid));
    ASSERT_TRUE(waitUntil([&] { return wmState() == 3u && session.activeWindow() == otherWindow; }, kWait));
    session.holdWindowManager(true); // no return before it goes on: the session's end would wait for it
    EXPECT_TRUE(backend.workspace().unhide(pid));
    EXPECT_TRUE(backend.workspace().activate(other));
    backend.roundTrip();
    EXPECT_TRUE(frontIs(other));
    EXPECT_EQ(wmState(), 3u);
    session.holdWindowManager(false);
    ASSERT_TRUE(session.windowManagerCaughtUp());
    EXPECT_EQ(wmState(), 1u);
    EXPECT_TRUE(waitUntil([&] { return !backend.workspace().application(pid)->isHidden; }, kWait));
    spin(1.5);
    EXPECT_EQ(wmState(), 1u);
    EXPECT_TRUE(frontIs(other));
}

TEST(X11Workspace, TerminateAsksPolitelyAndAnApplicationMayRefuse) {
    XSession session;
    Backend backend(session);
    const pid_t clock = session.start({"xclock"});
    const pid_t stubborn = session.start({standinPath(), "--refuse-close"});
    ASSERT_TRUE(waitForApp(backend.workspace(), clock));
    ASSERT_TRUE(waitForApp(backend.workspace(), stubborn));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(backend.workspace().terminate(clock));
    EXPECT_TRUE(backend.workspace().terminate(stubborn));
    ASSERT_TRUE(waitUntil([&] { return !backend.workspace().application(clock); }, kWait));
    std::printf("xclock closed after %.2f s\n", secondsSince(start));
    EXPECT_TRUE(waitUntil([&] { return hasExited(clock); }, kWait));
    spin(1.5);
    EXPECT_FALSE(hasExited(stubborn));
    EXPECT_TRUE(backend.workspace().application(stubborn));

    // Requests about processes the workspace does not know fail.
    EXPECT_FALSE(backend.workspace().terminate(clock));
    EXPECT_FALSE(backend.workspace().hide(999999));
    EXPECT_FALSE(backend.workspace().activate(999999));
}

TEST(X11Workspace, ActivateMovesTheActiveWindow) {
    XSession session;
    Backend backend(session);
    const pid_t back = session.start({"xterm", "-class", "Back"});
    const auto backWindow = session.waitForWindow(back);
    const pid_t front = session.start({standinPath()});
    const auto frontWindow = session.waitForWindow(front);
    ASSERT_NE(backWindow, XCB_NONE);
    ASSERT_NE(frontWindow, XCB_NONE);
    ASSERT_TRUE(waitForApp(backend.workspace(), back));
    ASSERT_TRUE(waitUntil([&] { return session.activeWindow() == frontWindow; }, kWait));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(backend.workspace().activate(back));
    ASSERT_TRUE(waitUntil([&] { return session.activeWindow() == backWindow; }, kWait));
    std::printf("active window moved after %.2f s\n", secondsSince(start));
    EXPECT_EQ(backend.workspace().frontmostApplication()->pid, back);
}

// Windows of ours that claim another process in _NET_WM_PID, one of them also another machine in
// WM_CLIENT_MACHINE: the server knows both are ours, and its word decides.
TEST(X11Workspace, FindsTheProcessThroughTheServerWhateverItsWindowsClaim) {
    XSession session;
    Backend backend(session);
    auto* c = session.control;
    auto makeWindow = [&](const std::string& machine) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, session.root, 10, 10, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char wmClass[] = "own\0Own\0";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass - 1,
                            wmClass);
        const std::uint32_t claimed = 1;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, session.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &claimed);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(machine.size()), machine.data());
        xcb_map_window(c, window);
        xcb_flush(c);
        return window;
    };
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const auto remote = makeWindow("elsewhere.example");
    const auto local = makeWindow(host);

    auto app = waitForApp(backend.workspace(), ::getpid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleID, "Own");
    EXPECT_FALSE(backend.workspace().application(1));
    spin(0.5);
    const auto windows = backend.windowServer().windows(false);
    ASSERT_TRUE(windows);
    int ours = 0;
    for (const auto& w : *windows) ours += w.ownerPID == ::getpid();
    EXPECT_EQ(ours, 2);
    (void)remote;
    (void)local;
}

// A window manager that is slow to drop a destroyed window from its client list: the server still
// names the connection that made the window as its process, yet the window tells nothing. Later
// windows of that process name it. So does a class set only after the window is listed.
TEST(X11Workspace, AnAppFirstSeenThroughAWindowThatNamesNothingIsNamedByItsLaterWindows) {
    XSession session;
    auto* c = session.control;
    const auto listed = [&](xcb_window_t window) {
        const auto clients = session.property32(session.root, "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    };
    const auto map = [&](xcb_window_t window) {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, session.root, 10, 10, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, window);
        xcb_flush(c);
    };
    const auto setClass = [&](xcb_window_t window) {
        const char wmClass[] = "own\0Own\0";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass - 1,
                            wmClass);
        xcb_flush(c);
    };

    {
        const xcb_window_t gone = xcb_generate_id(c);
        map(gone);
        ASSERT_TRUE(waitUntil([&] { return listed(gone); }, kWait));
        session.holdWindowManager(true);
        xcb_destroy_window(c, gone);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        Backend backend(session);
        const xcb_window_t named = xcb_generate_id(c);
        map(named);
        setClass(named);
        session.holdWindowManager(false);
        ASSERT_TRUE(waitUntil([&] { return listed(named) && !listed(gone); }, kWait));
        auto app = waitForApp(backend.workspace(), ::getpid());
        ASSERT_TRUE(app);
        EXPECT_EQ(app->bundleID, "Own");
        xcb_destroy_window(c, named);
        xcb_flush(c);
    }
    {
        Backend backend(session);
        const xcb_window_t late = xcb_generate_id(c);
        map(late);
        ASSERT_TRUE(waitUntil([&] { return listed(late); }, kWait));
        ASSERT_TRUE(waitForApp(backend.workspace(), ::getpid()));
        setClass(late);
        std::optional<RunningApp> app;
        EXPECT_TRUE(waitUntil(
            [&] { return (app = backend.workspace().application(::getpid())) && app->bundleID == "Own"; }, kWait));
    }
}

} // namespace
