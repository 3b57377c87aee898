// The GNOME Shell backend against a real headless GNOME Shell (Wayland, no X) with our extension,
// and foot as a native Wayland application. Each test starts and ends its own Shell, buses and
// programs (HeadlessShell.hpp). The Shell gives new windows no focus by itself here: the tests
// focus through the extension.
#include <gtest/gtest.h>

#include <QDBusMessage>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"
#include "platform/linux/gnome/GnomeShellExtension.hpp"
#include "platform/linux/gnome/GnomeShellKeys.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"
#include "platform/linux/tests/gnome/HeadlessShell.hpp"
#include "platform/linux/tests/wayland/BrowserTree.hpp"

namespace platform::testing {
namespace {

using linux_backend::GnomeShellDesktop;
using linux_backend::GnomeShellExtension;

const QString kService = "com.tembrook.corve.mac.Shell";

// Ends a process we started and then what it left behind (a browser's helpers), each by pid.
void endTree(pid_t pid) {
    const auto left = descendantsOf(pid);
    endProcess(pid);
    // No longer our children: asked by signal, then killed after a grace period.
    for (const pid_t child : left) ::kill(child, SIGTERM);
    const auto start = std::chrono::steady_clock::now();
    for (const pid_t child : left) {
        while (::kill(child, 0) == 0 && secondsSince(start) < 3.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::kill(child, 0) == 0) ::kill(child, SIGKILL);
    }
}

// Runs a program to its end with the buses' environment; its standard output and error together.
std::string outputOf(PrivateBuses& buses, const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnv = {}) {
    auto env = buses.env;
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (rc == 0) ::waitpid(pid, nullptr, 0);
    return text;
}

// The probe's output once its opening had the Shell's answers: a Shell too busy to answer in time
// (a loaded machine) has the probe say so, and the probe runs again until it has them.
std::string answeredOutputOf(
    PrivateBuses& buses, const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
    const std::function<bool(const std::string&)>& done = [](const std::string&) { return true; }) {
    std::string out;
    waitUntil(
        [&] {
            const auto start = std::chrono::steady_clock::now();
            out = outputOf(buses, argv, extraEnv);
            const bool answered = out.find("has not answered yet") == std::string::npos;
            if (!answered) std::printf("the Shell was too busy to answer the probe (%.2f s)\n", secondsSince(start));
            return answered && done(out);
        },
        60.0);
    return out;
}

class GnomeShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = HeadlessShell::missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
        buses = std::make_unique<PrivateBuses>();
        shell = std::make_unique<HeadlessShell>(*buses);
    }

    void TearDown() override {
        shell.reset();
        buses.reset();
    }

    // The Shell with our extension answering the programs these tests call it from.
    void startWithExtension() {
        ASSERT_TRUE(shell->installExtension({HeadlessShell::thisProgram(), CORVE_PROBE_PATH, CORVE_PANEL_STANDIN}));
        const auto why = shell->start();
        if (!why.empty()) GTEST_SKIP() << "the headless GNOME Shell cannot run here: " << why;
        std::printf("GNOME Shell up after %.2f s\n", shell->startSeconds);
        ASSERT_TRUE(PrivateBuses::waitForName(*buses->session, kService, 20)) << lastLines(shell->log(), 20);
    }

    pid_t startFoot() { return buses->start({"foot", "--", "sleep", "600"}, HeadlessShell::clientEnvironment()); }

    std::unique_ptr<PrivateBuses> buses;
    std::unique_ptr<HeadlessShell> shell;
};

TEST_F(GnomeShellTest, ExtensionAnswersTrulyAboutAndForANativeWaylandApplication) {
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    RecordingLogger logger;
    auto options = linux_backend::DesktopEntryOptions::fromEnvironment();
    options.dataFolders = {"/usr/share"};
    linux_backend::DesktopEntryIndex entries(options);
    GnomeShellDesktop desktop(*buses->session, runLoop, clocks, logger, entries, WorkspaceSetup::none);
    std::vector<std::pair<WorkspaceEvent, RunningApp>> events;
    auto subscription = desktop.observe([&](WorkspaceEvent e, const RunningApp& app) { events.emplace_back(e, app); });
    ASSERT_TRUE(waitUntil([&] { return desktop.isAvailable(); }, 10));
    // The top bar takes its room from the work area after the Shell is up, with no window changing:
    // the backend hears of it all the same.
    const auto workAreaHeight = [&] {
        const auto screens = desktop.screens();
        return screens.size() == 1 ? screens[0].visibleFrame.height : -1.0;
    };
    EXPECT_TRUE(waitUntil([&] { return workAreaHeight() > 0 && workAreaHeight() < 800; }, 10))
        << "the work area stayed " << workAreaHeight() << " high";

    const pid_t foot = startFoot();
    ASSERT_TRUE(waitUntil([&] { return desktop.application(foot).has_value(); }, 20)) << lastLines(shell->log(), 20);
    const auto app = *desktop.application(foot);
    EXPECT_EQ(app.bundleID, "foot");
    EXPECT_EQ(app.activationPolicy, ActivationPolicy::regular);
    EXPECT_FALSE(app.isHidden);
    EXPECT_TRUE(app.launchDate.has_value());
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& e) { return e.first == WorkspaceEvent::launched && e.second.pid == foot; });
    }));

    // The Shell lists a window from its creation; it has a size once foot drew its first frame
    // (after loading its fonts, seconds on a loaded machine).
    std::optional<WindowInfo> footWindow;
    const auto listed = std::chrono::steady_clock::now();
    const bool sized = waitUntil(
        [&] {
            const auto windows = desktop.windows(true);
            if (!windows) return false;
            const auto found =
                std::find_if(windows->begin(), windows->end(), [&](const auto& w) { return w.ownerPID == foot; });
            if (found == windows->end()) return false;
            footWindow = *found;
            return found->bounds.width > 0;
        },
        20);
    std::printf("foot's window has its size %.2f s after foot was listed\n", secondsSince(listed));
    EXPECT_TRUE(sized);
    ASSERT_TRUE(footWindow.has_value());
    EXPECT_GT(footWindow->bounds.width, 0);
    EXPECT_EQ(footWindow->layer, 0);
    const auto screens = desktop.screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));
    EXPECT_LT(screens[0].visibleFrame.height, 800); // the top bar
    // The Shell knows the pointer once its first frame is drawn.
    EXPECT_TRUE(waitUntil([&] { return desktop.mouseLocation().has_value(); }));
    // Each question has a quarter of a second: a Shell busy drawing (a loaded machine) can miss one.
    EXPECT_TRUE(waitUntil([&] { return desktop.inputIdle().secondsSinceLastInput().has_value(); }));
    EXPECT_FALSE(desktop.inputIdle().secondsSinceLastKeyDown().has_value());

    // Focus moves through the extension; the signal names the frontmost application.
    ASSERT_TRUE(desktop.activate(foot));
    ASSERT_TRUE(
        waitUntil([&] { return desktop.frontmostApplication() && desktop.frontmostApplication()->pid == foot; }));
    EXPECT_TRUE(desktop.application(foot)->isActive);
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& e) { return e.first == WorkspaceEvent::activated && e.second.pid == foot; });
    }));

    ASSERT_TRUE(desktop.hide(foot));
    ASSERT_TRUE(waitUntil([&] { return desktop.application(foot) && desktop.application(foot)->isHidden; }));
    const auto shown = desktop.windows(true);
    EXPECT_TRUE(std::none_of(shown->begin(), shown->end(), [&](const auto& w) { return w.ownerPID == foot; }));
    ASSERT_TRUE(desktop.unhide(foot));
    ASSERT_TRUE(waitUntil([&] { return desktop.application(foot) && !desktop.application(foot)->isHidden; }));

    // Terminating is the Shell's polite close: foot ends by itself.
    ASSERT_TRUE(desktop.terminate(foot));
    EXPECT_TRUE(waitUntil([&] { return hasExited(foot); }, 10));
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(events.begin(), events.end(), [&](const auto& e) {
            return e.first == WorkspaceEvent::terminated && e.second.pid == foot;
        });
    }));
    EXPECT_FALSE(desktop.hide(foot));
}

// A Shell busy at login answers the backend's first reading too late: the backend asks again
// rather than staying unavailable.
TEST_F(GnomeShellTest, ABackendStartedWhileTheShellIsTooBusyToAnswerBecomesAvailableOnceItAnswers) {
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    RecordingLogger logger;
    linux_backend::DesktopEntryIndex entries(linux_backend::DesktopEntryOptions::fromEnvironment());
    shell->hold(true);
    std::optional<GnomeShellDesktop> desktop;
    desktop.emplace(*buses->session, runLoop, clocks, logger, entries, WorkspaceSetup::none);
    shell->hold(false);
    EXPECT_FALSE(desktop->isAvailable()); // the first reading went unanswered
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntil([&] { return desktop->isAvailable(); }, 20)) << lastLines(shell->log(), 20);
    std::printf("available %.2f s after the Shell went on\n", secondsSince(start));
}

// A Shell too busy to tell its version while the backend opens is waited for too: opening hands
// over to a backend that installs the extension once the Shell answers and then serves, rather
// than the session having no backend until the app starts again.
TEST_F(GnomeShellTest, AnOpeningWhileTheShellIsTooBusyToAnswerIsWaitedForAndServesOnceItAnswers) {
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    // The opener as the app runs it.
    shell->hold(true);
    const auto opened = outputOf(*buses, {CORVE_PROBE_PATH, "session"}, HeadlessShell::clientEnvironment());
    shell->hold(false);
    EXPECT_NE(opened.find("\"backend\":\"gnome\""), std::string::npos) << opened;
    EXPECT_NE(opened.find("GNOME Shell has not answered yet"), std::string::npos) << opened;

    // The backend it hands over to.
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    RecordingLogger logger;
    linux_backend::DesktopEntryIndex entries(linux_backend::DesktopEntryOptions::fromEnvironment());
    std::vector<std::string> versions;
    shell->hold(true);
    GnomeShellDesktop desktop(*buses->session, runLoop, clocks, logger, entries, WorkspaceSetup::none,
                              [&](const std::string& version) {
                                  versions.push_back(version);
                                  return GnomeShellDesktop::Installed{};
                              });
    spin(0.5);
    EXPECT_FALSE(desktop.isAvailable());
    EXPECT_TRUE(versions.empty());
    shell->hold(false);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return desktop.isAvailable(); }, 20)) << lastLines(shell->log(), 20);
    std::printf("available %.2f s after the Shell went on\n", secondsSince(start));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_TRUE(GnomeShellExtension::formFor(versions[0]).has_value()) << versions[0];
    EXPECT_EQ(desktop.screens().size(), 1u);
    EXPECT_EQ(desktop.pendingSetup(), WorkspaceSetup::none);
}

TEST_F(GnomeShellTest, BlockPanelIsHeldFullScreenOverTheBlockedAppAndLetGoOnEscape) {
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    RecordingLogger logger;
    auto options = linux_backend::DesktopEntryOptions::fromEnvironment();
    options.dataFolders = {"/usr/share"};
    linux_backend::DesktopEntryIndex entries(options);
    GnomeShellDesktop desktop(*buses->session, runLoop, clocks, logger, entries, WorkspaceSetup::none);
    const pid_t foot = startFoot();
    ASSERT_TRUE(waitUntil([&] { return desktop.application(foot).has_value(); }, 20));
    desktop.activate(foot);
    ASSERT_TRUE(
        waitUntil([&] { return desktop.frontmostApplication() && desktop.frontmostApplication()->pid == foot; }));

    auto panelWindow = [&](pid_t panel) -> std::optional<GnomeShellDesktop::Window> {
        for (const auto& w : desktop.shellWindows())
            if (w.pid == panel && w.title == "Stillwend") return w;
        return std::nullopt;
    };
    auto frontmostIs = [&](pid_t pid) {
        return desktop.frontmostApplication() && desktop.frontmostApplication()->pid == pid;
    };
    // The user's keyboard, there before the panel.
    RemoteKeyboard keyboard(*buses->session);
    ASSERT_EQ(keyboard.failure(), "");
    const auto started = std::chrono::steady_clock::now();
    auto env = HeadlessShell::clientEnvironment();
    env.push_back("QT_QPA_PLATFORM=wayland");
    const pid_t panel = buses->start({CORVE_PANEL_STANDIN, "Stillwend"}, env);
    const bool up = waitUntil(
        [&] {
            const auto w = panelWindow(panel);
            return w && w->above && w->frame == (Rect{0, 0, 1280, 800}) && frontmostIs(panel);
        },
        20);
    std::printf("block panel up, above and focused %.2f s after it started\n", secondsSince(started));
    ASSERT_TRUE(up) << lastLines(shell->log(), 20);
    // Over the blocked app: in front of it, on every workspace.
    const auto& order = desktop.shellWindows();
    const auto panelAt = std::find_if(order.begin(), order.end(), [&](const auto& w) { return w.pid == panel; });
    const auto footAt = std::find_if(order.begin(), order.end(), [&](const auto& w) { return w.pid == foot; });
    EXPECT_LT(panelAt, footAt);
    EXPECT_EQ(desktop.windows(true)->front().ownerPID, panel);

    // A window the user focuses keeps the focus; hidden while it has it, the Shell's pick of the next
    // gives way to the panel.
    desktop.activate(foot);
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(foot); }, 10));
    spin(1.0);
    EXPECT_TRUE(frontmostIs(foot));
    ASSERT_TRUE(desktop.hide(foot));
    EXPECT_TRUE(waitUntil([&] { return frontmostIs(panel); }, 10));

    // Escape, pressed as the user would, reaches the panel, which lets go and goes.
    ASSERT_TRUE(keyboard.press(0xff1b)) << keyboard.failure();
    ASSERT_TRUE(waitUntil([&] { return !panelWindow(panel).has_value(); }, 10));
    desktop.activate(foot);
    EXPECT_TRUE(waitUntil([&] { return frontmostIs(foot); }, 10));
    spin(1.0);
    EXPECT_TRUE(frontmostIs(foot)); // no longer held
}

// Keys through the extension's own keyboard reach the window of the process found focused, and
// none once another window has the focus.
TEST_F(GnomeShellTest, ExtensionsKeyboardTypesOnlyIntoTheWindowFoundFocused) {
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    RecordingLogger logger;
    linux_backend::DesktopEntryIndex entries(linux_backend::DesktopEntryOptions{});
    GnomeShellDesktop desktop(*buses->session, runLoop, clocks, logger, entries, WorkspaceSetup::none);
    auto frontmostIs = [&](pid_t pid) {
        return desktop.frontmostApplication() && desktop.frontmostApplication()->pid == pid;
    };
    const auto keysFile = buses->dir / "keys.txt";
    auto env = HeadlessShell::clientEnvironment();
    env.push_back("QT_QPA_PLATFORM=wayland");
    const pid_t standin = buses->start({CORVE_STANDIN_PATH, "--title", "Keys", "--keys", keysFile.string()}, env);
    ASSERT_TRUE(waitUntil([&] { return desktop.application(standin).has_value(); }, 20));
    desktop.activate(standin);
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(standin); }, 10));

    std::string whyNot;
    auto keys = linux_backend::GnomeShellKeys::open(*buses->session, whyNot);
    ASSERT_TRUE(keys) << whyNot;
    const auto focused = keys->focusedWindow();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->pid, standin);
    EXPECT_EQ(focused->title, "Keys");
    const std::string text = "https://Example.org/a?b=1&c=\"x\"";
    EXPECT_TRUE(keys->canType(text));
    EXPECT_FALSE(keys->canType("caf\u00e9"));
    auto stillFocused = [&] {
        const auto now = keys->focusedWindow();
        return now && now->pid == standin;
    };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(keys->press(linux_backend::BrowserKeys::Chord::focusAddress));
    ASSERT_TRUE(keys->type(text, stillFocused));
    ASSERT_TRUE(keys->press(linux_backend::BrowserKeys::Chord::pressReturn));
    auto typed = [&] {
        std::ifstream in(keysFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string expected = "^L" + text + "\n";
    EXPECT_TRUE(waitUntil([&] { return typed() == expected; }, 10)) << typed();
    std::printf("%zu keys arrived %.2f s after the first was sent\n", text.size() + 2, secondsSince(started));

    // The focus moved after the check: the Shell sends nothing.
    const pid_t foot = startFoot();
    ASSERT_TRUE(waitUntil([&] { return desktop.application(foot).has_value(); }, 20));
    desktop.activate(foot);
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(foot); }, 10));
    EXPECT_FALSE(keys->press(linux_backend::BrowserKeys::Chord::closeTab));
    EXPECT_FALSE(keys->type("zzz", [] { return true; }));
    desktop.activate(standin);
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(standin); }, 10));
    spin(1.0);
    EXPECT_EQ(typed(), expected);
}

// A browser on the Shell, read over the accessibility bus: the block page's address is typed into
// its address field through the extension's keyboard as under X11, and nothing once another window
// has the focus.
TEST_F(GnomeShellTest, ABrowsersAddressIsTypedThroughTheExtensionsKeyboard) {
    if (!programExists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed (scripts/bootstrap installs it)";
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<pid_t> started;
    struct Ender {
        std::vector<pid_t>& pids;
        ~Ender() {
            for (auto it = pids.rbegin(); it != pids.rend(); ++it) endTree(*it);
        }
    } ender{started};
    auto env = HeadlessShell::clientEnvironment();
    env.push_back("LANG=C.UTF-8");
    started.push_back(buses->start({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env));
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    RecordingLogger logger;
    linux_backend::DesktopEntryIndex entries(linux_backend::DesktopEntryOptions{});
    GnomeShellDesktop desktop(*buses->session, runLoop, clocks, logger, entries, WorkspaceSetup::none);
    std::string whyNot;
    auto keys = linux_backend::GnomeShellKeys::open(*buses->session, whyNot);
    ASSERT_TRUE(keys) << whyNot;
    linux_backend::AtspiAccessibility::Buses axBuses;
    axBuses.session = buses->sessionAddress;
    auto ax = linux_backend::AtspiAccessibility::openWithKeys(std::move(keys), axBuses, logger);
    ASSERT_TRUE(waitUntil([&] { return ax->isTrusted(true); }, 15)) << "the accessibility switch did not turn on";

    const auto pages = buses->dir / "pages";
    std::filesystem::create_directories(pages);
    std::ofstream(pages / "page.html") << "<html><head><title>Loopback page</title></head><body>Page</body></html>";
    std::ofstream(pages / "blocked.html") << "<html><head><title>Blocked page</title></head><body>Blocked</body></html>";
    std::vector<std::string> argv{"chromium",
                                  "--ozone-platform=wayland",
                                  "--force-renderer-accessibility",
                                  "--user-data-dir=" + (buses->dir / "profile").string(),
                                  "--password-store=basic",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "file://" + (pages / "page.html").string()};
    if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
    const pid_t pid = buses->start(argv, env);
    started.push_back(pid);
    ASSERT_TRUE(waitUntil([&] { return pageURL(*ax, pid).find("page.html") != std::string::npos; }, 90))
        << "the page never showed";
    AXElementRef field;
    ASSERT_TRUE(waitUntil([&] { return (field = addressField(*ax, pid, true)) != nullptr; }, 30))
        << "no address field to type into";
    auto frontmostIs = [&](pid_t p) {
        return desktop.frontmostApplication() && desktop.frontmostApplication()->pid == p;
    };
    ASSERT_TRUE(waitUntil([&] { return desktop.application(pid).has_value(); }, 20));
    desktop.activate(pid);
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(pid); }, 10));

    const std::string blocked = "file://" + (pages / "blocked.html").string() + "?url=x";
    const auto start = std::chrono::steady_clock::now();
    ax->setAttribute(field, "AXFocused", AXValue(true));
    ASSERT_TRUE(ax->setAttribute(field, "AXValue", AXValue(blocked))) << "the address was not typed";
    ASSERT_TRUE(ax->postKeys(pid, AXKeyCommand::pressReturn));
    ASSERT_TRUE(waitUntil([&] { return pageURL(*ax, pid) == blocked; }, 20)) << "the tab shows " << pageURL(*ax, pid);
    std::printf("chromium on GNOME: the typed address shown after %.2f s\n", secondsSince(start));

    const pid_t foot = startFoot();
    ASSERT_TRUE(waitUntil([&] { return desktop.application(foot).has_value(); }, 20));
    desktop.activate(foot);
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(foot); }, 10));
    EXPECT_FALSE(ax->setAttribute(field, "AXValue", AXValue(std::string("file:///elsewhere"))));
    EXPECT_FALSE(ax->postKeys(pid, AXKeyCommand::pressReturn));
    EXPECT_FALSE(ax->postKeys(pid, AXKeyCommand::closeTab));
    EXPECT_EQ(pageURL(*ax, pid), blocked);
    ax.reset();
}

TEST_F(GnomeShellTest, ExtensionRefusesProgramsThatAreNotOurs) {
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    const pid_t foot = startFoot();
    // gdbus lives outside this build's folder: every method, a harmless one and an action alike.
    for (const std::string method : {"GetRevision", "ListWindows", "Subscribe"}) {
        const auto answer = outputOf(*buses, {"gdbus", "call", "--session", "--dest", kService.toStdString(),
                                              "--object-path", std::string(GnomeShellExtension::kObjectPath),
                                              "--method", std::string(GnomeShellExtension::kInterface) + "." + method});
        EXPECT_NE(answer.find("AccessDenied"), std::string::npos) << method << ": " << answer;
    }
    const auto close =
        outputOf(*buses, {"gdbus", "call", "--session", "--dest", kService.toStdString(), "--object-path",
                          std::string(GnomeShellExtension::kObjectPath), "--method",
                          std::string(GnomeShellExtension::kInterface) + ".Close", std::to_string(foot)});
    EXPECT_NE(close.find("AccessDenied"), std::string::npos) << close;
    const auto keys = outputOf(*buses, {"gdbus", "call", "--session", "--dest", kService.toStdString(),
                                        "--object-path", std::string(GnomeShellExtension::kObjectPath), "--method",
                                        std::string(GnomeShellExtension::kInterface) + ".SendKeys",
                                        std::to_string(foot), "[(65, true), (65, false)]"});
    EXPECT_NE(keys.find("AccessDenied"), std::string::npos) << keys;
    spin(1.0);
    EXPECT_FALSE(hasExited(foot));
    // One of the programs it answers, but in a mount namespace of its own (as any sandbox runs it):
    // refused. (The probe then writes the extension for itself, which the Shell loads only at the
    // next login.)
    if (outputOf(*buses, {"unshare", "--mount", "true"}).empty()) {
        const auto sandboxed = answeredOutputOf(*buses, {"unshare", "--mount", CORVE_PROBE_PATH, "running"},
                                                HeadlessShell::clientEnvironment());
        EXPECT_NE(sandboxed.find("does not answer this program: the caller runs in a sandbox"), std::string::npos)
            << sandboxed;
    }
    // This test's own process is one of the programs it was installed for: it is answered.
    auto call = QDBusMessage::createMethodCall(
        kService, QString::fromStdString(std::string(GnomeShellExtension::kObjectPath)),
        QString::fromStdString(std::string(GnomeShellExtension::kInterface)), "GetRevision");
    const auto reply = buses->session->call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().at(0).toInt(), GnomeShellExtension::revision());
}

TEST_F(GnomeShellTest, ExtensionAnswersTheAppAndTheWatchdogItWasInstalledForAndNothingElseInTheirFolder) {
    // An application folder as the app installs the extension from it, its two programs played by
    // copies of gdbus (so each can ask and print the answer), and a third program copied beside them.
    const auto folder = buses->dir / "Corve.app/Contents/MacOS";
    std::filesystem::create_directories(folder);
    for (const char* name : {"Corve", "CorveGuard", "gdbus"})
        std::filesystem::copy_file("/usr/bin/gdbus", folder / name);
    ASSERT_TRUE(shell->installExtension(GnomeShellExtension::programsFor(folder / "Corve")));
    const auto why = shell->start();
    if (!why.empty()) GTEST_SKIP() << "the headless GNOME Shell cannot run here: " << why;
    ASSERT_TRUE(PrivateBuses::waitForName(*buses->session, kService, 20)) << lastLines(shell->log(), 20);
    const auto ask = [&](const std::filesystem::path& program) {
        return outputOf(*buses, {program.string(), "call", "--session", "--dest", kService.toStdString(),
                                 "--object-path", std::string(GnomeShellExtension::kObjectPath), "--method",
                                 std::string(GnomeShellExtension::kInterface) + ".GetRevision"});
    };
    const std::string revision = "(uint32 " + std::to_string(GnomeShellExtension::revision()) + ",)";
    for (const char* ours : {"Corve", "CorveGuard"})
        EXPECT_NE(ask(folder / ours).find(revision), std::string::npos) << ours << ": " << ask(folder / ours);
    const auto copied = ask(folder / "gdbus");
    EXPECT_NE(copied.find("AccessDenied"), std::string::npos) << copied;
    EXPECT_NE(copied.find("the caller is not one of Stillwend's programs"), std::string::npos) << copied;
    // The test itself sits outside the folder: refused too.
    auto call = QDBusMessage::createMethodCall(
        kService, QString::fromStdString(std::string(GnomeShellExtension::kObjectPath)),
        QString::fromStdString(std::string(GnomeShellExtension::kInterface)), "GetRevision");
    EXPECT_EQ(buses->session->call(call, QDBus::Block, 5000).type(), QDBusMessage::ErrorMessage);
}

TEST_F(GnomeShellTest, FirstStartInstallsAndEnablesTheExtensionWhichAnswersAfterTheNextLogin) {
    const auto why = shell->start();
    if (!why.empty()) GTEST_SKIP() << "the headless GNOME Shell cannot run here: " << why;
    const std::vector<std::string> wayland = HeadlessShell::clientEnvironment();

    const auto first = answeredOutputOf(*buses, {CORVE_PROBE_PATH, "running"}, wayland);
    EXPECT_NE(first.find("desktop backend gnome"), std::string::npos) << first;
    EXPECT_NE(first.find("logs out and back in"), std::string::npos) << first << lastLines(shell->log(), 20);
    EXPECT_NE(first.find("\"available\":false"), std::string::npos) << first;
    const auto folder = GnomeShellExtension::folderIn(shell->dataHome());
    for (const char* file : {"metadata.json", "extension.js", "corve-shell.js"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << file;
    EXPECT_NE(outputOf(*buses, {"gsettings", "get", "org.gnome.shell", "enabled-extensions"})
                  .find(std::string(GnomeShellExtension::kUuid)),
              std::string::npos);

    // The next login: the Shell loads it and the same program is served.
    shell->stop();
    ASSERT_EQ(shell->start(), "");
    ASSERT_TRUE(PrivateBuses::waitForName(*buses->session, kService, 20)) << lastLines(shell->log(), 20);
    const pid_t foot = startFoot();
    const auto next = answeredOutputOf(*buses, {CORVE_PROBE_PATH, "running"}, wayland, [&](const std::string& out) {
        return out.find("\"pid\":" + std::to_string(foot)) != std::string::npos;
    });
    ASSERT_NE(next.find("\"pid\":" + std::to_string(foot)), std::string::npos) << next;
    EXPECT_NE(next.find("desktop backend gnome: the Shell extension"), std::string::npos) << next;
    EXPECT_NE(next.find("answers"), std::string::npos) << next;
}

// Anyone may switch our extension off in the Shell's settings: while the app (here the probe)
// runs, it is switched on again at once, each time with one line in the log, and answers again.
TEST_F(GnomeShellTest, AnExtensionSwitchedOffIsSwitchedOnAgain) {
    startWithExtension();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto probeLog = buses->dir / "probe.log";
    const auto logText = [&] {
        std::ifstream in(probeLog);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // A Shell too busy to answer in time leaves the probe unavailable: it is started again.
    ASSERT_TRUE(waitUntil(
        [&] {
            ::setenv("CORVE_DBUS_CHILD_LOG", probeLog.c_str(), 1);
            const pid_t probe = buses->start({CORVE_PROBE_PATH, "watch", "300"}, HeadlessShell::clientEnvironment());
            ::unsetenv("CORVE_DBUS_CHILD_LOG");
            waitUntil([&] { return hasExited(probe) || logText().find("watching for") != std::string::npos; }, 30.0);
            return !hasExited(probe);
        },
        90.0))
        << logText();
    const std::string uuid(GnomeShellExtension::kUuid);
    const auto get = [&](const char* key) { return buses->output({"gsettings", "get", "org.gnome.shell", key}); };

    ASSERT_EQ(buses->run({"gnome-extensions", "disable", uuid}), 0);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return get("enabled-extensions").find(uuid) != std::string::npos; }, 20.0))
        << logText();
    double took = secondsSince(start);
    std::printf("enabled again after %.2f s\n", took);
    // The target is 2 s; sanitizers on a loaded machine get a margin.
    EXPECT_LT(took, 8.0);

    ASSERT_EQ(buses->run({"gsettings", "set", "org.gnome.shell", "disable-user-extensions", "true"}), 0);
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return get("disable-user-extensions").find("false") != std::string::npos; }, 20.0))
        << logText();
    took = secondsSince(start);
    std::printf("user extensions allowed again after %.2f s\n", took);
    EXPECT_LT(took, 8.0);
    EXPECT_TRUE(PrivateBuses::waitForName(*buses->session, kService, 20)) << lastLines(shell->log(), 20);

    const std::string log = logText();
    const auto count = [&](const std::string& part) {
        int n = 0;
        for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("was disabled; enabling it again"), 1) << log;
    EXPECT_EQ(count("disable-user-extensions); switching them on again"), 1) << log;
}

} // namespace
} // namespace platform::testing
