// The KWin backend on a real headless KWin (kwin_wayland --virtual) with its own private session
// bus, and the stand-in as the native Wayland application. Skipped, saying why, where KWin cannot
// run.
#include <gtest/gtest.h>

#include <QDBusPendingCall>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/SchemeHandler.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"
#include "platform/linux/tests/wayland/KWinSession.hpp"
#include "platform/linux/wayland/FakeInputKeys.hpp"

namespace platform::testing {
namespace {

// Holds one private KWin session and one backend opened on it for a single test. The order of the
// members matters: they are destroyed in reverse, so the run loop, clocks, logger and entries
// handed to the backend outlive `desktop`, and `session`, declared first, ends KWin and the bus
// last.
struct KWinFixture : ::testing::Test {
    void SetUp() override {
        // The macro returns from SetUp when KWin cannot run, so open() never dereferences a
        // session bus that was not made. GoogleTest then leaves out the test body but still calls
        // TearDown, which finds `desktop` empty.
        CORVE_REQUIRE_KWIN(session);
        std::printf("headless KWin up in %.2f s\n", session.startedIn);
        open();
    }

    // Opens a backend on the running session and starts recording its workspace events. SetUp
    // calls it first; a test may call it again for a second start within the same process, after
    // resetting `subscription` and `desktop`.
    void open() {
        const auto environment = session.environment();
        const auto start = std::chrono::steady_clock::now();
        auto opening =
            linux_backend::openKWinDesktop({environment, runLoop, clocks, logger, entries}, *session.bus, *session.bus);
        ASSERT_TRUE(opening.backend) << opening.reason;
        std::printf("script loaded and reporting after %.2f s\n", secondsSince(start));
        desktop = std::move(opening.backend);
        subscription = desktop->workspace().observe(
            [this](WorkspaceEvent e, const RunningApp& app) { events.emplace_back(e, app.pid); });
    }

    // The backend goes here, while the session's KWin and bus still run, and not later among the
    // members' destructors.
    void TearDown() override { desktop.reset(); }

    pid_t startStandin(const std::string& title) { return session.start({CORVE_STANDIN_PATH, "--title", title}); }

    // Searches everything recorded since the fixture was made, as `events` is not cleared. It
    // therefore suits the first activation of a pid; for a later one of the same pid it would be
    // true at once, and the tests ask frontmostApplication() instead.
    bool sawEvent(WorkspaceEvent event, pid_t pid) const {
        return std::find(events.begin(), events.end(), std::make_pair(event, static_cast<int>(pid))) != events.end();
    }

    std::vector<WindowInfo> onScreenOf(pid_t pid) {
        std::vector<WindowInfo> result;
        // A query that yields no value counts as no windows, so a wait for a given number of them
        // simply goes on polling.
        for (const auto& w : desktop->windowServer().windows(true).value_or(std::vector<WindowInfo>{}))
            if (w.ownerPID == pid) result.push_back(w);
        return result;
    }

    KWinSession session;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    CapturingLogger logger;
    linux_backend::DesktopEntryIndex entries{linux_backend::DesktopEntryOptions{}};
    std::unique_ptr<linux_backend::DesktopBackend> desktop;
    Subscription subscription;
    std::vector<std::pair<WorkspaceEvent, int>> events;
};

TEST_F(KWinFixture, TheScriptReportsAndSteersANativeWaylandApp) {
    auto& workspace = desktop->workspace();
    auto start = std::chrono::steady_clock::now();
    const pid_t first = startStandin("Standin one");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, first); }, 20.0));
    std::printf("launch seen and activated after %.2f s\n", secondsSince(start));
    EXPECT_EQ(workspace.frontmostApplication()->pid, first);
    ASSERT_EQ(onScreenOf(first).size(), 1u);
    const auto screens = desktop->windowServer().screens();
    ASSERT_EQ(screens.size(), 1u);
    // The size comes from the --width 1280 and --height 800 that KWinSession passes to KWin.
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));

    const pid_t second = startStandin("Standin two");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, second); }, 20.0));

    // Hide minimizes the app's windows; unhide brings back what was minimized.
    ASSERT_TRUE(workspace.hide(first));
    // A true result from hide() says the request was taken; the window leaves the list later, so
    // the effect is polled for. The same holds for unhide() and activate() below.
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).empty(); }, 5.0));
    EXPECT_TRUE(workspace.application(first)->isHidden);
    ASSERT_TRUE(workspace.unhide(first));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).size() == 1; }, 5.0));
    EXPECT_FALSE(workspace.application(first)->isHidden);

    // Puts the second app in front first, so that the activation of the first one timed below is a
    // real change.
    ASSERT_TRUE(workspace.activate(second));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == second; }, 5.0));
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(workspace.activate(first));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == first; }, 5.0));
    std::printf("activation reported after %.3f s\n", secondsSince(start));

    // Another connection cannot tell the backend what is active.
    {
        const QString name = "corve-kwin-intruder";
        // A connection under a name of its own gets its own unique bus name, so the backend sees a
        // sender other than KWin although the call comes from this very process.
        auto intruder = QDBusConnection::connectToBus(QString::fromStdString(session.busAddress), name);
        // Addressed to the unique name of the connection that open() gave the backend, at the path
        // and interface its script reports to.
        auto forged = QDBusMessage::createMethodCall(session.bus->baseService(), linux_backend::kKWinScriptPath,
                                                     linux_backend::kKWinScriptInterface, "report");
        // An empty report is the telling one: if it were taken, both apps would vanish from the
        // workspace, which the two checks after this block would notice.
        forged << QString(R"({"windows": [], "outputs": []})");
        // Sent without blocking because the receiver lives in this process too: a blocking call
        // would hold up the thread that has to answer it.
        QDBusPendingCall pending = intruder.asyncCall(forged, 5000);
        ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        EXPECT_EQ(pending.reply().errorName(), "org.freedesktop.DBus.Error.AccessDenied");
        QDBusConnection::disconnectFromBus(name);
    }
    EXPECT_EQ(workspace.runningApplications().size(), 2u);
    EXPECT_EQ(workspace.frontmostApplication()->pid, first);

    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(workspace.terminate(second));
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::terminated, second); }, 10.0));
    ASSERT_TRUE(waitUntil([&] { return hasExited(second); }, 10.0));
    std::printf("terminated after %.2f s\n", secondsSince(start));
    // Once ended, the app is gone from the workspace's lookup as well, not merely marked by an
    // event.
    EXPECT_FALSE(workspace.application(second));
}

// A run of the app that was killed leaves its script loaded in KWin, answering no one: the next
// start unloads it, and leaves the script of a run that goes on.
TEST_F(KWinFixture, TheScriptOfAKilledRunIsUnloadedAtTheNextStart) {
    const pid_t killed = session.start({CORVE_PROBE_PATH, "watch", "60"});
    const pid_t running = session.start({CORVE_PROBE_PATH, "watch", "60"});
    // Script names carry the pid of the process that loaded them, which is how a leftover can be
    // told from the script of a live run.
    const QString left = QString("corve-%1").arg(killed), kept = QString("corve-%1").arg(running);
    // Both scripts must be loaded before the kill; otherwise there might be nothing left behind to
    // clean up.
    ASSERT_TRUE(waitUntil([&] { return session.isScriptLoaded(left) && session.isScriptLoaded(kept); }, 20.0));
    ::kill(killed, SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return hasExited(killed); }, 10.0));
    // Confirms the premise: SIGKILL gave the process no chance to unload, and KWin keeps the
    // script after its owner has died.
    ASSERT_TRUE(session.isScriptLoaded(left));

    // The subscription is released before the backend it came from; open() then plays the next
    // start of the app.
    subscription.reset();
    desktop.reset();
    open();
    EXPECT_TRUE(waitUntil([&] { return !session.isScriptLoaded(left); }, 5.0));
    EXPECT_TRUE(logger.saw("unloaded the KWin script " + left.toStdString()));
    EXPECT_TRUE(session.isScriptLoaded(kept));
}

// KWin started again while the app runs: the backend loads its script into the new KWin and the
// workspace comes back by itself, each step told in the log.
TEST_F(KWinFixture, AKWinStartedAgainIsTakenUpWithoutARestartOfTheApp) {
    auto& workspace = desktop->workspace();
    const pid_t first = startStandin("Standin one");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, first); }, 20.0));
    ASSERT_TRUE(session.restartKWin());
    // restartKWin() returns once the socket exists and KWin's bus name has an owner, so the time
    // measured from here is the backend's recovery, not KWin's start.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return logger.saw("the compositor answers again"); }, 15.0))
        << "the workspace did not come back after KWin started again";
    std::printf("the workspace is back %.2f s after KWin took its name again\n", secondsSince(start));
    EXPECT_TRUE(logger.saw("the compositor stopped answering"));
    EXPECT_TRUE(workspace.isAvailable());
    const auto screens = desktop->windowServer().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));

    const pid_t second = startStandin("Standin two");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, second); }, 20.0));
    ASSERT_TRUE(workspace.hide(second));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(second).empty(); }, 5.0));
    ASSERT_TRUE(workspace.unhide(second));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(second).size() == 1; }, 5.0));
}

// Any program of the user may unload our script over the bus: it is loaded again at once, with one
// line in the log, and the app's windows are steered again.
TEST_F(KWinFixture, AnUnloadedScriptIsLoadedAgain) {
    auto& workspace = desktop->workspace();
    const pid_t first = startStandin("Standin one");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, first); }, 20.0));
    // The backend runs inside the test's process, so its script is named after our own pid.
    const QString plugin = QString("corve-%1").arg(::getpid());
    // The second round shows that a script which was itself loaded again is still watched.
    for (int round = 0; round < 2; ++round) {
        auto unload =
            QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript");
        unload << plugin;
        ASSERT_EQ(session.bus->call(unload, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil([&] { return session.isScriptLoaded(plugin); }, 10.0)) << "round " << round;
        const double took = secondsSince(start);
        std::printf("round %d: loaded again after %.2f s\n", round + 1, took);
        // The target is 2 s; sanitizers on a loaded machine get a margin.
        EXPECT_LT(took, 8.0);
        // The backend takes requests again once its own load was answered.
        ASSERT_TRUE(waitUntil([&] { return workspace.hide(first); }, 10.0)) << "round " << round;
        ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).empty(); }, 10.0)) << "round " << round;
        ASSERT_TRUE(workspace.unhide(first));
        ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).size() == 1; }, 10.0)) << "round " << round;
    }
    // Exactly one line for each of the two rounds: a repeated attempt that logged again would fail
    // here.
    EXPECT_EQ(logger.count("our KWin script was unloaded; loading it again"), 2);
}

// The developer probe, as a program of the session, finds KWin by itself and answers from it.
TEST_F(KWinFixture, PlatformProbeChoosesKWinAndAnswers) {
    const pid_t standin = startStandin("Standin one");
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).size() == 1; }, 20.0));
    // Runs the probe to its end with the session's environment and parses what it printed.
    // Standard output goes to a file, truncated on each run, and standard error is dropped.
    // Waiting for the exit before reading ensures the JSON is complete.
    auto run = [&](const std::vector<std::string>& args) {
        const auto out = session.dir / "probe.json";
        std::vector<std::string> argv{CORVE_PROBE_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        // These hold pointers into the strings of `argv` and `env`, so neither vector may change
        // before the spawn. Both arrays end with the null pointer posix_spawn requires.
        std::vector<char*> cargs, cenv;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        auto env = session.clientEnvironment();
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargs.data(), cenv.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::ifstream in(out);
        // With exceptions turned off, malformed output gives a discarded JSON value instead of
        // throwing.
        return nlohmann::json::parse(in, nullptr, false);
    };
    EXPECT_EQ(run({"session"}).value("backend", ""), "kwin");
    EXPECT_EQ(run({"windows"})["windows"].size(), 1u);
    EXPECT_TRUE(run({"hide", std::to_string(standin)}).value("requested", false));
    // The probe's answer tells that it made the request; the effect is checked through the
    // fixture's own backend, a separate client of the same KWin.
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).empty(); }, 5.0));
    // Activating also brings back the window that hide minimized, with no unhide in between.
    EXPECT_TRUE(run({"activate", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).size() == 1; }, 5.0));
    EXPECT_EQ(run({"frontmost"})["app"].value("pid", 0), standin);
    EXPECT_TRUE(run({"terminate", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return hasExited(standin); }, 10.0));
}

// Keys through KWin's fake input reach the focused window only for a program whose desktop entry
// grants it (the entry the app writes, here naming this test's program), and only while the backend
// says that window has the focus.
TEST_F(KWinFixture, FakeInputTypesIntoTheFocusedWindowOnlyWithTheEntrysGrant) {
    const auto keysFile = session.dir / "keys.txt";
    const pid_t standin = session.start({CORVE_STANDIN_PATH, "--title", "Keys", "--keys", keysFile.string()});
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, standin); }, 20.0));
    const auto waylandSocket = (session.dir / "runtime" / session.socket).string();
    auto focus = desktop->focusReader();
    ASSERT_TRUE(focus);
    ASSERT_TRUE(waitUntil([&] { return focus() && focus()->pid == standin; }, 5.0));
    EXPECT_EQ(focus()->title, "Keys");

    std::string whyNot;
    // The fixture's session leaves KWin's permission checks on, so without a desktop entry the
    // open must fail and give its reason.
    EXPECT_FALSE(linux_backend::FakeInputKeys::open(waylandSocket, {}, focus, whyNot));
    EXPECT_NE(whyNot.find("offers no fake input"), std::string::npos) << whyNot;

    std::error_code ignored;
    // The entry has to name the program that connects, which here is the test binary itself.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    // Written below the session's XDG_DATA_HOME, where this KWin looks for applications, and not
    // into the user's own folder.
    const auto entry = linux_backend::SchemeHandler{"corve", "com.tembrook.corve.mac.desktop", "Stillwend", self,
                                                    session.dir / "data/applications", session.dir / "mimeapps.list"};
    ASSERT_FALSE(entry.install());
    // KWin reads the entries again once it sees their folder changed.
    std::unique_ptr<linux_backend::FakeInputKeys> keys;
    const auto start = std::chrono::steady_clock::now();
    // Each try opens anew, as the grant comes at some moment after the write; `whyNot` keeps the
    // reason of the last refusal for the failure message.
    ASSERT_TRUE(waitUntil(
        [&] {
            keys = linux_backend::FakeInputKeys::open(waylandSocket, {}, focus, whyNot);
            return keys != nullptr;
        },
        10.0))
        << whyNot;
    std::printf("fake input granted %.2f s after the entry was written\n", secondsSince(start));

    auto stillFocused = [&] { return focus() && focus()->pid == standin; };
    // Mixes upper case, digits, quotes and shifted punctuation, so that typing it right needs the
    // modifiers as well as the plain keys.
    const std::string text = "https://Example.org/a?b=1&c=\"x\"";
    ASSERT_TRUE(keys->canType(text));
    EXPECT_FALSE(keys->canType("caf\u00e9\u4e2d"));
    EXPECT_FALSE(keys->canType("tab\there"));
    ASSERT_TRUE(keys->press(linux_backend::BrowserKeys::Chord::focusAddress));
    ASSERT_TRUE(keys->type(text, stillFocused));
    ASSERT_TRUE(keys->press(linux_backend::BrowserKeys::Chord::pressReturn));
    auto typed = [&] {
        std::ifstream in(keysFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string expected = "^L" + text + "\n";
    EXPECT_TRUE(waitUntil([&] { return typed() == expected; }, 5.0)) << typed();

    // Text longer than one chunk stops where the check first fails.
    int checks = 0;
    // The check passes on its first call (1 < 2) and fails on its second (2 < 2), so of the 40
    // letters the first chunk of 32 is typed, the other 8 are not, and type() returns false.
    EXPECT_FALSE(keys->type(std::string(40, 'z'), [&] { return ++checks < 2; }));
    EXPECT_TRUE(waitUntil([&] { return typed() == expected + std::string(32, 'z'); }, 5.0)) << typed();
}

} // namespace
} // namespace platform::testing
