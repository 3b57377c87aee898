// The KWin backend on a real headless KWin (kwin_wayland --virtual) with its own private session
// bus, and the stand-in as the native Wayland application. Skipped, saying why, where KWin cannot
// run. The installed kwin_wayland carries a file capability that a container may refuse to grant
// ("Operation not permitted"): a plain copy of it runs then.
#include <gtest/gtest.h>

#include <QDBusPendingCall>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>

#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"

namespace platform::testing {
namespace {

constexpr auto kKWinProgram = "/usr/bin/kwin_wayland";

class KWinSession {
public:
    std::optional<std::string> unavailable;

    KWinSession() {
        if (::access(kKWinProgram, X_OK) != 0) {
            unavailable = "kwin_wayland is not installed (scripts/bootstrap installs kwin-wayland)";
            return;
        }
        socket = "corve-kwin-" + std::to_string(::getpid());
        const auto start = std::chrono::steady_clock::now();
        if (!startKWin(kKWinProgram)) {
            // The file capability refused or KWin ending at once: a plain copy has none.
            const auto copy = buses.dir / "kwin_wayland";
            std::error_code ec;
            std::filesystem::copy_file(kKWinProgram, copy, ec);
            if (ec || !startKWin(copy.string())) {
                unavailable = "headless KWin did not start within 20 s" + why_ +
                              " (set CORVE_DBUS_CHILD_LOG to a file to see its output)";
                return;
            }
        }
        startedIn = secondsSince(start);
    }

    ~KWinSession() {
        for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) endProcess(*it);
        if (kwin_ > 0) endProcess(kwin_);
    }

    linux_backend::SessionEnvironment environment() const {
        linux_backend::SessionEnvironment e;
        e.sessionType = "wayland";
        e.waylandDisplay = socket;
        e.currentDesktop = "KDE";
        e.runtimeDir = (buses.dir / "runtime").string();
        return e;
    }

    std::vector<std::string> clientEnvironment() const {
        auto env = buses.env;
        env.push_back("WAYLAND_DISPLAY=" + socket);
        env.push_back("XDG_SESSION_TYPE=wayland");
        env.push_back("XDG_CURRENT_DESKTOP=KDE");
        env.push_back("QT_QPA_PLATFORM=wayland");
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return env;
    }

    pid_t startStandin(const std::string& title) {
        const pid_t pid = spawnWith({CORVE_STANDIN_PATH, "--title", title}, clientEnvironment());
        clients_.push_back(pid);
        return pid;
    }

    PrivateBuses buses;
    std::string socket;
    double startedIn = 0;

private:
    bool startKWin(const std::string& program) {
        auto env = buses.env;
        env.push_back("KWIN_COMPOSE=Q"); // software painting: no GL needed
        try {
            kwin_ = spawnWith({program, "--virtual", "--width", "1280", "--height", "800", "--socket", socket}, env);
        } catch (const std::exception& e) {
            why_ = std::string(": ") + e.what();
            kwin_ = -1;
            return false;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto waylandSocket = buses.dir / "runtime" / socket;
        while (secondsSince(start) < 20.0) {
            if (hasExited(kwin_)) {
                why_ = ": " + program + " ended at once";
                kwin_ = -1;
                return false;
            }
            if (std::filesystem::exists(waylandSocket) && PrivateBuses::hasOwner(*buses.session, "org.kde.KWin"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        endProcess(kwin_);
        kwin_ = -1;
        return false;
    }

    pid_t kwin_ = -1;
    std::string why_;
    std::vector<pid_t> clients_;
};

struct KWinFixture : ::testing::Test {
    void SetUp() override {
        if (session.unavailable) GTEST_SKIP() << "no headless KWin: " << *session.unavailable;
        std::printf("headless KWin up in %.2f s\n", session.startedIn);
        const auto environment = session.environment();
        const auto start = std::chrono::steady_clock::now();
        auto opening = linux_backend::openKWinDesktop({environment, runLoop, clocks, logger, entries},
                                                      *session.buses.session, *session.buses.system);
        ASSERT_TRUE(opening.backend) << opening.reason;
        std::printf("script loaded and reporting after %.2f s\n", secondsSince(start));
        desktop = std::move(opening.backend);
        subscription = desktop->workspace().observe(
            [this](WorkspaceEvent e, const RunningApp& app) { events.emplace_back(e, app.pid); });
    }

    void TearDown() override { desktop.reset(); }

    bool sawEvent(WorkspaceEvent event, pid_t pid) const {
        return std::find(events.begin(), events.end(), std::make_pair(event, static_cast<int>(pid))) != events.end();
    }

    std::vector<WindowInfo> onScreenOf(pid_t pid) {
        std::vector<WindowInfo> result;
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
    const pid_t first = session.startStandin("Standin one");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, first); }, 20.0));
    std::printf("launch seen and activated after %.2f s\n", secondsSince(start));
    EXPECT_EQ(workspace.frontmostApplication()->pid, first);
    ASSERT_EQ(onScreenOf(first).size(), 1u);
    const auto screens = desktop->windowServer().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));

    const pid_t second = session.startStandin("Standin two");
    ASSERT_TRUE(waitUntil([&] { return sawEvent(WorkspaceEvent::activated, second); }, 20.0));

    // Hide minimizes the app's windows; unhide brings back what was minimized.
    ASSERT_TRUE(workspace.hide(first));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).empty(); }, 5.0));
    EXPECT_TRUE(workspace.application(first)->isHidden);
    ASSERT_TRUE(workspace.unhide(first));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(first).size() == 1; }, 5.0));
    EXPECT_FALSE(workspace.application(first)->isHidden);

    ASSERT_TRUE(workspace.activate(second));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == second; }, 5.0));
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(workspace.activate(first));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication()->pid == first; }, 5.0));
    std::printf("activation reported after %.3f s\n", secondsSince(start));

    // Another connection cannot tell the backend what is active.
    {
        const QString name = "corve-kwin-intruder";
        auto intruder = QDBusConnection::connectToBus(QString::fromStdString(session.buses.sessionAddress), name);
        auto forged =
            QDBusMessage::createMethodCall(session.buses.session->baseService(), linux_backend::kKWinScriptPath,
                                           linux_backend::kKWinScriptInterface, "report");
        forged << QString(R"({"windows": [], "outputs": []})");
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
    EXPECT_FALSE(workspace.application(second));
}

// The developer probe, as a program of the session, finds KWin by itself and answers from it.
TEST_F(KWinFixture, PlatformProbeChoosesKWinAndAnswers) {
    const pid_t standin = session.startStandin("Standin one");
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).size() == 1; }, 20.0));
    auto run = [&](const std::vector<std::string>& args) {
        const auto out = session.buses.dir / "probe.json";
        std::vector<std::string> argv{CORVE_PROBE_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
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
        return nlohmann::json::parse(in, nullptr, false);
    };
    EXPECT_EQ(run({"session"}).value("backend", ""), "kwin");
    EXPECT_EQ(run({"windows"})["windows"].size(), 1u);
    EXPECT_TRUE(run({"hide", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).empty(); }, 5.0));
    EXPECT_TRUE(run({"activate", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return onScreenOf(standin).size() == 1; }, 5.0));
    EXPECT_EQ(run({"frontmost"})["app"].value("pid", 0), standin);
    EXPECT_TRUE(run({"terminate", std::to_string(standin)}).value("requested", false));
    ASSERT_TRUE(waitUntil([&] { return hasExited(standin); }, 10.0));
}

} // namespace
} // namespace platform::testing
