// The first goal end to end, as a new user meets it: the real app on a private desktop (Xvfb,
// openbox, a private session bus with the accessibility bus, temporary XDG folders), a block made
// in the rule editor with clicks and keys sent through XTest (a name, a running stand-in app, a
// site on 127.0.0.1, a session of a few minutes at Harder), then the stand-in brought to the front
// is covered, and Debian's Chromium, read over AT-SPI, is sent from the site, and from one on
// 127.0.0.1 that cannot be reached (the browser's own error page), to the block page, and goes
// back once the block ends. Every process the test caused is ended by its pid.

#include "../x11/AppOnX11.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

constexpr std::uint32_t kReturn = 0xFF0D, kBackSpace = 0xFF08, kTab = 0xFF09;
// The ring a focused field of the editor shows (the accent, at full opacity), and the face of the
// Blocks screen's "Make your first block" button.
constexpr std::uint32_t kFocusRing = 0x1E5B43, kMakeButton = 0x24664C;
// The targets (3 s to cover, 5 s to the block page) with the margin a loaded two-core machine
// with sanitizers needs.
constexpr double kCoverMargin = 12, kPageMargin = 15;

// Whether a pixel is within `by` of a colour in each channel.
bool near(std::uint32_t pixel, std::uint32_t colour, int by = 0x20) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > by)
            return false;
    return true;
}

// Whether a pixel is as dark as the editor's text and its enabled Save button are (the muted
// prompt, the accent and the disabled button are all lighter).
bool dark(std::uint32_t pixel) { return near(pixel, 0x101010, 0x30); }

bool desktopTools() {
    return onPath("Xvfb") && onPath("openbox") && onPath("dbus-daemon") && onPath("gdbus") && onPath("chromium");
}

// Where a screen's row sits in the sidebar (window points): rows of 36 + 2 from y = 110.
int rowY(int index) { return 110 + 18 + index * 38; }

// A port on this machine that nothing listens on: taken and let go.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// The addresses of Chromium's pages as its debugging endpoint (on loopback) reports them.
std::vector<std::string> pages(const fs::path& profile, bool* answered = nullptr) {
    if (answered) *answered = false;
    std::ifstream file(profile / "DevToolsActivePort");
    int port = 0;
    if (!(file >> port) || port <= 0) return {};
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    client.set_read_timeout(2);
    const auto response = client.Get("/json/list");
    if (!response || response->status != 200) return {};
    if (answered) *answered = true;
    const auto targets = nlohmann::json::parse(response->body, nullptr, false);
    std::vector<std::string> urls;
    if (targets.is_array())
        for (const auto& target : targets)
            if (target.is_object() && target.value("type", "") == "page") urls.push_back(target.value("url", ""));
    return urls;
}

// Opens a tab in front through the debugging endpoint, as a user opening a link in a new tab.
bool openTab(const fs::path& profile, const std::string& url) {
    std::ifstream file(profile / "DevToolsActivePort");
    int port = 0;
    if (!(file >> port) || port <= 0) return false;
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(10);
    const auto response = client.Put("/json/new?" + url);
    return response && response->status == 200;
}

bool isBlockPage(const std::string& url) {
    return url.starts_with("file://") && url.find("/BlockPage/corve-blocked.html?") != std::string::npos;
}

std::size_t count(const std::vector<std::string>& urls, const std::function<bool(const std::string&)>& which) {
    return static_cast<std::size_t>(std::count_if(urls.begin(), urls.end(), which));
}

std::string joined(const std::vector<std::string>& urls) {
    std::string text;
    for (const auto& url : urls) text += (text.empty() ? "" : ", ") + url;
    return text.empty() ? "no pages" : text;
}

// The browser's pages over a wait, each change once with its second, for a failure's message: a
// closed tab reads differently from a browser that stopped answering.
class PageTrail {
public:
    explicit PageTrail(fs::path profile) : profile_(std::move(profile)) {}
    std::vector<std::string> read() {
        bool answered = false;
        auto urls = pages(profile_, &answered);
        const std::string now = answered ? "[" + joined(urls) + "]" : "(no answer)";
        if (now != last_) {
            char at[32];
            std::snprintf(at, sizeof at, "%.1f s: ", since(begun_));
            trail_ += at + now + "\n";
            last_ = now;
        }
        return urls;
    }
    const std::string& text() const { return trail_; }

private:
    fs::path profile_;
    std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
    std::string last_;
    std::string trail_;
};

// Whether a child has ended, leaving it to be reaped (and its status told) later.
bool ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Seconds on the clock that runs on however the wall clock is set (the app's holds keep to it).
double bootSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string clock(std::time_t at) {
    std::tm parts{};
    ::gmtime_r(&at, &parts);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
    return text;
}

class GoalSession : public AppSession {
public:
    GoalSession() : AppSession("goal", {"data/applications", "config/Corve", "cache", "chromium"}) {}
    ~GoalSession() {
        server.stop();
        if (serverThread.joinable()) serverThread.join();
    }

    // False, with the step that failed in `failure`, when the desktop did not come up.
    bool start() {
        if (!startServer() || !startBus()) return false;
        env.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
        env.push_back("TZ=UTC");
        // The desktop's accessibility switch, on before any browser starts (the bus starts the
        // accessibility bus for it).
        const pid_t on =
            spawn({"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                   "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"},
                  env, log);
        if (exitStatus(on, 30) != 0) return fail("the accessibility switch could not be set");
        startWindowManager();
        if (!windowManagerUp()) return false;
        // The page on 127.0.0.1.
        server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><head><title>Loopback page</title></head><body><h1>Loopback</h1></body></html>",
                                 "text/html");
        });
        port = server.bind_to_any_port("127.0.0.1");
        serverThread = std::thread([this] { server.listen_after_bind(); });
        // The stand-in as an installed app, and the app, onboarded.
        std::ofstream(dir / "data/applications/stand-in-notes.desktop")
            << "[Desktop Entry]\nType=Application\nName=Stand-in Notes\nExec=" << CORVE_STANDIN_PROGRAM
            << " --title Notes\nStartupWMClass=platform-standin\n";
        std::ofstream(dir / "config/Corve/defaults.json")
            << "{\"corve.onboarded\": true, \"corve.loginItem.off\": true, \"corve.notifications.asked\": true}";
        standin = spawn({CORVE_STANDIN_PROGRAM, "--title", "Notes"}, env, dir / "standin.txt");
        children.push_back(standin);
        const auto asked = std::chrono::steady_clock::now();
        if (!waitFor([&] { return windowOf(standin).has_value(); }, 20))
            return fail("the stand-in showed no window in 20 s: " + readFile(dir / "standin.txt"), standin);
        std::printf("the stand-in's window after %.2f s\n", since(asked));
        return true;
    }

    // Types text as a keyboard does, Shift held for the characters that need it.
    void typeText(const std::string& characters) {
        for (const char c : characters) {
            const auto symbol = static_cast<unsigned char>(c);
            const auto [code, shifted] = keyFor(symbol);
            if (shifted)
                xcb_test_fake_input(control, XCB_KEY_PRESS, keyFor(0xFFE1).first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(control, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(control, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            if (shifted)
                xcb_test_fake_input(control, XCB_KEY_RELEASE, keyFor(0xFFE1).first, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                    0);
            std::free(xcb_get_input_focus_reply(control, xcb_get_input_focus(control), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    // The key code of a key symbol and whether Shift gives it.
    std::pair<std::uint8_t, bool> keyFor(std::uint32_t keysym) const {
        const xcb_setup_t* setup = xcb_get_setup(control);
        const std::uint8_t first = setup->min_keycode;
        const auto total = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(control, xcb_get_keyboard_mapping(control, first, total), nullptr);
        std::pair<std::uint8_t, bool> found{0, false};
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            const int per = reply->keysyms_per_keycode;
            const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
            for (int column = 0; column < 2 && column < per && !found.first; ++column)
                for (int i = 0; per > 0 && i < length; i += per)
                    if (syms[i + column] == keysym) {
                        found = {static_cast<std::uint8_t>(first + i / per), column == 1};
                        break;
                    }
        }
        std::free(reply);
        return found;
    }
    // Whether the field at (x, y) shows the focus ring: its top edge, within the 30 pixels above,
    // near the ring's colour (a field on a fraction of a pixel draws it blended a little; no other
    // border or text of the editor comes near that green).
    bool ringed(xcb_window_t window, int x, int y) const {
        const auto column = pixels(window, x, y - 30, 1, 30);
        return std::any_of(column.begin(), column.end(), [](std::uint32_t p) { return near(p, kFocusRing); });
    }
    // Clicks at (x, y) until `took` shows the click's effect: on a loaded machine the editor's
    // first field now and then shows no focus after its first click, and a user clicks again. Most
    // of these clicks toggle (a tick, a day) or open something that the next click would land on,
    // so a click is sent again only once the app's loop turns and the one before has shown no effect
    // for 15 s. Says when it took more than one.
    bool clickUntil(xcb_window_t window, int x, int y, const std::function<bool()>& took) {
        int clicks = 0;
        bool done = false;
        while (!done && clicks < 4) {
            ++clicks;
            click(window, x, y);
            done = waitFor(took, 5);
            if (!done && !answersPings(window, 60)) {
                std::printf("the app did not answer a ping in 60 s\n");
                break;
            }
            done = done || waitFor(took, 10);
        }
        if (clicks > 1) std::printf("the click at (%d, %d) took %d tries\n", x, y, clicks);
        return done;
    }
    // Clicks into a field until it shows the focus ring, then types its new text over the old.
    // Keys and clicks reach the window in the order sent, so what is typed lands in this field
    // before a later click is looked at. False when the field never took the focus.
    bool fill(xcb_window_t window, int x, int y, const std::string& text) {
        if (!clickUntil(window, x, y, [&] { return ringed(window, x, y); })) return false;
        for (int i = 0; i < 12; ++i) tap(kBackSpace);
        typeText(text);
        return true;
    }
    // Waits until a part of the window looks other than `before` and has stopped changing (one
    // look equal to the next, half a second apart): what the app drew once it caught up with the
    // input sent so far.
    bool settlesAwayFrom(xcb_window_t window, int x, int y, int width, int height,
                         const std::vector<std::uint32_t>& before, double seconds) {
        return waitFor(
            [&] {
                const auto first = pixels(window, x, y, width, height);
                if (first.empty() || first == before) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return pixels(window, x, y, width, height) == first;
            },
            seconds);
    }

    pid_t startChromium(const std::string& url) {
        std::vector<std::string> argv{"chromium",
                                      "--force-renderer-accessibility",
                                      "--user-data-dir=" + (dir / "chromium").string(),
                                      "--password-store=basic",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--no-first-run",
                                      "--no-default-browser-check",
                                      "--disable-features=Translate,MediaRouter",
                                      "--window-size=1100,700",
                                      "--remote-debugging-address=127.0.0.1",
                                      "--remote-debugging-port=0"};
        // Chromium refuses to run as root inside its sandbox.
        if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
        argv.push_back(url);
        const pid_t pid = spawn(argv, env, dir / "chromium.txt");
        children.push_back(pid);
        return pid;
    }

    // The screen as a picture (PPM) in the test's temporary folder, for a look at a failure.
    void snapshot(const std::string& name) const {
        const Box b = box(root);
        const auto canvas = pixels(root, 0, 0, b.width, b.height);
        const fs::path picture = fs::path(::testing::TempDir()) / ("goal-" + name + ".ppm");
        std::ofstream out(picture, std::ios::binary);
        out << "P6 " << b.width << " " << b.height << " 255\n";
        for (const std::uint32_t p : canvas)
            out << static_cast<char>(p >> 16) << static_cast<char>(p >> 8) << static_cast<char>(p);
        std::printf("the screen: %s\n", picture.c_str());
    }

    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    pid_t standin = -1;
};

// The app's log, printed when the test failed (the session's folder goes with the session).
struct AppLogOnFailure {
    const GoalSession& session;
    ~AppLogOnFailure() {
        if (::testing::Test::HasFailure())
            std::printf("the app's log:\n%s\n", readFile(session.dir / "app.txt").c_str());
    }
};

} // namespace

TEST(FirstGoalOnX11, ABlockMadeInTheEditorCoversTheAppAndSendsTheSitesToTheBlockPage) {
    if (!desktopTools()) GTEST_SKIP() << "Xvfb, openbox, dbus-daemon, gdbus or chromium is missing (scripts/bootstrap)";
    GoalSession session;
    const AppLogOnFailure appLog{session};
    ASSERT_TRUE(session.start()) << session.failure << "\n" << readFile(session.log);
    const std::string site = "http://127.0.0.1:" + std::to_string(session.port) + "/";
    const int closed = closedPort();
    ASSERT_GT(closed, 0);
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed) + "/";
    const fs::path state = session.dir / "data/Corve/state.json";
    const fs::path profile = session.dir / "chromium";

    const auto launchAt = std::chrono::steady_clock::now();
    session.startApp();
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(waitFor([&] { return (window = session.shownMainWindow()).has_value(); }, 30))
        << readFile(session.dir / "app.txt");
    // The main window of an onboarded user, at its first size (window points from here on).
    ASSERT_TRUE(waitFor([&] { return session.box(*window).width == 1280 && session.box(*window).height == 800; }, 15));
    std::printf("main window after %.2f s\n", since(launchAt));

    // What the screen shows, for a look at a failed step.
    auto failed = [&](const char* step) {
        session.snapshot("unsaved");
        return std::string(step);
    };
    // Blocks (a freshly started window may take its first click as the one that activates it).
    const std::uint32_t sidebar = session.pixel(*window, 100, rowY(4));
    ASSERT_TRUE(waitFor(
        [&] {
            session.click(*window, 100, rowY(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return session.pixel(*window, 100, rowY(2)) != sidebar;
        },
        15))
        << "the Blocks row did not become the selected one";
    // The steps up to the name wait for a look that only that step gives, not for the screen to
    // change or hold still: a loaded machine may draw a frame only every second or so, so the screen
    // can hold still halfway through the cross-fade from Today, and a click goes to what the app has
    // drawn by the time it gets to it (a name typed then went into an editor not yet open: nowhere).
    // The Blocks screen is whole once its "Make your first block" button is in place and the top
    // right corner, which the screen before it tinted, is white; the editor dims that corner.
    const auto blocksShown = [&] {
        return near(session.pixel(*window, 756, 482), kMakeButton) && session.pixel(*window, 1100, 60) == 0xFFFFFF;
    };
    ASSERT_TRUE(waitFor(blocksShown, 20)) << failed("the Blocks screen did not show its button");
    const auto sheetUp = [&] { return session.pixel(*window, 1100, 60) != 0xFFFFFF; };
    ASSERT_TRUE(session.clickUntil(*window, 756, 482, sheetUp)) << failed("the rule editor did not open");

    // The block as a user types it: a name, the site (Return adds a typed site), the stand-in found
    // by its name and ticked, the times from the current minute to three minutes on, today's day
    // ticked when it is a weekend one (weekdays are on by default), Harder, then Save.
    std::time_t now = std::time(nullptr);
    const std::time_t from = now - now % 60, until = from + 180;
    const auto look = [&](const Box& b) { return session.pixels(*window, b.x, b.y, b.width, b.height); };
    const Box nameText{325, 80, 235, 20}, chosen{560, 132, 80, 20}, list{322, 330, 310, 220}, days{730, 160, 270, 40},
        summary{312, 755, 260, 20};
    // The name shows in its field: the typed text is as dark as the form's text, the prompt lighter.
    ASSERT_TRUE(session.fill(*window, 450, 90, "Loopback")) << failed("the name field took no focus");
    ASSERT_TRUE(waitFor(
        [&] {
            const auto band = look(nameText);
            return std::any_of(band.begin(), band.end(), dark);
        },
        15))
        << failed("the typed name did not show");
    auto before = look(chosen);
    ASSERT_TRUE(session.fill(*window, 520, 180, "127.0.0.1")) << failed("the search field took no focus");
    session.tap(kReturn);
    ASSERT_TRUE(waitFor([&] { return look(chosen) != before; }, 15)) << failed("the typed site was not added");
    // The search narrows the list to the stand-in, its row then at the top of the list.
    before = look(list);
    ASSERT_TRUE(session.fill(*window, 520, 180, "notes")) << failed("the search field took no focus");
    ASSERT_TRUE(session.settlesAwayFrom(*window, list.x, list.y, list.width, list.height, before, 15))
        << failed("the list did not narrow to the search");
    before = look(chosen);
    ASSERT_TRUE(session.clickUntil(*window, 520, 371, [&] { return look(chosen) != before; }))
        << failed("the stand-in was not ticked");
    // The times, shown in the footer's summary once both are in.
    before = look(summary);
    ASSERT_TRUE(session.fill(*window, 790, 267, clock(from))) << failed("the start field took no focus");
    ASSERT_TRUE(session.fill(*window, 955, 267, clock(until))) << failed("the end field took no focus");
    ASSERT_TRUE(session.settlesAwayFrom(*window, summary.x, summary.y, summary.width, summary.height, before, 15))
        << failed("the summary did not take the times");
    std::tm today{};
    ::gmtime_r(&from, &today);
    if (today.tm_wday == 6 || today.tm_wday == 0) {
        before = look(days);
        ASSERT_TRUE(session.clickUntil(*window, today.tm_wday == 6 ? 902 : 944, 180, [&] {
            return look(days) != before;
        })) << failed("today's day was not ticked");
    }
    session.click(*window, 818, 356);
    // Save takes a click once the form is whole, which it shows by the button's dark face (the
    // disabled one is pale).
    ASSERT_TRUE(waitFor([&] { return dark(session.pixel(*window, 864, 766)); }, 15)) << failed("Save stayed disabled");
    ASSERT_TRUE(session.clickUntil(*window, 911, 765, [&] {
        return readFile(state).find("\"Loopback\"") != std::string::npos;
    })) << failed("Save wrote nothing");
    const bool saved = waitFor(
        [&] {
            const std::string text = readFile(state);
            return text.find("\"Loopback\"") != std::string::npos && text.find("127.0.0.1") != std::string::npos &&
                   text.find("stand-in-notes") != std::string::npos && text.find("\"harder\"") != std::string::npos;
        },
        15);
    if (!saved) session.snapshot("unsaved"); // the form as it was left
    ASSERT_TRUE(saved) << readFile(state) << readFile(session.dir / "app.txt");
    ASSERT_TRUE(waitFor([&] { return !sheetUp(); }, 10)) << "the editor stayed open";
    // The block's end on the boot clock: a running block keeps to it when the machine's wall clock
    // is set (or jumps) meanwhile.
    const std::time_t savedAt = std::time(nullptr);
    const double endsAt = bootSeconds() + static_cast<double>(until - savedAt);
    std::printf("the block saved %.0f s before its end, %.2f s after launch\n", static_cast<double>(until - savedAt),
                since(launchAt));

    // The stand-in brought to the front is covered.
    const auto standin = session.windowOf(session.standin);
    ASSERT_TRUE(standin);
    ASSERT_FALSE(session.blockScreen()) << "a block screen over Stillwend's own window";
    const auto asked = std::chrono::steady_clock::now();
    session.activate(*standin);
    const bool covered = waitFor([&] { return session.blockScreen().has_value(); }, kCoverMargin * 2);
    const double coverSeconds = since(asked);
    std::printf("the stand-in covered after %.2f s\n", coverSeconds);
    const auto front = session.activeWindow();
    ASSERT_TRUE(covered) << "in front: " << (front ? "\"" + session.title(*front) + "\"" : std::string("nothing"))
                         << "\n"
                         << readFile(state) << "\n"
                         << readFile(session.dir / "app.txt");
    EXPECT_LT(coverSeconds, kCoverMargin) << "sanitizers and a loaded machine get a margin; the target is 3 s";
    // Chromium opening the site lands on the block page.
    const pid_t chromium = session.startChromium(site);
    ASSERT_TRUE(waitFor([&] { return !pages(profile).empty(); }, 90)) << readFile(session.dir / "chromium.txt");
    const auto browserUp = std::chrono::steady_clock::now();
    // The user went to another app: the block screen leaves.
    std::optional<xcb_window_t> browserWindow;
    ASSERT_TRUE(waitFor([&] { return (browserWindow = session.windowOf(chromium)).has_value(); }, 30));
    const bool left = waitFor([&] { return session.activeWindow() == browserWindow && !session.blockScreen(); }, 15);
    std::printf("the block screen gone %.2f s after Chromium answered\n", since(browserUp));
    if (!left) {
        const auto inFront = session.activeWindow();
        ADD_FAILURE() << "the browser did not come to the front with no block screen over it: in front "
                      << (inFront ? "\"" + session.title(*inFront) + "\"" : std::string("nothing"))
                      << (session.blockScreen() ? ", a block screen up" : ", no block screen") << "; Chromium "
                      << (ended(chromium) ? "has ended" : "runs");
    }
    std::vector<std::string> shown;
    PageTrail trail(profile);
    // The pages over each wait, Chromium's state and the app's log, for a failure's message.
    const auto seen = [&] {
        const std::string browserLog = readFile(session.dir / "chromium.txt");
        return trail.text() + "Chromium: " + describeProcess(chromium) + "\nthe end of Chromium's log:\n" +
               browserLog.substr(browserLog.size() > 3000 ? browserLog.size() - 3000 : 0) + "\nthe app's log:\n" +
               readFile(session.dir / "app.txt");
    };
    const bool blocked = waitFor(
        [&] {
            shown = trail.read();
            return count(shown, isBlockPage) == 1;
        },
        kPageMargin * 2);
    const double siteSeconds = since(browserUp);
    std::printf("the site at the block page %.2f s after Chromium answered\n", siteSeconds);
    ASSERT_TRUE(blocked) << seen();
    EXPECT_LT(siteSeconds, kPageMargin) << "the target is 5 s";

    // A site that cannot be reached, opened in a new tab: Chromium's own error page, sent on too.
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(openTab(profile, unreachable)) << joined(pages(profile));
    const bool both = waitFor(
        [&] {
            shown = trail.read();
            return count(shown, isBlockPage) == 2;
        },
        kPageMargin * 2);
    const double unreachableSeconds = since(opened);
    std::printf("the site that cannot be reached at the block page %.2f s after it was opened\n", unreachableSeconds);
    ASSERT_TRUE(both) << seen();
    EXPECT_LT(unreachableSeconds, kPageMargin) << "the target is 5 s";

    // The block ends: the tab in front goes back to the site it showed. Chromium's address field
    // hides the scheme of a page it could not open, so the way back may be its https form. The
    // stand-in, released as the block ends, may come to the front first: the user then goes back
    // to the browser, and the tab is given back there.
    ASSERT_TRUE(waitFor([&] { return bootSeconds() >= endsAt; }, 240));
    const auto endedAt = std::chrono::steady_clock::now();
    const double moved =
        static_cast<double>(std::time(nullptr) - savedAt) - (bootSeconds() - endsAt + (until - savedAt));
    if (std::abs(moved) > 2)
        std::printf("the wall clock moved %.0f s against the boot clock during the block\n", moved);
    const std::string secure = "https" + unreachable.substr(4);
    std::string tookFront;
    auto lastActivation = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    const bool back = waitFor(
        [&] {
            const auto active = session.activeWindow();
            if (active != browserWindow && since(lastActivation) > 2) {
                if (tookFront.empty()) tookFront = active ? session.title(*active) : "nothing";
                session.activate(*browserWindow);
                lastActivation = std::chrono::steady_clock::now();
            }
            shown = trail.read();
            return count(shown, [&](const std::string& url) { return url == unreachable || url == secure; }) == 1;
        },
        kPageMargin * 2);
    const double backSeconds = since(endedAt);
    std::printf("the front tab back at its site %.2f s after the block ended%s\n", backSeconds,
                tookFront.empty() ? "" : (" (\"" + tookFront + "\" had taken the front)").c_str());
    if (!back) session.snapshot("not-back");
    ASSERT_TRUE(back) << seen();
    EXPECT_LT(backSeconds, kPageMargin);
}

// The block page's "Take a break" reaches the app through the desktop's handler of corve: links
// (Chromium asks first, as it does for any program a page opens; xdg-open finds the app's entry)
// and opens the break's waiting room for that block over the browser.
TEST(FirstGoalOnX11, TheBlockPagesBreakLinkOpensTheWaitingRoom) {
    if (!desktopTools()) GTEST_SKIP() << "Xvfb, openbox, dbus-daemon, gdbus or chromium is missing (scripts/bootstrap)";
    if (!onPath("xdg-open")) GTEST_SKIP() << "xdg-open is missing (scripts/bootstrap installs xdg-utils)";
    GoalSession session;
    ASSERT_TRUE(session.start()) << session.failure << "\n" << readFile(session.log);
    const std::string site = "http://127.0.0.1:" + std::to_string(session.port) + "/";
    const fs::path profile = session.dir / "chromium";
    // A harder session over the site, of ten minutes from now (seconds from 2001 in the state file).
    const double now = static_cast<double>(std::time(nullptr)) - 978307200;
    fs::create_directories(session.dir / "data/Corve");
    std::ofstream(session.dir / "data/Corve/state.json")
        << "{\"rules\":[{\"id\":\"5A0E7C1B-2D3F-4A5B-8C6D-7E8F9A0B1C2D\",\"name\":\"Deep work\",\"kind\":\"session\","
           "\"difficulty\":\"harder\",\"isEnabled\":true,\"targets\":{\"bundleIDs\":[],\"domains\":[\"127.0.0.1\"]},"
           "\"allowOnly\":false,\"blockAdult\":false,\"endsAt\":"
        << std::to_string(now + 600) << ",\"startedAt\":" << std::to_string(now)
        << ",\"dailyMinutes\":30,\"opensPerDay\":3,\"minutesPerOpen\":5}],\"states\":[],"
           "\"settings\":{\"breakMinutes\":5,\"uninstallProtection\":false,\"messageStyles\":[\"plain\"],"
           "\"lastTargets\":{}}}";
    session.startApp();
    ASSERT_TRUE(waitFor([&] { return session.shownMainWindow().has_value(); }, 30))
        << readFile(session.dir / "app.txt");
    // The app makes itself the handler of corve: links once it runs.
    ASSERT_TRUE(waitFor(
        [&] {
            return readFile(session.dir / "config/mimeapps.list").find("x-scheme-handler/corve=") != std::string::npos;
        },
        20));

    const pid_t chromium = session.startChromium(site);
    std::vector<std::string> shown;
    ASSERT_TRUE(waitFor(
        [&] {
            shown = pages(profile);
            return count(shown, isBlockPage) == 1;
        },
        90))
        << joined(shown) << readFile(session.dir / "app.txt");
    const auto browser = session.windowOf(chromium);
    ASSERT_TRUE(browser) << "no window of Chromium";
    ASSERT_NE(shown.front().find("rule=5A0E7C1B-2D3F-4A5B-8C6D-7E8F9A0B1C2D"), std::string::npos) << shown.front();
    ASSERT_FALSE(session.blockScreen()) << "a site is never covered by the block screen";

    // The page has the keyboard: Tab reaches its one link, Return follows it; Chromium asks
    // whether to open Stillwend (Cancel has the focus), Tab and Return say yes. The keys for the
    // question wait until it shows, over the top middle of the page: sent before, they would go to
    // the page or the toolbar.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto asked = std::chrono::steady_clock::now();
    session.tap(kTab);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto question = session.pixels(*browser, 300, 110, 500, 150);
    session.tap(kReturn);
    const bool shows = session.settlesAwayFrom(*browser, 300, 110, 500, 150, question, 30);
    if (!shows) session.snapshot("no-question");
    ASSERT_TRUE(shows) << "Chromium's question about opening Stillwend did not show\n"
                       << readFile(session.dir / "chromium.txt");
    session.tap(kTab);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    session.tap(kReturn);
    const bool opened = waitFor([&] { return session.blockScreen().has_value(); }, kCoverMargin * 2);
    const double seconds = since(asked);
    std::printf("the waiting room up %.2f s after the link was followed\n", seconds);
    if (!opened) session.snapshot("break-link");
    ASSERT_TRUE(opened) << readFile(session.dir / "app.txt") << readFile(session.dir / "chromium.txt");
    EXPECT_EQ(session.title(*session.blockScreen()), "Stillwend: 127.0.0.1 is blocked")
        << readFile(session.dir / "app.txt");
    EXPECT_EQ(readFile(session.dir / "app.txt").find("break link refused"), std::string::npos);
}
