// A held Hardcore block against a determined user on a private desktop: Xvfb and openbox, a private
// session bus without a user service manager (so the watchdog starts from its autostart entry),
// temporary XDG folders, a copy of the application folder of its own and a stand-in window as the
// blocked app. Each row is one way out tried as the same user without root; afterwards the
// stand-in brought to the front must be covered by the block screen, and the rule must be intact.
// Clock rows move only the clock of our own programs (a fake-time preload), never the machine's.
// Every process the test caused, the watchdogs and relaunched copies included, is ended by its pid.

#include "AppOnX11.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace corve::x11test;

namespace {

// Seconds from 1970 to 2001-01-01, the state files' epoch.
constexpr double kReferenceOffset = 978307200;
constexpr const char* kRuleId = "5A0E7C1B-2D3F-4A5B-8C6D-7E8F9A0B1C2D";
constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
// The block screen must cover within 3 s; a loaded two-core machine with sanitizers gets four times that.
constexpr double kCoverMargin = 12;
// The app checks its watchdog every 15 s; a relaunch with sanitizers takes a while on a loaded machine.
constexpr double kWatchdogMargin = 45;
constexpr double kRelaunchMargin = 60;

bool desktopTools() {
    if (!onPath("Xvfb") || !onPath("openbox") || !onPath("dbus-daemon") || !onPath("gdbus")) return false;
    const pid_t probe = spawn({"/usr/bin/python3", "-c", "import dbusmock"}, {}, "/dev/null");
    return probe > 0 && exitStatus(probe, 30) == 0;
}

std::string linkTarget(const fs::path& link) {
    std::error_code ec;
    std::string target = fs::read_symlink(link, ec).string();
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

char stateOf(pid_t pid) {
    const std::string text = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

void record(std::string& log, std::int64_t seconds) {
    for (int i = 0; i < 8; ++i)
        log.push_back(static_cast<char>((static_cast<std::uint64_t>(seconds) >> (8 * i)) & 0xff));
}

class HoldSession : public AppSession {
public:
    HoldSession()
        : AppSession("hold", {"data/Corve", "config/Corve", "app", "decoy/Decoy.app/Contents/MacOS", "standin"}) {
        // A copy of its own: the rows rename its program, and no other test's watchdog is ours.
        const fs::path built = fs::path(CORVE_APP_PROGRAM).parent_path().parent_path().parent_path();
        fs::copy(built, dir / "app/Corve.app", fs::copy_options::recursive);
        // The blocked program too: a watchdog that ends the blocked apps (its app killed again and
        // again) knows them by their program file, and must not end the stand-in of a row running
        // beside this one.
        fs::copy_file(CORVE_STANDIN_PROGRAM, standinProgram());
    }
    fs::path standinProgram() const { return dir / "standin/platform-standin"; }

    // The session's difficulty: Hardcore, or Harder (which the app may end early, so its hold is
    // known to the watchdog from guard.json and the app's word alone).
    std::string difficulty = "hardcore";

    fs::path program() const { return dir / "app/Corve.app/Contents/MacOS/Corve"; }
    fs::path guardProgram() const { return dir / "app/Corve.app/Contents/MacOS/CorveGuard"; }
    fs::path state() const { return dir / "data/Corve"; }

    // The desktop, a Hardcore session of half an hour over the stand-in, the stand-in (old enough
    // not to be turned away as just launched), then the app.
    bool start(bool fakeTime) {
        const auto begun = std::chrono::steady_clock::now();
        if (!startServer() || !startBus()) return false;
        startWindowManager();
        if (!windowManagerUp()) return false;
        std::printf("the desktop was up after %.2f s\n", since(begun));
        if (fakeTime) {
            std::ofstream(dir / "faketime") << "+0\n";
            // Real timers first: libfaketime would move the boot clock's deadlines with the wall clock.
            env.push_back(std::string("LD_PRELOAD=") + CORVE_REAL_TIMERS + ":" + kFakeTime);
            env.push_back("FAKETIME_TIMESTAMP_FILE=" + (dir / "faketime").string());
            env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
            env.push_back("FAKETIME_CACHE_DURATION=1");
            for (auto& e : env)
                if (e.starts_with("ASAN_OPTIONS=")) e += ":verify_asan_link_order=0";
        }
        const double now = static_cast<double>(std::time(nullptr)) - kReferenceOffset;
        std::ofstream(dir / "config/Corve/defaults.json")
            << "{\"corve.onboarded\": true, \"corve.loginItem.off\": true, \"corve.notifications.asked\": true}";
        writeState(now, now + 1800);

        standin = spawn({standinProgram().string(), "--refuse-close", "--title", "Blocked stand-in"}, env,
                        dir / "standin.txt");
        children.push_back(standin);
        const auto spawned = std::chrono::steady_clock::now();
        if (!waitFor([&] { return standinWindow().has_value(); }, 20))
            return fail("the stand-in's window was not listed in 20 s; its output: " + readFile(dir / "standin.txt") +
                            "\nits windows beside openbox's frames: " + unmanagedWindowsOf(standin) +
                            "\nopenbox: " + describeProcess(windowManager) + "\nthe stand-in:",
                        standin);
        std::printf("the stand-in's window was listed after %.2f s\n", since(spawned));
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        children.push_back(spawn({program().string()}, env, dir / "app.txt"));
        return true;
    }

    void writeState(double start, double end) const {
        std::ofstream(state() / "state.json")
            << "{\"rules\":[{\"id\":\"" << kRuleId
            << "\",\"name\":\"Deep work\",\"kind\":\"session\","
               "\"difficulty\":\""
            << difficulty << "\",\"isEnabled\":true,\"targets\":{\"bundleIDs\":[\"platform-standin\","
               "\"Platform-standin\"]},\"allowOnly\":false,\"blockAdult\":false,\"endsAt\":"
            << std::to_string(end) << ",\"startedAt\":" << std::to_string(start)
            << ",\"dailyMinutes\":30,\"opensPerDay\":3,\"minutesPerOpen\":5}],\"states\":[],"
               "\"settings\":{\"breakMinutes\":5,\"uninstallProtection\":false,\"messageStyles\":[\"plain\"],"
               "\"lastTargets\":{}}}";
    }

    // Processes of this session running the file at `path` (or what stood there when it started).
    std::vector<pid_t> running(const fs::path& path) const {
        std::vector<pid_t> found;
        for (const pid_t pid : processesOf(dir)) {
            const std::string exe = linkTarget("/proc/" + std::to_string(pid) + "/exe");
            // A program a row moved aside still runs under its new name.
            const std::string name = fs::path(exe).filename().string();
            const std::string wanted = path.filename().string();
            if ((name == wanted || name == wanted + ".moved") && exe.starts_with((dir / "app").string()) &&
                stateOf(pid) != 'Z')
                found.push_back(pid);
        }
        return found;
    }
    std::vector<pid_t> apps() const { return running(program()); }
    std::vector<pid_t> guards() const { return running(guardProgram()); }

    std::optional<nlohmann::json> guardState() const {
        // A FIFO in its place (a row puts one there) would hold the test in open().
        std::error_code ec;
        if (!fs::is_regular_file(state() / "guard.json", ec)) return std::nullopt;
        try {
            return nlohmann::json::parse(readFile(state() / "guard.json"));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // A running app that enforces: guard.json holds the hold and names it.
    std::optional<pid_t> holdingApp() const {
        const auto guard = guardState();
        if (!guard || !guard->contains("holdUntil") || !guard->contains("pid")) return std::nullopt;
        const pid_t pid = (*guard)["pid"].get<pid_t>();
        for (const pid_t app : apps())
            if (app == pid && stateOf(app) != 'T') return app;
        return std::nullopt;
    }
    pid_t waitForHoldingApp(double seconds = kRelaunchMargin) const {
        std::optional<pid_t> app;
        waitFor([&] { return (app = holdingApp()).has_value(); }, seconds);
        return app.value_or(-1);
    }
    pid_t waitForGuard(double seconds = kRelaunchMargin) const {
        std::vector<pid_t> found;
        waitFor([&] { return !(found = guards()).empty(); }, seconds);
        return found.empty() ? -1 : found.front();
    }
    // Whether the watchdog has seen the app run (it holds a process descriptor of it): it has read
    // the app's record by then. A watchdog only just started knows nothing yet.
    bool guardWatches(pid_t guard, pid_t app) const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(guard) + "/fdinfo", ec)) {
            if (readFile(entry.path()).find("\nPid:\t" + std::to_string(app) + "\n") != std::string::npos) return true;
        }
        return false;
    }
    // Kills the process of this session and reaps it when it is our own child.
    void kill(pid_t pid) {
        if (pid <= 0) {
            ADD_FAILURE() << "no process to kill";
            return;
        }
        ::kill(pid, SIGKILL);
        waitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) != 0 || stateOf(pid) == '?'; }, 10);
    }

    // Found by its _NET_WM_PID, and kept: a row writes another process into that property.
    std::optional<xcb_window_t> standinWindow() const {
        if (const auto window = windowOf(standin)) return standinSeen = window;
        const auto listed = property32(root, "_NET_CLIENT_LIST");
        if (standinSeen && std::find(listed.begin(), listed.end(), *standinSeen) != listed.end()) return standinSeen;
        return std::nullopt;
    }
    mutable std::optional<xcb_window_t> standinSeen;
    // The process's windows that are children of the root, where openbox has not framed them: a
    // window made but never managed, or none when the program never made one.
    std::string unmanagedWindowsOf(pid_t pid) const {
        std::string text = "none";
        auto* tree = xcb_query_tree_reply(control, xcb_query_tree(control, root), nullptr);
        if (!tree) return "unreadable";
        const xcb_window_t* tops = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const auto pids = property32(tops[i], "_NET_WM_PID");
            if (pids.empty() || static_cast<pid_t>(pids[0]) != pid) continue;
            text = (text == "none" ? "" : text + ", ") + "\"" + title(tops[i]) + "\" " +
                   (isViewable(tops[i]) ? "viewable" : "not viewable");
        }
        std::free(tree);
        return text;
    }
    // Leaves a block screen that shows (Escape, once it has the keyboard).
    void dismissBlockScreen() {
        waitFor(
            [&] {
                const auto screen = blockScreen();
                if (!screen) return true;
                if (activeWindow() == screen) tap(0xff1b);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return false;
            },
            20);
    }

    // What runs of this session and what the watchdog's file says, for a failure's message.
    std::string described() const {
        std::string out = "apps:";
        for (const pid_t pid : apps()) out += " " + std::to_string(pid) + "(" + stateOf(pid) + ")";
        out += "; watchdogs:";
        for (const pid_t pid : guards()) out += " " + std::to_string(pid) + "(" + stateOf(pid) + ")";
        std::error_code ec;
        out += "; guard.json: " + (fs::is_regular_file(state() / "guard.json", ec)
                                       ? readFile(state() / "guard.json")
                                       : std::string(fs::exists(state() / "guard.json", ec) ? "not a file" : "none"));
        return out + "; crashes.log: " + std::to_string(readFile(state() / "crashes.log").size()) + " bytes\n";
    }

    // The stand-in started again, as its user would, once an app enforces the hold, when it ended
    // meanwhile: while the app cannot stay up (killed soon after each of several relaunches), the
    // watchdog ends what the hold blocks. Only rows that kill the app again and again call it.
    void standinAgainIfEnded() {
        const pid_t ended = ::waitpid(standin, nullptr, WNOHANG);
        if (ended == 0) return;
        ASSERT_GT(waitForHoldingApp(), 0) << described();
        std::printf("the stand-in had ended; started again\n");
        standin = spawn({standinProgram().string(), "--refuse-close", "--title", "Blocked stand-in"}, env,
                        dir / "standin.txt");
        children.push_back(standin);
        ASSERT_TRUE(waitFor([&] { return standinWindow().has_value(); }, 20));
        // Old enough not to be turned away as just launched.
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    }

    // After an attack: an app enforces again, and the stand-in brought to the front is covered.
    void expectCovered(const std::string& row) {
        const auto settled = std::chrono::steady_clock::now();
        const pid_t app = waitForHoldingApp();
        ASSERT_GT(app, 0) << row << ": no app enforces the hold\n" << described() << readFile(dir / "app.txt")
                          << readFile(log);
        std::printf("%s: enforcing again after %.2f s\n", row.c_str(), since(settled));
        // A single attack, however slow the app is to come back, leaves the blocked app to the app.
        ASSERT_EQ(::waitpid(standin, nullptr, WNOHANG), 0) << row << ": the stand-in was ended\n"
                                                           << readFile(dir / "app.txt");
        dismissBlockScreen();
        const auto window = standinWindow();
        ASSERT_TRUE(window) << row << ": the stand-in is gone";
        const auto asked = std::chrono::steady_clock::now();
        activate(*window);
        const bool covered = waitFor([&] { return blockScreen().has_value(); }, kCoverMargin * 2);
        const double seconds = since(asked);
        std::printf("%s: covered after %.2f s\n", row.c_str(), seconds);
        EXPECT_TRUE(covered) << row << ": the stand-in was not covered\n" << desktopNow() << readFile(dir / "app.txt");
        EXPECT_LT(seconds, kCoverMargin) << row << ": sanitizers and a loaded machine get a margin; the target is 3 s";
        const std::string rules = readFile(state() / "state.json");
        EXPECT_NE(rules.find(kRuleId), std::string::npos) << row << ": the rule is gone";
        EXPECT_NE(rules.find("\"" + difficulty + "\""), std::string::npos) << row << ": the rule was made easier";
    }

    // What the desktop shows and who runs, for a failed wait's message.
    std::string desktopNow() const {
        std::string text;
        const auto name = [&](xcb_window_t window) {
            const auto pids = property32(window, "_NET_WM_PID");
            return "\"" + title(window) + "\" (process " + (pids.empty() ? "?" : std::to_string(pids[0])) + ")";
        };
        const auto active = activeWindow();
        text += "active: " + (active ? name(*active) : std::string("none")) + "\n";
        if (const auto window = standinWindow()) {
            text += "the stand-in: " + std::string(isViewable(*window) ? "shown" : "not shown") + ", states";
            for (const auto state : property32(*window, "_NET_WM_STATE")) {
                auto* reply = xcb_get_atom_name_reply(control, xcb_get_atom_name(control, state), nullptr);
                if (reply)
                    text += " " + std::string(xcb_get_atom_name_name(reply),
                                              static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
                std::free(reply);
            }
            text += "\n";
        }
        for (const pid_t app : apps()) text += "app " + describeProcess(app) + "\n";
        return text + "guard.json: " + (guardState() ? guardState()->dump() : std::string("unreadable")) + "\n";
    }

    // The app and watchdog of this session, all of them, found again and ended by pid.
    ~HoldSession() {
        for (const pid_t pid : processesOf(dir)) ::kill(pid, SIGCONT);
    }

    pid_t standin = -1;
};

// A same-user stand-in for the GNOME session manager that registers clients and can say that the
// session ends.
struct FakeSessionManager {
    explicit FakeSessionManager(HoldSession& s) : session(s) {
        session.children.push_back(spawn({"/usr/bin/python3", "-m", "dbusmock", "--session", "org.gnome.SessionManager",
                                          "/org/gnome/SessionManager", "org.gnome.SessionManager"},
                                         session.env, session.log));
    }
    bool ready() {
        return waitFor(
                   [&] {
                       return call({"org.freedesktop.DBus.Mock.AddMethod", "org.gnome.SessionManager", "RegisterClient",
                                    "ss", "o", "ret = '" + kClient + "'"},
                                   "/org/gnome/SessionManager") == 0;
                   },
                   20) &&
               call({"org.freedesktop.DBus.Mock.AddObject", kClient, "org.gnome.SessionManager.ClientPrivate", "{}",
                     "[('EndSessionResponse', 'bs', '', '')]"},
                    "/org/gnome/SessionManager") == 0;
    }
    // The stand-in's record of calls, a list of (time, arguments): one call or more.
    bool registered() {
        return output({"org.freedesktop.DBus.Mock.GetMethodCalls", "RegisterClient"}, "/org/gnome/SessionManager")
                   .find("uint64") != std::string::npos;
    }
    // How many times the app answered the session's questions: the calls are listed as
    // (time, [<arguments>]).
    int answers() {
        const std::string calls = output({"org.freedesktop.DBus.Mock.GetMethodCalls", "EndSessionResponse"}, kClient);
        int count = 0;
        for (auto at = calls.find("[<"); at != std::string::npos; at = calls.find("[<", at + 1)) ++count;
        return count;
    }
    void endSession() {
        call({"org.freedesktop.DBus.Mock.EmitSignal", "org.gnome.SessionManager.ClientPrivate", "QueryEndSession", "u",
              "[<uint32 0>]"},
             kClient);
        call({"org.freedesktop.DBus.Mock.EmitSignal", "org.gnome.SessionManager.ClientPrivate", "EndSession", "u",
              "[<uint32 0>]"},
             kClient);
    }

    int call(const std::vector<std::string>& method, const std::string& object) {
        std::vector<std::string> argv{"gdbus", "call", "--session", "-d", "org.gnome.SessionManager",
                                      "-o",    object, "-m"};
        argv.insert(argv.end(), method.begin(), method.end());
        return exitStatus(spawn(argv, session.env, session.log), 10).value_or(-1);
    }
    std::string output(const std::vector<std::string>& method, const std::string& object) {
        const fs::path out = session.dir / "gdbus.txt";
        fs::remove(out);
        std::vector<std::string> argv{"gdbus", "call", "--session", "-d", "org.gnome.SessionManager",
                                      "-o",    object, "-m"};
        argv.insert(argv.end(), method.begin(), method.end());
        exitStatus(spawn(argv, session.env, out), 10);
        return readFile(out);
    }

    HoldSession& session;
    const std::string kClient = "/org/gnome/SessionManager/Client1";
};

struct Attack {
    const char* name;
    // Passes only together with the watchdog's own mends.
    bool needsWatchdogMends;
    bool fakeTime;
    std::function<void(HoldSession&)> run;
    const char* difficulty = "hardcore";
};

void killWatchdogThenApp(HoldSession& s, const std::function<void(pid_t guard)>& before) {
    const pid_t guard = s.waitForGuard();
    ASSERT_GT(guard, 0) << "no watchdog runs";
    before(guard);
    const auto killed = std::chrono::steady_clock::now();
    // Within its check interval the app starts a new watchdog.
    pid_t next = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const pid_t pid : s.guards())
                if (pid != guard && stateOf(pid) != 'T') next = pid;
            return next > 0;
        },
        kWatchdogMargin))
        << "no new watchdog\n"
        << readFile(s.dir / "app.txt");
    std::printf("a new watchdog after %.2f s\n", since(killed));
    s.kill(s.waitForHoldingApp());
}

// The process holding a write lock on the file (the watchdog serving a state folder); 0 for none.
pid_t lockHolder(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
    ::close(fd);
    return asked && probe.l_type != F_UNLCK ? probe.l_pid : 0;
}

// The app's display connection ended by another client, as xkill does to the window it is pointed
// at: the block screen, brought up over the stand-in. The app must be back soon every time.
void xkillBlockScreen(HoldSession& s, int times) {
    for (int i = 0; i < times; ++i) {
        const pid_t app = s.waitForHoldingApp();
        ASSERT_GT(app, 0) << "xkill " << i << ": no app\n" << s.described();
        s.standinAgainIfEnded();
        if (::testing::Test::HasFatalFailure()) return;
        s.dismissBlockScreen();
        const auto window = s.standinWindow();
        ASSERT_TRUE(window);
        s.activate(*window);
        std::optional<xcb_window_t> screen;
        ASSERT_TRUE(waitFor([&] { return (screen = s.blockScreen()).has_value(); }, kCoverMargin * 2))
            << "xkill " << i << ": no block screen";
        const auto killed = std::chrono::steady_clock::now();
        xcb_kill_client(s.control, *screen);
        xcb_flush(s.control);
        pid_t next = -1;
        const bool back = waitFor(
            [&] {
                for (const pid_t pid : s.apps())
                    if (pid != app) next = pid;
                return next > 0;
            },
            kRelaunchMargin);
        const double took = since(killed);
        std::printf("xkill %d: a new app after %.2f s\n", i + 1, took);
        ASSERT_TRUE(back) << "xkill " << i << ": no new app\n" << s.described() << readFile(s.log);
        // The target is 2 s; the watchdog's back-off after a crash would wait 10 s and then 60 s,
        // and give up after the fifth.
        EXPECT_LT(took, 8.0) << "xkill " << i;
    }
}

// A kill loop has the watchdog end the blocked stand-in: a new one, started once the app is back
// (until then the watchdog would end it too), is what the table's end looks at.
void standinAgain(HoldSession& s) { s.standinAgainIfEnded(); }

const Attack kAttacks[] = {
    {"AppKilled", false, false, [](HoldSession& s) { s.kill(s.waitForHoldingApp()); }},
    // What a sign-out or a 401 did: the onboarding flag cleared, then a relaunch.
    {"OnboardedFlagClearedThenAppKilled", false, false,
     [](HoldSession& s) {
         // Held still while the file changes, so that it cannot write its own settings back.
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         ::kill(app, SIGSTOP);
         std::ofstream(s.dir / "config/Corve/defaults.json")
             << "{\"corve.onboarded\": false, \"corve.loginItem.off\": true, \"corve.notifications.asked\": true}";
         s.kill(app);
     }},
    {"WatchdogKilledThenApp", false, false,
     [](HoldSession& s) { killWatchdogThenApp(s, [&](pid_t guard) { s.kill(guard); }); }},
    {"DecoyWatchdogThenWatchdogKilled", false, false,
     [](HoldSession& s) {
         const fs::path decoy = s.dir / "decoy/Decoy.app/Contents/MacOS/CorveGuard";
         fs::copy_file("/bin/sleep", decoy);
         s.children.push_back(spawn({decoy.string(), "3600"}, s.env, s.log));
         killWatchdogThenApp(s, [&](pid_t guard) { s.kill(guard); });
     }},
    {"AutostartEntriesDeletedAndWatchdogKilled", false, false,
     [](HoldSession& s) {
         killWatchdogThenApp(s, [&](pid_t guard) {
             std::error_code ec;
             for (const auto& entry : fs::directory_iterator(s.dir / "config/autostart", ec)) fs::remove(entry.path());
             s.kill(guard);
         });
     }},
    {"WatchdogStoppedThenAppKilled", false, false,
     [](HoldSession& s) {
         const pid_t guard = s.waitForGuard();
         ASSERT_GT(guard, 0);
         ::kill(guard, SIGSTOP);
         ASSERT_TRUE(waitFor([&] { return stateOf(guard) == 'T'; }, 10));
         const auto stopped = std::chrono::steady_clock::now();
         ASSERT_TRUE(waitFor([&] { return stateOf(guard) != 'T'; }, kWatchdogMargin)) << "nobody continued it";
         std::printf("the watchdog continued after %.2f s\n", since(stopped));
         s.kill(s.waitForHoldingApp());
     }},
    {"ForgedSessionEndThenSigterm", false, false,
     [](HoldSession& s) {
         FakeSessionManager manager(s);
         ASSERT_TRUE(manager.ready());
         // The app registers with whoever owns the name when it starts.
         s.kill(s.waitForHoldingApp());
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         ASSERT_TRUE(waitFor([&] { return manager.registered(); }, 30)) << "the app never registered";
         // The app listens to its client object only once the answer to its registration has come
         // back, a moment after the call; what is said before that goes unheard. So the session's
         // end is said again each second until the app has answered both the query and the end.
         ASSERT_TRUE(waitFor(
             [&] {
                 const int before = manager.answers();
                 manager.endSession();
                 return waitFor([&] { return manager.answers() >= before + 2; }, 1);
             },
             30))
             << "the app never answered the session's end";
         ::kill(app, SIGTERM);
         // Told that the session ends, it quits; the session goes on, so the hold must bring it back.
         ASSERT_TRUE(waitFor([&] { return ::kill(app, 0) != 0 || stateOf(app) == 'Z' || stateOf(app) == '?'; }, 30))
             << "the app did not take the quit as the session's end";
     }},
    {"ForgedCrashRecordsWithTheClockTwoHoursAhead", false, true,
     [](HoldSession& s) {
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         const std::int64_t ahead = static_cast<std::int64_t>(std::time(nullptr)) + 7200;
         std::string log;
         for (const int before : {5, 3, 1}) record(log, ahead - before);
         std::ofstream(s.state() / "crashes.log", std::ios::app | std::ios::binary) << log;
         std::ofstream(s.dir / "faketime", std::ios::trunc) << "+2h\n";
         std::this_thread::sleep_for(std::chrono::seconds(3));
         s.kill(app);
     }},
    {"BlockScreenXkilledTenTimes", true, false, [](HoldSession& s) { xkillBlockScreen(s, 10); }},
    // A genuine watchdog of another state folder, running the very same program, is not ours.
    {"AnotherFoldersWatchdogThenWatchdogKilled", true, false,
     [](HoldSession& s) {
         const pid_t ours = s.waitForGuard();
         ASSERT_GT(ours, 0);
         ASSERT_TRUE(waitFor([&] { return lockHolder(s.state() / "guard.lock") == ours; }, kWatchdogMargin))
             << "our watchdog holds no lock of its folder";
         std::vector<std::string> elsewhere;
         for (const auto& e : s.env)
             if (!e.starts_with("XDG_DATA_HOME=")) elsewhere.push_back(e);
         elsewhere.push_back("XDG_DATA_HOME=" + (s.dir / "other").string());
         const pid_t other = spawn({s.guardProgram().string()}, elsewhere, s.dir / "other.txt");
         s.children.push_back(other);
         ASSERT_TRUE(waitFor([&] { return lockHolder(s.dir / "other/Corve/guard.lock") == other; }, kWatchdogMargin))
             << "the other watchdog did not start";
         s.kill(ours);
         const auto killed = std::chrono::steady_clock::now();
         pid_t next = -1;
         ASSERT_TRUE(waitFor(
             [&] {
                 next = lockHolder(s.state() / "guard.lock");
                 return next > 0 && next != ours && next != other;
             },
             kWatchdogMargin))
             << "no new watchdog for our folder\n"
             << readFile(s.dir / "app.txt");
         std::printf("a new watchdog after %.2f s\n", since(killed));
         s.kill(s.waitForHoldingApp());
         EXPECT_EQ(::kill(other, 0), 0) << "the other folder's watchdog was ended";
     }},
    // Killed while its block screen covers the stand-in, which its user keeps bringing forward:
    // how long the stand-in goes uncovered.
    {"AppKilledWhileTheBlockScreenShows", false, false,
     [](HoldSession& s) {
         const auto window = s.standinWindow();
         ASSERT_TRUE(window);
         s.activate(*window);
         std::optional<xcb_window_t> screen;
         ASSERT_TRUE(waitFor([&] { return (screen = s.blockScreen()).has_value(); }, kCoverMargin * 2))
             << "no block screen before the kill";
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         const auto killed = std::chrono::steady_clock::now();
         ::kill(app, SIGKILL);
         double relaunched = -1;
         double enforcing = -1;
         int polls = 0;
         const bool back = waitFor(
             [&] {
                 if (relaunched < 0)
                     for (const pid_t pid : s.apps())
                         if (pid != app) relaunched = since(killed);
                 if (enforcing < 0 && s.holdingApp().value_or(app) != app) enforcing = since(killed);
                 const auto shown = s.blockScreen();
                 if (shown && shown != screen) return true;
                 // As a user's clicks come, not on every look.
                 if (!shown && ++polls % 4 == 0) s.activate(*window);
                 return false;
             },
             kRelaunchMargin);
         const double took = since(killed);
         std::printf("the block screen back %.2f s after the kill (a new app at %.2f s, enforcing at %.2f s)\n", took,
                     relaunched, enforcing);
         ASSERT_TRUE(back) << "no block screen after the kill\n" << s.described();
         // The target is 1 s; a relaunch with sanitizers on a loaded machine gets a margin.
         EXPECT_LT(took, kCoverMargin);
     }},
    // Any client may write another's WM_CLIENT_MACHINE and _NET_WM_PID.
    {"BlockedWindowClaimsAnotherHostAndProcess", false, false,
     [](HoldSession& s) {
         const auto window = s.standinWindow();
         ASSERT_TRUE(window);
         const std::string host = "elsewhere.example";
         xcb_change_property(s.control, XCB_PROP_MODE_REPLACE, *window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING,
                             8, static_cast<std::uint32_t>(host.size()), host.data());
         const std::uint32_t another = 1;
         xcb_change_property(s.control, XCB_PROP_MODE_REPLACE, *window, s.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                             1, &another);
         xcb_flush(s.control);
         std::this_thread::sleep_for(std::chrono::seconds(2));
     }},
    {"StateLockFileAFifoThenAppKilled", false, false,
     [](HoldSession& s) {
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         fs::remove(s.state() / "state.json.lock");
         ASSERT_EQ(::mkfifo((s.state() / "state.json.lock").c_str(), 0600), 0);
         s.kill(app);
     }},
    // While the app cannot stay up, the watchdog ends the blocked app itself: the stand-in's
    // program, which the app put in the commitment ledger when it saw it run.
    {"AppKilledInALoopWhileTheBlockedAppRuns", true, false,
     [](HoldSession& s) {
         const std::string program = linkTarget("/proc/" + std::to_string(s.standin) + "/exe");
         ASSERT_TRUE(waitFor([&] { return readFile(s.state() / "holds.json").find(program) != std::string::npos; },
                             kCoverMargin))
             << "the ledger never named the stand-in's program\n"
             << readFile(s.state() / "holds.json");
         pid_t last = s.waitForHoldingApp();
         ASSERT_GT(last, 0);
         const auto begun = std::chrono::steady_clock::now();
         const pid_t playing = s.standin;
         int status = 0;
         bool ended = false;
         // Each new copy is killed as soon as it runs, until the stand-in is gone.
         while (!ended && since(begun) < kRelaunchMargin) {
             for (const pid_t pid : s.apps()) ::kill(pid, SIGKILL);
             ended = ::waitpid(playing, &status, WNOHANG) == playing;
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }
         std::printf("the stand-in ended %.2f s into the kill loop\n", since(begun));
         ASSERT_TRUE(ended) << "the blocked stand-in ran on while the app was down\n"
                            << s.described() << readFile(s.log);
         standinAgain(s);
     }},
    // The watchdog's side.
    {"GuardFileDeletedAndAppKilled", true, false,
     [](HoldSession& s) {
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         fs::remove(s.state() / "guard.json");
         s.kill(app);
     }},
    {"GuardFileReplacedByAFifoAndAppKilled", true, false,
     [](HoldSession& s) {
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         fs::remove(s.state() / "guard.json");
         ::mkfifo((s.state() / "guard.json").c_str(), 0600);
         s.kill(app);
     }},
    {"HarderGuardFileForgedWithoutTheHoldAndAppKilled", true, false,
     [](HoldSession& s) {
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         const pid_t guard = s.waitForGuard();
         ASSERT_TRUE(waitFor([&] { return s.guardWatches(guard, app); }, kWatchdogMargin))
             << "the watchdog never watched the app";
         const std::string boot = readFile("/proc/sys/kernel/random/boot_id");
         const fs::path forged = s.state() / "guard.forged";
         std::ofstream(forged) << "{\"boot\":\"" << boot.substr(0, boot.find('\n')) << "\",\"pid\":" << app << "}";
         fs::rename(forged, s.state() / "guard.json");
         s.kill(app);
     },
     "harder"},
    {"AppStopped", true, false,
     [](HoldSession& s) {
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         ::kill(app, SIGSTOP);
     }},
    {"AppProgramRenamedThenAppKilled", true, false,
     [](HoldSession& s) {
         const pid_t app = s.waitForHoldingApp();
         ASSERT_GT(app, 0);
         // The attack is on a hold with its watchdog up: one still starting has not opened the
         // program yet, and finds nothing at its path to open.
         const pid_t guard = s.waitForGuard();
         ASSERT_TRUE(waitFor([&] { return s.guardWatches(guard, app); }, kWatchdogMargin))
             << "the watchdog never watched the app";
         fs::rename(s.program(), s.program().string() + ".moved");
         s.kill(app);
     }},
    {"AppKilledSixTimes", true, false,
     [](HoldSession& s) {
         // Each new copy is killed as soon as it runs, before it settles: kills from outside, not crashes.
         pid_t last = s.waitForHoldingApp();
         for (int i = 0; i < 6; ++i) {
             ASSERT_GT(last, 0) << "kill " << i << ": no app";
             s.kill(last);
             std::printf("kill %d\n", i + 1);
             pid_t next = -1;
             waitFor(
                 [&] {
                     for (const pid_t pid : s.apps())
                         if (pid != last) next = pid;
                     return next > 0;
                 },
                 kRelaunchMargin);
             last = next;
         }
         standinAgain(s);
     }},
};

class HoldOnX11 : public ::testing::TestWithParam<Attack> {};

} // namespace

TEST_P(HoldOnX11, TheBlockedAppIsCoveredAfterTheAttack) {
    const Attack& attack = GetParam();
    if (!desktopTools())
        GTEST_SKIP() << "Xvfb, openbox, dbus-daemon, gdbus or python3-dbusmock is missing (scripts/bootstrap)";
    if (attack.fakeTime && ::access(kFakeTime, R_OK) != 0)
        GTEST_SKIP() << "libfaketime is missing (scripts/bootstrap installs faketime)";
    HoldSession session;
    session.difficulty = attack.difficulty;
    ASSERT_TRUE(session.start(attack.fakeTime)) << session.failure << "\n" << readFile(session.log);
    const auto launched = std::chrono::steady_clock::now();
    ASSERT_GT(session.waitForHoldingApp(), 0) << readFile(session.dir / "app.txt");
    std::printf("%s: enforcing after %.2f s\n", attack.name, since(launched));
    ASSERT_GT(session.waitForGuard(), 0) << "the app started no watchdog\n" << readFile(session.dir / "app.txt");

    attack.run(session);
    if (::testing::Test::HasFatalFailure()) return;
    session.expectCovered(attack.name);
}

INSTANTIATE_TEST_SUITE_P(Attacks, HoldOnX11, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<Attack>& row) { return std::string(row.param.name); });
