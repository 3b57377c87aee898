// The KWin backend against a stand-in KWin on a private session bus: the script is loaded and
// started with the app's own bus name in it and unloaded at the end, the reports make the
// workspace, requests reach the script, and only KWin's connection is heard.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <signal.h>

#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using namespace platform;
using namespace platform::linux_backend;
using platform::testing::PrivateBuses;
using platform::testing::waitUntil;
using json = nlohmann::json;

// Two programs that own windows, so that the workspace can read their processes.
struct Programs {
    explicit Programs(PrivateBuses& buses)
        : editor(buses.start({"sleep", "300"})), player(buses.start({"sleep", "300"})) {}
    pid_t editor, player;
};

json window(const std::string& id, pid_t pid, const std::string& appID, bool active, std::string output = "Virtual-1",
            json frame = {{"x", 100}, {"y", 100}, {"width", 400}, {"height", 300}}) {
    return {{"id", id},
            {"resourceClass", appID},
            {"desktopFileName", appID},
            {"pid", pid},
            {"caption", appID + " window"},
            {"frame", frame},
            {"output", output},
            {"active", active},
            {"minimized", false},
            {"onCurrentDesktop", true},
            {"keepAbove", false}};
}

class KWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend has a connection of its own; the test's (buses.session) is "another connection".
        connectionName_ = QString("corve-kwin-backend-%1").arg(++counter_);
        backendBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(buses.sessionAddress), connectionName_));
        ASSERT_TRUE(backendBus_->isConnected());
        environment.runtimeDir = (buses.dir / "runtime").string();
    }

    void TearDown() override {
        backend.reset();
        backendBus_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);
    }

    void startFake(std::vector<std::string> env = {}) {
        buses.start({"/usr/bin/python3", CORVE_FAKE_KWIN_PATH}, env);
        ASSERT_TRUE(PrivateBuses::waitForName(*buses.session, "org.kde.KWin"));
    }

    QDBusMessage fake(const char* method, const QList<QVariant>& arguments = {}) {
        auto m = QDBusMessage::createMethodCall("org.kde.KWin", "/Fake", "test.FakeKWin", method);
        m.setArguments(arguments);
        return buses.session->call(m, QDBus::Block, 5000);
    }
    QStringList fakeList(const char* method) { return fake(method).arguments().value(0).toStringList(); }
    // The script's file in the runtime folder (only the record of the loaded script stays there).
    bool noScriptFile() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(buses.dir / "runtime"))
            if (entry.path().extension() == ".js") return false;
        return true;
    }
    void setWindows(const json& windows) {
        ASSERT_EQ(fake("SetWindows", {QString::fromStdString(windows.dump())}).type(), QDBusMessage::ReplyMessage);
    }

    DesktopOpening open(KWinOptions options = {}) {
        const DesktopContext context{environment, runLoop, clocks, logger, entries};
        return openKWinDesktop(context, *backendBus_, *buses.system, options);
    }

    bool requested(const json& request) {
        return waitUntil([&] {
            for (const auto& text : fakeList("Requests"))
                if (json::parse(text.toStdString(), nullptr, false) == request) return true;
            return false;
        });
    }

    PrivateBuses buses;
    SessionEnvironment environment;
    QtRunLoop runLoop;
    LinuxClocks clocks;
    platform::testing::RecordingLogger logger;
    DesktopEntryIndex entries{DesktopEntryOptions{}};
    std::unique_ptr<DesktopBackend> backend;

private:
    static inline int counter_ = 0;
    QString connectionName_;
    std::unique_ptr<QDBusConnection> backendBus_;

protected:
    QDBusConnection& backendBus() { return *backendBus_; }
};

TEST_F(KWinTest, LoadsItsScriptServesTheReportsAndUnloadsAtTheEnd) {
    startFake();
    Programs programs(buses);
    setWindows(json::array({window("{a}", programs.editor, "org.example.editor", true),
                            window("{b}", programs.player, "org.example.player", false)}));
    auto opening = open();
    ASSERT_TRUE(opening.backend) << opening.reason;
    backend = std::move(opening.backend);

    // Our own bus name is in the script KWin got, and nothing else was filled in.
    const auto script = fake("Script").arguments().value(0).toString();
    EXPECT_TRUE(script.contains("var app = \"" + backendBus().baseService() + "\";"));
    EXPECT_FALSE(script.contains("@CORVE_SERVICE@"));
    const auto plugin = QString("corve-%1").arg(::getpid());
    const auto calls = fakeList("Calls");
    EXPECT_TRUE(calls.contains("loadScript " + plugin)) << calls.join(", ").toStdString();
    EXPECT_TRUE(calls.contains("start"));
    // The file KWin read is gone once the script runs.
    EXPECT_TRUE(noScriptFile());

    auto& workspace = backend->workspace();
    ASSERT_TRUE(workspace.isAvailable());
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication().has_value(); }));
    EXPECT_EQ(workspace.frontmostApplication()->pid, programs.editor);
    EXPECT_EQ(workspace.frontmostApplication()->bundleID, "org.example.editor");
    EXPECT_EQ(workspace.runningApplications().size(), 2u);
    const auto screens = backend->windowServer().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].visibleFrame.height, 760);

    // A report of another active window makes it the frontmost, and the observers hear of it.
    std::vector<std::pair<WorkspaceEvent, std::int32_t>> events;
    auto subscription = workspace.observe([&](WorkspaceEvent e, const RunningApp& app) {
        events.push_back({e, app.pid});
    });
    setWindows(json::array({window("{b}", programs.player, "org.example.player", true),
                            window("{a}", programs.editor, "org.example.editor", false)}));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == programs.player; }));
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events.back(), std::make_pair(WorkspaceEvent::activated, static_cast<std::int32_t>(programs.player)));

    backend.reset();
    EXPECT_TRUE(fakeList("Calls").contains("unloadScript " + plugin));
}

TEST_F(KWinTest, ACallFromAnotherConnectionIsRefused) {
    startFake();
    Programs programs(buses);
    setWindows(json::array({window("{a}", programs.editor, "org.example.editor", true)}));
    auto opening = open();
    ASSERT_TRUE(opening.backend) << opening.reason;
    backend = std::move(opening.backend);
    ASSERT_TRUE(waitUntil([&] { return backend->workspace().frontmostApplication().has_value(); }));

    // Another program claims a different window is active, or fetches the requests meant for the script.
    const auto forged = json{{"windows", json::array({window("{x}", programs.player, "org.example.player", true)})}};
    for (const auto& [method, arguments] : std::vector<std::pair<QString, QList<QVariant>>>{
             {"report", {QString::fromStdString(forged.dump())}}, {"next", {}}}) {
        auto m =
            QDBusMessage::createMethodCall(backendBus().baseService(), kKWinScriptPath, kKWinScriptInterface, method);
        m.setArguments(arguments);
        // The backend answers on this thread's loop: the call must not block it.
        QDBusPendingCall pending = buses.session->asyncCall(m, 5000);
        ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        const auto reply = pending.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method.toStdString();
        EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.AccessDenied") << method.toStdString();
    }
    platform::testing::spin(0.3);
    EXPECT_EQ(backend->workspace().frontmostApplication()->pid, programs.editor);
    EXPECT_EQ(backend->workspace().runningApplications().size(), 1u);
}

TEST_F(KWinTest, HideActivateCloseAndTheBlockScreenReachTheScript) {
    startFake();
    Programs programs(buses);
    const auto own = static_cast<pid_t>(::getpid());
    setWindows(json::array({window("{a1}", programs.editor, "org.example.editor", true),
                            window("{a2}", programs.editor, "org.example.editor", false),
                            window("{b}", programs.player, "org.example.player", false, "Virtual-2",
                                   {{"x", 1300}, {"y", 20}, {"width", 400}, {"height", 300}})}));
    auto opening = open();
    ASSERT_TRUE(opening.backend) << opening.reason;
    backend = std::move(opening.backend);
    auto& workspace = backend->workspace();
    ASSERT_TRUE(waitUntil([&] { return workspace.runningApplications().size() == 2; }));

    // Hiding minimizes every window of the app; the next report shows it hidden.
    ASSERT_TRUE(workspace.hide(programs.editor));
    EXPECT_TRUE(requested({{"op", "minimize"}, {"id", "{a1}"}}));
    EXPECT_TRUE(requested({{"op", "minimize"}, {"id", "{a2}"}}));
    ASSERT_TRUE(waitUntil([&] { return workspace.application(programs.editor)->isHidden; }));
    const auto onScreen = backend->windowServer().windows(true);
    ASSERT_TRUE(onScreen);
    EXPECT_EQ(onScreen->size(), 1u);

    // Unhiding brings back what we minimized.
    ASSERT_TRUE(workspace.unhide(programs.editor));
    EXPECT_TRUE(requested({{"op", "unminimize"}, {"id", "{a1}"}}));
    ASSERT_TRUE(waitUntil([&] { return !workspace.application(programs.editor)->isHidden; }));

    ASSERT_TRUE(workspace.activate(programs.player));
    EXPECT_TRUE(requested({{"op", "activate"}, {"id", "{b}"}}));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == programs.player; }));

    // The block screen: this process's window of that title, full screen on the output of the
    // blocked app's frame, and the focus given back when it leaves.
    auto* panel = backend->panelHost();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->present("Block", Rect{1300, 20, 400, 300}));
    setWindows(json::array({window("{b}", programs.player, "org.example.player", true, "Virtual-2"), [&] {
                                auto w = window("{p}", own, "corve", false);
                                w["caption"] = "Block";
                                return w;
                            }()}));
    EXPECT_TRUE(requested({{"op", "present"}, {"id", "{p}"}, {"output", "Virtual-2"}}));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == own; }));
    panel->withdraw();

    ASSERT_TRUE(workspace.terminate(programs.player));
    EXPECT_TRUE(requested({{"op", "close"}, {"id", "{b}"}}));
    ASSERT_TRUE(waitUntil([&] { return !workspace.application(programs.player); }));
}

// KWin reports whenever a window changes, also between fetching a request and carrying it out; and
// the app may ask to show a window before KWin has reported it hidden. Either way what the app
// hid comes back when it asks.
TEST_F(KWinTest, WhatWasHiddenComesBackAlsoWhenReportsAndRequestsCross) {
    startFake();
    Programs programs(buses);
    auto windows = json::array({window("{a}", programs.editor, "org.example.editor", false),
                                window("{b}", programs.player, "org.example.player", true)});
    setWindows(windows);
    auto opening = open();
    ASSERT_TRUE(opening.backend) << opening.reason;
    backend = std::move(opening.backend);
    auto& workspace = backend->workspace();
    ASSERT_TRUE(waitUntil([&] { return workspace.runningApplications().size() == 2; }));
    const auto hold = [&](bool held) { ASSERT_EQ(fake("Hold", {held}).type(), QDBusMessage::ReplyMessage); };
    const auto waiting = [&](const json& request) {
        return waitUntil([&] {
            for (const auto& text : fakeList("Waiting"))
                if (json::parse(text.toStdString(), nullptr, false) == request) return true;
            return false;
        });
    };
    const auto editorAt = [&](double x) {
        return waitUntil([&] {
            for (const auto& w : backend->windowServer().windows(false).value_or(std::vector<WindowInfo>{}))
                if (w.ownerPID == programs.editor && w.bounds.x == x) return true;
            return false;
        });
    };

    // A move of the editor, reported while KWin still holds the hide: the report shows it unhidden.
    hold(true);
    ASSERT_TRUE(workspace.hide(programs.editor));
    ASSERT_TRUE(waiting({{"op", "minimize"}, {"id", "{a}"}}));
    windows[0]["frame"]["x"] = 150;
    setWindows(windows);
    ASSERT_TRUE(editorAt(150));
    hold(false);
    ASSERT_TRUE(waitUntil([&] { return workspace.application(programs.editor)->isHidden; }));
    ASSERT_TRUE(workspace.unhide(programs.editor));
    EXPECT_TRUE(requested({{"op", "unminimize"}, {"id", "{a}"}}));
    ASSERT_TRUE(waitUntil([&] { return !workspace.application(programs.editor)->isHidden; }));

    // Shown again before KWin got to the hide: the two are carried out in order.
    hold(true);
    ASSERT_TRUE(workspace.hide(programs.editor));
    ASSERT_TRUE(waiting({{"op", "minimize"}, {"id", "{a}"}}));
    ASSERT_TRUE(workspace.unhide(programs.editor));
    hold(false);
    ASSERT_TRUE(waitUntil([&] { return fakeList("Requests").size() >= 4; }));
    platform::testing::spin(0.3);
    EXPECT_FALSE(workspace.application(programs.editor)->isHidden);
    EXPECT_EQ(workspace.frontmostApplication()->pid, programs.player); // shown without the focus
}

TEST_F(KWinTest, NoBackendWhereKWinOrItsScriptDoesNotAnswer) {
    struct Case {
        const char* what;
        bool fake;
        std::vector<std::string> env;
        const char* reason;
    };
    const Case cases[] = {
        {"no KWin on the bus", false, {}, "org.kde.KWin is not on the session bus"},
        {"a script that never reports", true, {"FAKE_KWIN_SILENT=1"}, "sent no report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fake) startFake(c.env);
        const auto start = std::chrono::steady_clock::now();
        auto opening = open(KWinOptions{.firstReportSeconds = 1.0});
        std::printf("%s: %.2f s\n", c.what, platform::testing::secondsSince(start));
        EXPECT_FALSE(opening.backend);
        EXPECT_NE(opening.reason.find(c.reason), std::string::npos) << opening.reason;
        if (c.fake) {
            // The script that did not work is not left behind in KWin, nor its file.
            EXPECT_TRUE(fakeList("Calls").contains(QString("unloadScript corve-%1").arg(::getpid())));
            EXPECT_TRUE(noScriptFile());
        }
    }
}

// A KWin too busy to answer while the backend opens (as at a loaded login) is waited for: the
// backend becomes available with the script's first report, rather than the session having none.
TEST_F(KWinTest, ABackendOpenedWhileKWinIsTooBusyToAnswerBecomesAvailableOnceItAnswers) {
    const pid_t kwin = buses.start({"/usr/bin/python3", CORVE_FAKE_KWIN_PATH});
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.session, "org.kde.KWin"));
    Programs programs(buses);
    setWindows(json::array({window("{a}", programs.editor, "org.example.editor", true)}));
    ASSERT_EQ(::kill(kwin, SIGSTOP), 0);
    auto opening = open(KWinOptions{.firstReportSeconds = 1.0});
    ::kill(kwin, SIGCONT);
    ASSERT_TRUE(opening.backend) << opening.reason;
    backend = std::move(opening.backend);
    auto& workspace = backend->workspace();
    EXPECT_FALSE(workspace.isAvailable()); // nothing was answered yet
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return workspace.application(programs.editor).has_value(); }, 20.0))
        << fakeList("Calls").join(", ").toStdString();
    std::printf("available %.2f s after KWin went on\n", platform::testing::secondsSince(start));
    EXPECT_EQ(workspace.frontmostApplication()->pid, programs.editor);
    EXPECT_TRUE(noScriptFile());
    // Requests reach the script as usual.
    ASSERT_TRUE(workspace.hide(programs.editor));
    EXPECT_TRUE(requested({{"op", "minimize"}, {"id", "{a}"}}));
}

TEST_F(KWinTest, KWinGoingAwayLeavesTheWorkspaceUnavailable) {
    const pid_t kwin = buses.start({"/usr/bin/python3", CORVE_FAKE_KWIN_PATH});
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.session, "org.kde.KWin"));
    auto opening = open();
    ASSERT_TRUE(opening.backend) << opening.reason;
    backend = std::move(opening.backend);
    ASSERT_TRUE(backend->workspace().isAvailable());
    platform::testing::endProcess(kwin);
    ASSERT_TRUE(waitUntil([&] { return !backend->workspace().isAvailable(); }));
    EXPECT_FALSE(backend->windowServer().windows(false));
}

TEST(KWinReport, ReadsTheScriptsReport) {
    const auto state = parseKWinReport(R"({"windows": [
        {"id": "{1}", "desktopFileName": "org.kde.konsole.desktop", "resourceClass": "konsole", "pid": 10,
         "caption": "Shell", "frame": {"x": 1, "y": 2, "width": 3, "height": 4}, "output": "DP-1",
         "active": true, "minimized": false, "onCurrentDesktop": true},
        {"id": "{2}", "desktopFileName": "", "resourceClass": "xterm", "pid": 11, "minimized": true},
        {"id": "{3}", "resourceClass": "firefox", "pid": 12, "onCurrentDesktop": false},
        {"desktopFileName": "no id"}, 7],
        "outputs": [{"name": "DP-1", "frame": {"x": 0, "y": 0, "width": 1920, "height": 1080},
                     "visibleFrame": {"x": 0, "y": 0, "width": 1920, "height": 1040}}]})");
    ASSERT_TRUE(state);
    ASSERT_EQ(state->windows.size(), 3u);
    const auto& konsole = state->windows[0];
    EXPECT_EQ(konsole.appID, "org.kde.konsole");
    EXPECT_EQ(konsole.title, "Shell");
    EXPECT_EQ(konsole.pid, 10);
    EXPECT_TRUE(konsole.focused);
    EXPECT_TRUE(konsole.onScreen);
    EXPECT_EQ(konsole.bounds, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(konsole.output, "DP-1");
    // Without a desktop file name the class names the app; a minimized window or one on another
    // desktop is out of sight.
    EXPECT_EQ(state->windows[1].appID, "xterm");
    EXPECT_TRUE(state->windows[1].stashed);
    EXPECT_FALSE(state->windows[1].onScreen);
    EXPECT_FALSE(state->windows[2].stashed);
    EXPECT_FALSE(state->windows[2].onScreen);
    ASSERT_EQ(state->outputs.size(), 1u);
    EXPECT_EQ(state->outputs[0].visibleFrame.height, 1040);

    for (const char* broken : {"", "[]", "{}", R"({"windows": 3})", R"({"windows": [)"})
        EXPECT_FALSE(parseKWinReport(broken)) << broken;
}

TEST(KWinReport, OnlyAUniqueBusNameGoesIntoTheScript) {
    EXPECT_TRUE(kwinScriptFor(":1.42"));
    for (const char* name : {"", ":", "com.example.app", ":1.42\"; callDBus(\"x\"); //", ":1.4 2"})
        EXPECT_FALSE(kwinScriptFor(name)) << name;
}

} // namespace
