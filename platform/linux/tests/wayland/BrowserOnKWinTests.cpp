// Browsers on a headless KWin with the accessibility bus and keys through KWin's fake input, which
// the app's desktop entry grants (here naming this test's program): the block page's address is
// typed into the address field as under X11, and nothing is typed while another window has the focus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/SchemeHandler.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/browser/BrowserSession.hpp"
#include "platform/linux/tests/wayland/BrowserTree.hpp"
#include "platform/linux/tests/wayland/KWinSession.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"
#include "platform/linux/wayland/FakeInputKeys.hpp"

namespace platform::testing {
namespace {

// The accessibility bus beside the KWin session, the switch on; the KWin backend for the focus,
// and the reader with keys through fake input.
struct AccessibleKWin {
    // The order matters: bus services first, then the backend, the desktop entry, the keys that
    // need both, and last the switch and the pages. With no session available it returns at once
    // and leaves desktop and ax null, so a test has to check the session before it touches either.
    AccessibleKWin() {
        if (session.unavailable) return;
        env = session.clientEnvironment();
        env.push_back("LANG=C.UTF-8");
        services.push_back(spawnProgram({"/usr/libexec/dconf-service"}, env));
        services.push_back(spawnProgram({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env));
        // The backend comes before the keys because they take their focus reader from it.
        auto opening =
            linux_backend::openKWinDesktop({session.environment(), runLoop, clocks, logger, entries}, *session.bus,
                                           *session.bus);
        if (!opening.backend) throw std::runtime_error("no KWin backend: " + opening.reason);
        desktop = std::move(opening.backend);
        std::error_code ignored;
        // /proc/self/exe resolves to the running test binary, so the entry names the very process
        // that asks for fake input below. It has to be installed before the first attempt to open
        // the keys.
        const linux_backend::SchemeHandler entry{"corve",
                                                 "com.tembrook.corve.mac.desktop",
                                                 "Stillwend",
                                                 std::filesystem::read_symlink("/proc/self/exe", ignored),
                                                 session.dir / "data/applications",
                                                 session.dir / "mimeapps.list"};
        // A true result from install means failure here.
        if (entry.install()) throw std::runtime_error("the desktop entry was not written");
        std::unique_ptr<linux_backend::FakeInputKeys> keys;
        std::string whyNot;
        // Opening is retried, since a refusal just after the entry was written need not be final.
        // The wait's own result is dropped: keys stays null on failure, and whyNot then holds the
        // reason from the last attempt.
        waitUntil(
            [&] {
                keys = linux_backend::FakeInputKeys::open((session.dir / "runtime" / session.socket).string(), {},
                                                          desktop->focusReader(), whyNot);
                return keys != nullptr;
            },
            10);
        if (!keys) throw std::runtime_error("no fake input: " + whyNot);
        linux_backend::AtspiAccessibility::Buses buses;
        buses.session = session.busAddress;
        // Ownership of the keys passes to ax, so the local pointer is empty from here on.
        ax = linux_backend::AtspiAccessibility::openWithKeys(std::move(keys), buses, logger);
        // Browsers are started only through start(), after this constructor, so they find the
        // switch already on.
        if (!waitUntil([&] { return ax->isTrusted(true); }, 15))
            throw std::runtime_error("the accessibility switch did not turn on");
        std::filesystem::create_directories(session.dir / "pages");
        // The temporary stream is closed at the end of the statement, so the page is complete on
        // disk before a browser can load it.
        std::ofstream(session.dir / "pages/page.html")
            << "<html><head><title>Loopback page</title></head><body><h1>Loopback</h1></body></html>";
        std::ofstream(session.dir / "pages/blocked.html")
            << "<html><head><title>Blocked page</title></head><body>Blocked</body></html>";
    }
    // ax goes first because its keys hold a focus reader obtained from desktop. The browsers end
    // before the services they use, each list in reverse order of starting.
    ~AccessibleKWin() {
        ax.reset();
        desktop.reset();
        for (auto it = browsers.rbegin(); it != browsers.rend(); ++it) endTree(*it);
        for (auto it = services.rbegin(); it != services.rend(); ++it) endTree(*it);
    }

    // Returns as soon as the process is spawned, without waiting for a window or page, so callers
    // poll for those. The pid is also kept for the destructor to end.
    pid_t start(Browser browser) {
        const auto profile = session.dir / (std::string("profile-") + browserName(browser));
        std::filesystem::create_directories(profile);
        const std::string page = "file://" + (session.dir / "pages/page.html").string();
        std::vector<std::string> argv;
        // A copy, so the variables added for Firefox don't reach processes started later with env.
        auto extra = env;
        if (browser == Browser::chromium) {
            argv = {"chromium",
                    "--ozone-platform=wayland",
                    "--force-renderer-accessibility",
                    "--user-data-dir=" + profile.string(),
                    "--password-store=basic",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--no-first-run",
                    "--no-default-browser-check",
                    page};
            // Chromium refuses to run as root with its sandbox on. Index 1 puts the switch right
            // after the program name.
            if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
        } else {
            // Firefox reads user.js once at startup, so it must be written before the spawn.
            std::ofstream(profile / "user.js")
                << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                   "user_pref(\"app.update.auto\", false);\n";
            argv = {"firefox-esr", "--no-remote", "--profile", profile.string(), page};
            extra.push_back("MOZ_ENABLE_WAYLAND=1");
            // As on sway (AccessibleSway.hpp): present from the start, these are replaced in place.
            for (const char* variable :
                 {"MOZ_DISABLE_WAYLAND_PROXY=1", "SELECTABLE_PROFILE_RESET_PATH=", "SELECTABLE_PROFILE_RESET_STORE_ID=",
                  "MOZ_APP_SILENT_START=", "__GL_ALLOW_FXAA_USAGE=0", "XRE_PROFILE_PATH=", "XRE_PROFILE_LOCAL_PATH=",
                  "XRE_START_OFFLINE=", "XUL_APP_FILE=", "XRE_BINARY_PATH=", "XRE_RESTARTED_BY_PROFILE_MANAGER="})
                extra.push_back(variable);
        }
        const pid_t pid = spawnProgram(argv, extra, -1, -1, (session.dir / "browser.log").c_str());
        browsers.push_back(pid);
        return pid;
    }

    // Members are destroyed in reverse order, so the session outlasts everything below it, and the
    // run loop, clocks, logger and entries outlast the backend that was given them.
    KWinSession session;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    NullLogger logger;
    linux_backend::DesktopEntryIndex entries{linux_backend::DesktopEntryOptions{}};
    std::unique_ptr<linux_backend::DesktopBackend> desktop;
    std::vector<std::string> env;
    std::unique_ptr<linux_backend::AtspiAccessibility> ax;
    std::vector<pid_t> services;
    std::vector<pid_t> browsers;
};

class BrowserOnKWin : public ::testing::TestWithParam<Browser> {};

TEST_P(BrowserOnKWin, TypesIntoTheAddressFieldThroughFakeInput) {
    AccessibleKWin desktop;
    // This check must precede the use of desktop.ax below, which is null without a session.
    CORVE_REQUIRE_KWIN(desktop.session);
    if (!onPath(browserName(GetParam()))) GTEST_SKIP() << browserName(GetParam()) << " is not installed";
    auto& ax = *desktop.ax;
    const pid_t pid = desktop.start(GetParam());
    ASSERT_TRUE(waitUntil([&] { return pageURL(ax, pid).find("page.html") != std::string::npos; }, 90))
        << "the page never showed";
    AXElementRef field;
    // The assignment inside the condition keeps the field that ended the wait, and the same
    // reference serves the rest of the test.
    ASSERT_TRUE(waitUntil([&] { return (field = addressField(ax, pid, true)) != nullptr; }, 30))
        << "no address field to type into";
    auto focus = desktop.desktop->focusReader();
    // Keys reach whichever window has the focus, so typing waits until that window belongs to the
    // browser's pid.
    ASSERT_TRUE(waitUntil([&] { return focus() && focus()->pid == pid; }, 20)) << "the browser never had the focus";

    const std::string blocked = "file://" + (desktop.session.dir / "pages/blocked.html").string() + "?url=x";
    const auto start = std::chrono::steady_clock::now();
    // The result is not checked here; the typing in the next step is what must succeed.
    ax.setAttribute(field, "AXFocused", AXValue(true));
    ASSERT_TRUE(ax.setAttribute(field, "AXValue", AXValue(blocked))) << "the address was not typed";
    ASSERT_TRUE(ax.postKeys(pid, AXKeyCommand::pressReturn));
    // The whole address is compared, including ?url=x, so a cut or altered text would fail.
    ASSERT_TRUE(waitUntil([&] { return pageURL(ax, pid) == blocked; }, 20)) << "the tab shows " << pageURL(ax, pid);
    std::printf("%s on KWin: the typed address shown after %.2f s\n", browserName(GetParam()), secondsSince(start));

    // Another window in front: nothing is typed or pressed.
    const pid_t other = desktop.session.start({CORVE_STANDIN_PATH, "--title", "Other"});
    // Without this wait the refusals below could be tested while the browser still had the focus.
    ASSERT_TRUE(waitUntil([&] { return focus() && focus()->pid == other; }, 20));
    // The same field and pid worked a moment ago, so the changed focus is what makes these calls
    // fail.
    EXPECT_FALSE(ax.setAttribute(field, "AXValue", AXValue(std::string("file:///elsewhere"))));
    EXPECT_FALSE(ax.postKeys(pid, AXKeyCommand::pressReturn));
    EXPECT_FALSE(ax.postKeys(pid, AXKeyCommand::closeTab));
    // The tab still shows the blocked page, so neither the new address nor the close key took
    // effect.
    EXPECT_EQ(pageURL(ax, pid), blocked);
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserOnKWin, ::testing::Values(Browser::chromium, Browser::firefox),
                         [](const ::testing::TestParamInfo<Browser>& param) {
                             // The name ends the test's full name, as in
                             // Browsers/BrowserOnKWin.TypesIntoTheAddressFieldThroughFakeInput/Chromium,
                             // which a filter can select.
                             return std::string(param.param == Browser::chromium ? "Chromium" : "Firefox");
                         });

} // namespace
} // namespace platform::testing
