// The sway backend on a private headless sway, with foot as the native Wayland application.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <spawn.h>

#include <map>

#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/SessionProbe.hpp"
#include "platform/linux/sway/SwayDesktop.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

namespace platform::testing {
namespace {

// SetUp only prepares the session; a test calls open() itself, so it can start programs or pause
// sway before there is a backend.
struct SwayFixture : ::testing::Test {
    void SetUp() override {
        // The skip returns from SetUp, and GoogleTest then leaves out the test body, so the tests
        // need no check of their own.
        CORVE_REQUIRE_SWAY(session);
        std::printf("headless sway up in %.2f s\n", session.startedIn);
        // The entry's id is the app id that startStandin gives to foot. That match is how a foot
        // window comes to be reported as "Standin".
        session.writeEntry("corve.standin", "[Desktop Entry]\nType=Application\nName=Standin\nExec=foot\n");
        linux_backend::DesktopEntryOptions options;
        options.dataFolders = {session.dir / "data"};
        entries = std::make_unique<linux_backend::DesktopEntryIndex>(options);
    }

    // Goes through the real probe with the standard openers, so each test that calls it also
    // checks that this session leads to sway. It may be called again once the earlier backend is
    // gone.
    void open() {
        const auto environment = session.environment();
        auto probed = linux_backend::probeSession({environment, runLoop, clocks, logger, *entries},
                                                  linux_backend::DesktopOpeners::standard());
        ASSERT_EQ(probed.kind, linux_backend::SessionKind::sway) << probed.reason;
        desktop = std::move(probed.backend);
        subscription = desktop->workspace().observe(
            [this](WorkspaceEvent e, const RunningApp& app) { events.emplace_back(e, app.pid); });
    }

    // The foot windows share one app id, so the title is what tells them apart in the tree. The
    // pid is that of foot, which also owns the window.
    pid_t startStandin(const std::string& title) {
        return session.start({"foot", "--app-id=corve.standin", "--title=" + title, "-o", "tweak.render-timer=none"});
    }

    // Searches everything recorded since the first open(), so it says that an event has happened,
    // not that its state still holds.
    bool sawEvent(WorkspaceEvent event, pid_t pid) const {
        return std::find(events.begin(), events.end(), std::make_pair(event, static_cast<int>(pid))) != events.end();
    }

    // A reading that fails counts as no windows, the same as an application with none on screen.
    std::vector<WindowInfo> onScreenOf(pid_t pid) {
        std::vector<WindowInfo> result;
        for (const auto& w : desktop->windowServer().windows(true).value_or(std::vector<WindowInfo>{}))
            if (w.ownerPID == pid) result.push_back(w);
        return result;
    }

    // Members are destroyed from the last to the first. The subscription ends before the desktop,
    // the desktop goes before the entries, logger, clocks and run loop it was opened with, and
    // sway goes last.
    SwaySession session;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    CapturingLogger logger;
    std::unique_ptr<linux_backend::DesktopEntryIndex> entries;
    std::unique_ptr<linux_backend::DesktopBackend> desktop;
    Subscription subscription;
    std::vector<std::pair<WorkspaceEvent, int>> events;
};

TEST_F(SwayFixture, SeesANativeWaylandAppFocusAndScreens) {
    open();
    EXPECT_TRUE(logger.saw("desktop backend sway: sway's IPC socket"));
    const auto start = std::chrono::steady_clock::now();
    const pid_t standin = startStandin("Standin one");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, standin); }, 20.0));
    std::printf("launch seen and activated after %.2f s\n", secondsSince(start));
    // Not waited for: the launch must already have been reported by the time the activation is.
    EXPECT_TRUE(sawEvent(WorkspaceEvent::launched, standin));

    auto front = desktop->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, standin);
    EXPECT_EQ(front->bundleID, "corve.standin");
    EXPECT_EQ(front->name, "Standin");
    EXPECT_TRUE(front->launchDate);

    const auto windows = onScreenOf(standin);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_GT(windows[0].bounds.width, 200);
    const auto screens = desktop->windowServer().screens();
    // One screen, with the size and place written into sway.conf by SwaySession.
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));
    // The corner is moved one unit inwards, so the result does not hang on whether contains()
    // counts the edge itself.
    EXPECT_TRUE(screens[0].frame.contains({windows[0].bounds.x + 1, windows[0].bounds.y + 1}));
    // Key presses cannot be seen under Wayland: the input idle time stands in (none here: the test
    // has neither a screen saver service nor logind).
    EXPECT_EQ(desktop->inputIdle().secondsSinceLastKeyDown().has_value(),
              desktop->inputIdle().secondsSinceLastInput().has_value());
}

TEST_F(SwayFixture, HidesToTheScratchpadRevealsActivatesAndTerminates) {
    open();
    const pid_t first = startStandin("Standin one");
    // The first window has to be up before the second program starts; otherwise either of them
    // could end up with the focus.
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).size() == 1; }, 20.0));
    const pid_t second = startStandin("Standin two");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, second); }, 20.0));
    auto& workspace = desktop->workspace();

    // A true result says that the request was taken. The effect is waited for separately, here and
    // after the other calls.
    ASSERT_TRUE(workspace.hide(first));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).empty(); }, 5.0)) << session.tree();
    EXPECT_TRUE(workspace.application(first)->isHidden);
    // This is sway's own name for the workspace that holds the scratchpad, read from its tree
    // rather than from the backend.
    EXPECT_NE(session.tree().find("__i3_scratch"), std::string::npos);

    ASSERT_TRUE(workspace.unhide(first));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).size() == 1; }, 5.0)) << session.tree();
    EXPECT_FALSE(workspace.application(first)->isHidden);
    // Shown without taking the focus.
    spin(0.5);
    // A change of focus that must not come cannot be waited for, so the test gives it half a
    // second to show up before looking.
    EXPECT_EQ(workspace.frontmostApplication()->pid, second);
    // Back tiled beside the other, not left floating.
    EXPECT_EQ(session.tree().find("_stillwend_hidden"), std::string::npos);

    // The second window already has the focus, and activating it must still succeed. Activating
    // the first one then makes a real change.
    ASSERT_TRUE(workspace.activate(second));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == second; }, 5.0));
    ASSERT_TRUE(workspace.activate(first));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == first; }, 5.0));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(workspace.terminate(second));
    // The event shows that the backend noticed the end; the next wait shows that the process
    // itself is gone.
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::terminated, second); }, 10.0));
    ASSERT_TRUE(waitUntil([&] { return hasExited(second); }, 10.0));
    std::printf("terminated after %.2f s\n", secondsSince(start));
    EXPECT_FALSE(workspace.application(second));
    // The test's own process has no window in this sway, so the request must be refused. If it
    // were carried out, it would end the test run.
    EXPECT_FALSE(workspace.terminate(static_cast<std::int32_t>(::getpid())));
}

// Three tiled windows and a floating one on one workspace, hidden by one process of ours and
// shown by the next (the app restarted in between): each comes back by its own mark onto its
// workspace, tiled or floating, in its place and size, and that workspace focuses the window it
// focused; the focus stays with the window the user is in.
TEST_F(SwayFixture, HiddenWindowsComeBackAsTheyWereAfterARestart) {
    open();
    struct Shown {
        std::string workspace;
        bool floating = false;
        Rect bounds;
    };
    // Each window of the test's own reading of the tree, by title.
    const auto read = [&] {
        // Windows in the scratchpad are left out, so the size of the map is the number of windows
        // on workspaces: five with all shown, one while the four are hidden. A tree that cannot be
        // parsed gives an empty map.
        std::map<std::string, Shown> found;
        const auto state = linux_backend::parseSwayTree(session.tree());
        if (state)
            for (const auto& w : state->windows)
                if (!w.stashed) found[w.title] = Shown{w.workspace, w.floating, w.bounds};
        return found;
    };
    // Gives the title of the window that a workspace would focus, even while the user is on
    // another workspace, or an empty string if there is none.
    const auto workspaceFocus = [&](const std::string& workspace) {
        const auto state = linux_backend::parseSwayTree(session.tree());
        if (state)
            for (const auto& w : state->windows)
                if (w.workspace == workspace && w.workspaceFocus) return w.title;
        return std::string();
    };
    std::map<std::string, pid_t> pids;
    // Each window is waited for before the next one starts, so they are tiled in the same order on
    // every run.
    for (const char* title : {"Tiled one", "Tiled two", "Tiled three", "Floating"}) {
        pids[title] = startStandin(title);
        ASSERT_TRUE(waitUntil([&] { return read().contains(title); }, 20.0)) << session.tree();
    }
    // Asked until foot's own first size has come and gone.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Commas keep the title criterion for the whole chain, so the resize and the move
            // reach the same window as the first command.
            session.command(R"([title="^Floating$"] floating enable, resize set width 420 px height 260 px, )"
                            R"(move absolute position 700 px 90 px)");
            spin(0.1);
            const auto floating = read().at("Floating");
            return floating.floating && floating.bounds.width == 420 && floating.bounds.x == 700;
        },
        5.0))
        << session.tree();
    // The middle window is chosen on purpose to differ from "Tiled three", which is shown last. If
    // each returning window simply took over the workspace's focus, the check at the end would
    // fail.
    session.command(R"([title="^Tiled two$"] focus)");
    // The user moves away to workspace 2, so the four windows are hidden from, and must return to,
    // a workspace that is not in view.
    session.command("workspace 2");
    pids["Other"] = startStandin("Other");
    ASSERT_TRUE(waitUntil([&] { return read().contains("Other") && read().at("Other").workspace == "2"; }, 20.0));
    ASSERT_TRUE(waitUntil([&] { return desktop->workspace().frontmostApplication()->pid == pids["Other"]; }, 5.0));
    // Taken once the layout is final and before anything is hidden; the positions at the end are
    // compared with this.
    const auto before = read();
    ASSERT_EQ(workspaceFocus("1"), "Tiled two") << session.tree();

    const std::vector<std::string> hidden{"Tiled one", "Tiled two", "Tiled three", "Floating"};
    for (const auto& title : hidden) ASSERT_TRUE(desktop->workspace().hide(pids[title])) << title;
    // Only "Other" is left on a workspace.
    ASSERT_TRUE(waitUntil([&] { return read().size() == 1; }, 5.0)) << session.tree();

    // The app ends and starts again: only what sway keeps with each window says where it was.
    subscription.reset();
    desktop.reset();
    // The second backend has hidden nothing itself, so it can know about these windows only from
    // what sway stores with them.
    open();
    for (const auto& title : hidden) {
        const auto app = desktop->workspace().application(pids[title]);
        // hiddenByUs has to come from the mark on the window, since this backend has no memory of
        // hiding it.
        ASSERT_TRUE(app->isHidden && app->hiddenByUs) << title;
    }
    // One the user put in the scratchpad is theirs.
    session.command(R"([title="^Other$"] move scratchpad)");
    ASSERT_TRUE(waitUntil([&] { return desktop->workspace().application(pids["Other"])->isHidden; }, 5.0));
    EXPECT_FALSE(desktop->workspace().application(pids["Other"])->hiddenByUs);
    // A window comes out of the scratchpad floating, so it is tiled again to put workspace 2 back
    // as it was.
    session.command(R"([title="^Other$"] scratchpad show, floating disable)");
    ASSERT_TRUE(waitUntil([&] { return !desktop->workspace().application(pids["Other"])->isHidden; }, 5.0));
    // Shown back in the order they went (sway places a tiled window beside the one its workspace
    // focuses); the floating one first.
    for (const auto& title : {"Floating", "Tiled one", "Tiled two", "Tiled three"})
        ASSERT_TRUE(desktop->workspace().unhide(pids[title])) << title;
    ASSERT_TRUE(waitUntil([&] { return read().size() == 5; }, 5.0)) << session.tree();
    // The count says only that the windows are back, not that their places and sizes have settled.
    spin(0.3);
    const auto after = read();
    for (const auto& title : hidden) {
        SCOPED_TRACE(title);
        // They must return to workspace 1 although the user is on workspace 2.
        EXPECT_EQ(after.at(title).workspace, "1");
        EXPECT_EQ(after.at(title).floating, before.at(title).floating);
        EXPECT_EQ(after.at(title).bounds, before.at(title).bounds);
    }
    EXPECT_EQ(workspaceFocus("1"), "Tiled two") << session.tree();
    EXPECT_EQ(desktop->workspace().frontmostApplication()->pid, pids["Other"]);
    EXPECT_EQ(session.tree().find("_stillwend_hidden"), std::string::npos) << "a mark was left behind";
}

// A sway too busy to answer while the backend opens (as at a loaded login) is waited for: the
// backend becomes available once sway answers, rather than the session having none.
TEST_F(SwayFixture, ABackendOpenedWhileSwayIsTooBusyToAnswerBecomesAvailableOnceItAnswers) {
    const pid_t standin = startStandin("Standin one");
    // There is no backend yet, so the test looks for the title in the raw tree. The window must
    // exist before sway is paused, as a stopped sway could not open it.
    ASSERT_TRUE(waitUntil([&] { return session.tree().find("Standin one") != std::string::npos; }, 20.0));
    const auto environment = session.environment();
    // Opening runs on this same thread, so it has to give up waiting by itself; if it waited
    // without limit, hold(false) would never be reached.
    session.hold(true);
    auto opening = linux_backend::openSwayDesktop({environment, runLoop, clocks, logger, *entries});
    session.hold(false);
    // A backend must be handed back even though sway answered nothing while it was being opened.
    ASSERT_TRUE(opening.backend) << opening.reason;
    desktop = std::move(opening.backend);
    EXPECT_FALSE(desktop->workspace().isAvailable()); // the subscription went unanswered
    const auto start = std::chrono::steady_clock::now();
    // This window was there before the backend was, so finding it shows that the late start reads
    // the windows already open and not just new ones.
    ASSERT_TRUE(waitUntil([&] { return desktop->workspace().application(standin).has_value(); }, 20.0))
        << opening.reason;
    std::printf("available %.2f s after sway went on\n", secondsSince(start));
    EXPECT_TRUE(desktop->workspace().isAvailable());
    EXPECT_EQ(onScreenOf(standin).size(), 1u);
    // Its events come as before.
    ASSERT_TRUE(desktop->workspace().hide(standin));
    EXPECT_TRUE(waitUntil([&] { return onScreenOf(standin).empty(); }, 5.0)) << session.tree();
}

// The developer probe answers from the same backend.
TEST_F(SwayFixture, PlatformProbeAnswersTruly) {
    const pid_t standin = startStandin("Standin one");
    open();
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).size() == 1; }, 20.0));
    // Runs the probe program once inside the session and returns its output as JSON. Each call is
    // a new process, so nothing carries over from one command to the next except through sway.
    auto run = [&](const std::vector<std::string>& args) {
        const auto out = session.dir / "probe.json";
        std::vector<std::string> argv{CORVE_PROBE_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs, cenv;
        // These pointers lead into the strings of argv, and the ones below into env, so neither
        // list may change before the spawn. Both arrays must end with a null pointer.
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        // A copy, because the spawn call takes writable pointers and the session hands out its
        // list as const.
        auto env = session.clientEnvironment();
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With a file the program can write any amount before it is read, whereas a full pipe
        // would block it while the test waits for its end. Truncating matters because each run
        // uses the same file, and a shorter answer would otherwise keep the tail of a longer one.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargs.data(), cenv.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::ifstream in(out);
        // The last argument turns exceptions off, so output that is not JSON gives a discarded
        // value instead of throwing here.
        return nlohmann::json::parse(in, nullptr, false);
    };
    const auto sessionAnswer = run({"session"});
    // The default makes a missing key fail the comparison rather than throw.
    EXPECT_EQ(sessionAnswer.value("backend", ""), "sway");
    EXPECT_EQ(run({"frontmost"})["app"].value("pid", 0), standin);
    EXPECT_EQ(run({"windows"})["windows"].size(), 1u);
    // The probe reports only that it made the request. Whether it worked is checked through the
    // fixture's own backend, which lives in another process.
    EXPECT_TRUE(run({"hide", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).empty(); }, 5.0));
    // The window is in the scratchpad by now, so activating it has to bring it back on screen as
    // well.
    EXPECT_TRUE(run({"activate", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).size() == 1; }, 5.0));
    EXPECT_TRUE(run({"terminate", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return hasExited(standin); }, 10.0));
}

} // namespace
} // namespace platform::testing
