// The AT-SPI backend against Chromium and Firefox ESR on a private desktop: reading the page,
// typing a new address, refusing stale or background work, a stopped browser bounded by the
// messaging timeout, and the role and label mapping over the live trees.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/tests/browser/BrowserSession.hpp"

using platform::AXElementRef;
using platform::AXValue;
using platform::testing::Browser;
using platform::testing::BrowserSession;
using platform::testing::secondsSince;
using platform::testing::waitUntil;

namespace {

// Runs platform-probe in the session's environment; its JSON answer, or null.
nlohmann::json probe(const BrowserSession& session, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{CORVE_PROBE_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = session.environment();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while (rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (rc != 0) return nullptr;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return nullptr;
    return nlohmann::json::parse(out, nullptr, false);
}

nlohmann::json readTab(const BrowserSession& session, pid_t pid) {
    return probe(session, {"tab-url", std::to_string(pid)});
}

// The address the tab shows, read until the browser answers with one. A browser busy past the
// reader's 1 s messaging timeout (a loaded machine, a page being swapped in) reads as "empty",
// which says nothing of the page: only an answer with an address is one to check.
nlohmann::json answeredURL(const BrowserSession& session, pid_t pid, double seconds = 20) {
    nlohmann::json read;
    waitUntil(
        [&] {
            read = readTab(session, pid);
            return read.is_object() && read.value("url", nlohmann::json()).is_string();
        },
        seconds);
    return read.is_object() ? read.value("url", nlohmann::json()) : nlohmann::json();
}

std::optional<std::string> text(platform::Accessibility& ax, const AXElementRef& e, const char* name) {
    auto value = ax.attribute(e, name);
    if (auto* s = value ? std::get_if<std::string>(&*value) : nullptr) return *s;
    return std::nullopt;
}

// The text attribute, asked until the element answers (a call the browser leaves unanswered past
// the messaging timeout reads as none).
std::optional<std::string> answeredText(platform::Accessibility& ax, const AXElementRef& e, const char* name) {
    std::optional<std::string> value;
    waitUntil([&] { return (value = text(ax, e, name)).has_value(); }, 20);
    return value;
}

// Depth-first search of the live tree, as deep as the browser reader looks.
AXElementRef findFirst(platform::Accessibility& ax, const AXElementRef& e,
                       const std::function<bool(const AXElementRef&)>& matches, int depth = 0) {
    if (matches(e)) return e;
    if (depth > 40) return nullptr;
    auto value = ax.attribute(e, "AXChildren");
    auto* children = value ? std::get_if<std::vector<AXElementRef>>(&*value) : nullptr;
    for (const auto& child : children ? *children : std::vector<AXElementRef>{})
        if (auto hit = findFirst(ax, child, matches, depth + 1)) return hit;
    return nullptr;
}

// The top of a tree, one element a line, for failure messages.
std::string outline(platform::Accessibility& ax, const AXElementRef& e, int depth = 0) {
    std::string line = std::string(static_cast<std::size_t>(depth) * 2, ' ') + text(ax, e, "AXRole").value_or("?") +
                       " \"" + text(ax, e, "AXTitle").value_or("") + "\"\n";
    if (depth >= 5) return line;
    auto value = ax.attribute(e, "AXChildren");
    auto* children = value ? std::get_if<std::vector<AXElementRef>>(&*value) : nullptr;
    for (const auto& child : children ? *children : std::vector<AXElementRef>{}) line += outline(ax, child, depth + 1);
    return line;
}

AXElementRef addressField(platform::Accessibility& ax, pid_t pid) {
    auto app = ax.application(pid, 1.0);
    if (!app) return nullptr;
    return findFirst(ax, app, [&](const AXElementRef& e) {
        auto role = text(ax, e, "AXRole");
        if (role != "AXTextField" && role != "AXComboBox") return false;
        // Firefox names the search engine in its label once it knows it.
        auto title = text(ax, e, "AXTitle").value_or("");
        return title == "Address and search bar" || title.find("enter address") != std::string::npos;
    });
}

class BrowserTest : public ::testing::TestWithParam<Browser> {};

std::string browserLabel(const ::testing::TestParamInfo<Browser>& info) {
    return info.param == Browser::chromium ? "Chromium" : "Firefox";
}

// Waits for the first readable page and says how long the browser took.
pid_t startReadable(BrowserSession& session, Browser browser) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = session.startBrowser(browser);
    nlohmann::json read;
    const bool readable = waitUntil(
        [&] {
            read = readTab(session, pid);
            return read.is_object() && read.value("url", nlohmann::json()) == session.pageURL();
        },
        90);
    std::printf("[ browser ] %s readable after %.1f s\n", platform::testing::browserName(browser), secondsSince(start));
    EXPECT_TRUE(readable) << "last answer: " << read.dump();
    return readable ? pid : -1;
}

TEST_P(BrowserTest, ReadsNavigatesAndRefusesWhatIsNotItsToDo) {
    BrowserSession session;
    const pid_t pid = startReadable(session, GetParam());
    ASSERT_GT(pid, 0);

    // The page, read as the application's reader does, with its time (again when the first read
    // went unanswered: its time is then the timeout's).
    nlohmann::json read;
    waitUntil(
        [&] {
            read = probe(session, {"tab-url", std::to_string(pid), "--repeat", "5"});
            return read.is_object() && read["read"] == "url";
        },
        20);
    ASSERT_TRUE(read.is_object());
    EXPECT_EQ(read["read"], "url") << read.dump();
    std::printf("[ browser ] read: first %.1f ms, median %.1f ms\n", read["firstMillis"].get<double>(),
                read["medianMillis"].get<double>());

    // To the block page, with its query; the tab then shows it.
    const auto blocked = session.blockPageURL("host=127.0.0.1&rule=Focus");
    const auto start = std::chrono::steady_clock::now();
    // The reader types nothing while the browser leaves its read unanswered; it is asked again.
    // A page that moves only after the probe stopped waiting for it answers false, and the tab then
    // shows the new address.
    nlohmann::json navigated;
    waitUntil(
        [&] {
            navigated = probe(session, {"navigate", std::to_string(pid), session.pageURL(), blocked});
            return (navigated.is_object() && navigated["result"] == true) ||
                   readTab(session, pid).value("url", nlohmann::json()) == blocked;
        },
        20);
    ASSERT_TRUE(navigated.is_object());
    // Firefox opens file: pages in a process of their own, which a loaded machine starts slowly.
    EXPECT_TRUE(waitUntil([&] { return readTab(session, pid).value("url", nlohmann::json()) == blocked; }, 60));
    std::printf("[ browser ] navigation shown after %.1f s\n", secondsSince(start));

    // A stale expected address types nothing.
    auto stale = probe(session, {"navigate", std::to_string(pid), session.pageURL(), session.pageURL() + "?again"});
    ASSERT_TRUE(stale.is_object());
    EXPECT_EQ(stale["result"], false);
    AXElementRef field;
    ASSERT_TRUE(waitUntil([&] { return (field = addressField(*session.ax, pid)) != nullptr; }, 20));
    platform::testing::spin(0.5);
    EXPECT_EQ(answeredURL(session, pid), blocked);
    const auto fieldBefore = answeredText(*session.ax, field, "AXValue");
    ASSERT_TRUE(fieldBefore);

    // With another application in front, neither typing nor keys reach anything.
    const pid_t xterm = session.startXterm();
    ASSERT_NE(session.x.waitForWindow(xterm), XCB_NONE);
    auto keysOwner = [&] {
        std::string why;
        auto keys = platform::linux_backend::XTestKeys::open(session.x.display, why);
        return keys ? keys->activeWindowPID() : std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return keysOwner() == xterm; }, 10));
    EXPECT_FALSE(session.ax->setAttribute(field, "AXValue", AXValue(session.pageURL())));
    EXPECT_FALSE(session.ax->postKeys(pid, platform::AXKeyCommand::pressReturn));
    EXPECT_FALSE(session.ax->postKeys(pid, platform::AXKeyCommand::closeTab));
    auto background = probe(session, {"navigate", std::to_string(pid), blocked, session.pageURL()});
    ASSERT_TRUE(background.is_object());
    EXPECT_EQ(background["result"], false);
    EXPECT_EQ(answeredText(*session.ax, field, "AXValue"), fieldBefore);
}

TEST_P(BrowserTest, AStoppedBrowserCostsOneTimeoutPerCallAndReadsAgainOnceContinued) {
    BrowserSession session;
    const pid_t pid = startReadable(session, GetParam());
    ASSERT_GT(pid, 0);

    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::ThreadQueueFactory queues;
    auto queue = queues.makeQueue("corve.accessibility");
    std::vector<double> beats;
    const auto origin = std::chrono::steady_clock::now();
    auto timer = runLoop.repeating(0.1, 0.0, [&] { beats.push_back(secondsSince(origin)); });

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    std::mutex mutex;
    std::vector<double> callSeconds;
    std::atomic<bool> done{false};
    bool answered = false;
    queue->async([&] {
        auto& ax = *session.ax;
        auto app = ax.application(pid, 1.0);
        for (const char* name : {"AXFocusedWindow", "AXWindows", "AXTitle"}) {
            const auto start = std::chrono::steady_clock::now();
            const bool got = app && ax.attribute(app, name).has_value();
            std::lock_guard lock(mutex);
            callSeconds.push_back(secondsSince(start));
            answered = answered || got;
        }
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }, 30));
    ::kill(pid, SIGCONT);
    for (double seconds : callSeconds) {
        std::printf("[ browser ] call to the stopped browser gave up after %.2f s\n", seconds);
        EXPECT_LT(seconds, 3.0); // 1 s timeout, with room for a loaded machine
    }
    EXPECT_FALSE(answered);
    // The main loop kept its beat meanwhile.
    double longest = 0;
    for (std::size_t i = 1; i < beats.size(); ++i) longest = std::max(longest, beats[i] - beats[i - 1]);
    std::printf("[ browser ] longest main-loop gap %.2f s over %zu beats\n", longest, beats.size());
    EXPECT_LT(longest, 1.0);

    EXPECT_TRUE(
        waitUntil([&] { return readTab(session, pid).value("url", nlohmann::json()) == session.pageURL(); }, 30));
}

struct Row {
    const char* role;
    std::function<bool(platform::Accessibility&, const AXElementRef&, const BrowserSession&)> check;
    const char* what;
};

TEST_P(BrowserTest, RolesAndLabelsMapAsTheReaderExpects) {
    BrowserSession session;
    const pid_t pid = startReadable(session, GetParam());
    ASSERT_GT(pid, 0);
    auto& ax = *session.ax;
    auto app = ax.application(pid, 1.0);
    ASSERT_TRUE(app);
    EXPECT_EQ(text(ax, app, "AXRole"), "AXApplication");
    const bool chromium = GetParam() == Browser::chromium;

    const std::vector<Row> rows = {
        {"AXWindow",
         [](auto& a, auto& e, auto&) { return text(a, e, "AXTitle").value_or("").find("Loopback page") == 0; },
         "the window, titled by its page"},
        {chromium ? "AXTextField" : "AXComboBox",
         [&](auto& a, auto& e, auto&) {
             auto title = text(a, e, "AXTitle").value_or("");
             return chromium ? title == "Address and search bar" : title.find("enter address") != std::string::npos;
         },
         "the address field, labelled"},
        {"AXWebArea",
         [](auto& a, auto& e, auto& s) {
             auto url = a.attribute(e, "AXURL");
             auto* address = url ? std::get_if<platform::AXURL>(&*url) : nullptr;
             return address && address->absoluteString == s.pageURL();
         },
         "the page, with its address"},
    };
    for (const auto& row : rows) {
        // The page may still be settling (its title arrives after its address).
        AXElementRef hit;
        waitUntil(
            [&] {
                hit = findFirst(ax, app, [&](const AXElementRef& e) {
                    return text(ax, e, "AXRole") == row.role && row.check(ax, e, session);
                });
                return hit != nullptr;
            },
            15);
        EXPECT_TRUE(hit) << row.what << " (" << row.role << ")\n" << outline(ax, app);
    }

    // The focused window is one of the windows, and the field's value is its text.
    auto focused = ax.attribute(app, "AXFocusedWindow");
    ASSERT_TRUE(focused);
    EXPECT_TRUE(std::get_if<AXElementRef>(&*focused));
    auto field = addressField(ax, pid);
    ASSERT_TRUE(field);
    EXPECT_NE(text(ax, field, "AXValue").value_or("").find("127.0.0.1"), std::string::npos);
    auto focusedState = ax.attribute(field, "AXFocused");
    ASSERT_TRUE(focusedState);
    EXPECT_TRUE(std::get_if<bool>(&*focusedState));
    auto manual = ax.attribute(app, "AXManualAccessibility");
    ASSERT_TRUE(manual);
    EXPECT_EQ(std::get<bool>(*manual), true);
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserTest, ::testing::Values(Browser::chromium, Browser::firefox), browserLabel);

// Without the pieces it needs, the backend says so and does nothing.
TEST(AccessibilityWithoutDesktop, NoDisplayNoBackendAndNoBusNoTrust) {
    platform::testing::NullLogger logger;
    platform::linux_backend::X11Environment wayland;
    wayland.waylandDisplay = "wayland-0";
    wayland.sessionType = "wayland";
    EXPECT_FALSE(platform::linux_backend::AtspiAccessibility::open(wayland, {}, logger));
    EXPECT_FALSE(platform::linux_backend::AtspiAccessibility::open({}, {}, logger));

    platform::testing::XSession x;
    auto ax = platform::linux_backend::AtspiAccessibility::open(x.environment(), {}, logger);
    ASSERT_TRUE(ax);
    EXPECT_FALSE(ax->isTrusted(false));
    EXPECT_FALSE(ax->isTrusted(true));
    EXPECT_FALSE(ax->serviceAnswers());
    EXPECT_FALSE(ax->application(static_cast<std::int32_t>(::getpid()), 1.0));
    EXPECT_FALSE(ax->postKeys(static_cast<std::int32_t>(::getpid()), platform::AXKeyCommand::pressReturn));
}

// The onboarding's key: asking for trust switches the desktop's accessibility on through the bus
// launcher, and a session without the launcher says that no service answers.
TEST(AccessibilitySwitch, AskingTurnsTheDesktopsSwitchOnAndNoLauncherMeansNoService) {
    {
        BrowserSession session(false);
        EXPECT_FALSE(session.ax->serviceAnswers());
        EXPECT_FALSE(session.ax->isTrusted(true));
    }
    BrowserSession session;
    auto bus = QDBusConnection::connectToBus(QString::fromStdString(session.busAddress), "switch-test");
    ASSERT_TRUE(bus.isConnected());
    const auto setSwitch = [&](bool on) {
        auto message =
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
        message.setArguments(
            {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(on))});
        return bus.call(message, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    };
    // Someone switched it off in the desktop's settings.
    ASSERT_TRUE(setSwitch(false));
    EXPECT_TRUE(session.ax->serviceAnswers());
    EXPECT_FALSE(session.ax->isTrusted(false)) << "reading alone leaves the switch off";
    EXPECT_TRUE(session.ax->isTrusted(true));
    EXPECT_TRUE(session.ax->isTrusted(false));
    QDBusConnection::disconnectFromBus("switch-test");
}

} // namespace
