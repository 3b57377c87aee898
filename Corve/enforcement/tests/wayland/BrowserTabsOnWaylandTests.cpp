// The browser half of the enforcer end to end on private headless Wayland desktops: Debian's Chromium,
// read over AT-SPI and steered with the desktop's keys (sway's virtual keyboard; KWin's fake input,
// granted by the app's desktop entry, here naming this test's program), by the model's one-second
// step; the other services are simulated.
#include "Corve/enforcement/tests/wayland/BrowserTabs.hpp"
#include "Corve/enforcement/tests/x11/DesktopServices.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/SchemeHandler.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/Unavailable.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/sway/SwayDesktop.hpp"
#include "platform/linux/tests/browser/BrowserSession.hpp"
#include "platform/linux/tests/wayland/AccessibleSway.hpp"
#include "platform/linux/tests/wayland/BrowserTree.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"
#include "platform/linux/tests/wayland/KWinSession.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"
#include "platform/linux/wayland/FakeInputKeys.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corve::testing {
namespace {

using platform::testing::secondsSince;
using platform::testing::waitUntil;

// A private headless KWin with the accessibility bus, the reader keyed through fake input granted by
// the entry naming this test's program (or through keys that are refused), KWin's desktop backend,
// and a stand-in window as the other window; the scenario runs there.
void onKWin(const std::function<void(const SteeredDesktop&)>& scenario, bool refusedKeys = false) {
    // Declared first so that it is torn down last: everything below lives on this session's
    // sockets, buses and folder. The skips and fatal assertions in here return from this helper
    // only, which is why the scenario is called at its very end and not by the tests themselves.
    platform::testing::KWinSession session;
    CORVE_REQUIRE_KWIN(session);
    if (!platform::testing::onPath("chromium")) GTEST_SKIP() << "chromium is not installed";
    // The session's own data folder becomes the user's, so the entry installed below under
    // data/applications is found where XDG_DATA_HOME points, and the real user's files stay
    // untouched.
    ScopedEnv data("XDG_DATA_HOME", (session.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (session.dir / "config").string());
    std::vector<pid_t> started;
    // Holds a reference, so programs added to the list later, such as a browser the scenario
    // starts, are ended too, even when an assertion returns early. The reverse order ends the
    // browser before the accessibility launcher and the settings service it was started after.
    struct Ender {
        std::vector<pid_t>& pids;
        ~Ender() {
            for (auto it = pids.rbegin(); it != pids.rend(); ++it) platform::testing::endTree(*it);
        }
    } ender{started};
    auto env = session.clientEnvironment();
    env.push_back("LANG=C.UTF-8");
    started.push_back(platform::testing::spawnProgram({"/usr/libexec/dconf-service"}, env));
    started.push_back(
        platform::testing::spawnProgram({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env));

    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::CapturingLogger logger;
    platform::linux_backend::DesktopEntryOptions options;
    options.dataFolders = {"/usr/share"};
    platform::linux_backend::DesktopEntryIndex entries(options);
    const auto environment = session.environment();
    auto opening = platform::linux_backend::openKWinDesktop({environment, runLoop, clocks, logger, entries},
                                                            *session.bus, *session.bus);
    ASSERT_TRUE(opening.backend) << opening.reason;
    auto& desktopBackend = *opening.backend;

    std::error_code ignored;
    // The executable is read from /proc/self/exe because the grant goes to the program an entry
    // names, and here that is the test binary itself.
    const platform::linux_backend::SchemeHandler entry{"corve",
                                                       "com.tembrook.corve.mac.desktop",
                                                       "Stillwend",
                                                       std::filesystem::read_symlink("/proc/self/exe", ignored),
                                                       session.dir / "data/applications",
                                                       session.dir / "mimeapps.list"};
    // A result that tests true means the install failed. The entry has to be in place before the
    // keys are opened, since the grant rests on it.
    ASSERT_FALSE(entry.install());
    std::unique_ptr<platform::linux_backend::BrowserKeys> keys;
    std::string whyNot;
    // Opening can fail at first, so it is tried again until it gives keys or the time runs out;
    // whyNot then says in the failure message what stood in the way.
    ASSERT_TRUE(waitUntil(
        [&] {
            keys = platform::linux_backend::FakeInputKeys::open((session.dir / "runtime" / session.socket).string(), {},
                                                                desktopBackend.focusReader(), whyNot);
            return keys != nullptr;
        },
        10))
        << whyNot;
    platform::linux_backend::AtspiAccessibility::Buses buses;
    buses.session = session.busAddress;
    // Swapped in only after the real keys have opened, so the refused run goes through the same
    // setup and differs in nothing but the keys. It must come before the move into the reader,
    // which leaves this pointer null.
    if (refusedKeys) keys = std::make_unique<RefusedKeys>(desktopBackend.focusReader());
    auto ax = platform::linux_backend::AtspiAccessibility::openWithKeys(std::move(keys), buses, logger);
    // The scenario starts only once the reader reports that it has access; before that it could
    // not be relied on to read a browser.
    ASSERT_TRUE(waitUntil([&] { return ax->isTrusted(true); }, 15));

    // The functions capture this frame's locals by reference, which holds because the scenario
    // runs to its end inside this call. A scenario must not keep them for later.
    scenario(
        {"KWin", desktopBackend, *ax, runLoop, clocks, logger,
         [&](const std::string& page) {
             // The browser gets the session's environment, not this process's, so it joins the
             // private desktop and buses; its output goes to a log in the session's folder.
             const pid_t pid = platform::testing::spawnProgram(chromiumArguments(session.dir, page), env, -1, -1,
                                                               (session.dir / "browser.log").c_str());
             started.push_back(pid);
             return pid;
         },
         [&] {
             return session.start({CORVE_PLATFORM_STANDIN_PATH, "--app-id", "corve-other", "--title", "corve-other"});
         }});
}

TEST(BrowserTabsOnKWin, ABlockedSiteGoesToTheBlockPageAndComesBackWhenTheBlockEnds) {
    onKWin(blockedTabGoesToTheBlockPageAndBack);
}

TEST(BrowserTabsOnKWin, AnUnreachableBlockedSiteGoesToTheBlockPage) {
    onKWin(unreachableBlockedSiteGoesToTheBlockPage);
}

TEST(BrowserTabsOnKWin, ABrowserWhoseKeysAreRefusedIsCoveredAsAnApp) {
    // The flag replaces the keys that were granted with ones that refuse, so the browser can be
    // read but not steered.
    onKWin(unsteerableBrowserIsCoveredAsAnApp, true);
}

// A private headless sway with the accessibility bus, the reader keyed through the virtual keyboard
// (or through keys that are refused), sway's desktop backend, and foot as the other window.
struct SteeredSway {
    explicit SteeredSway(bool refusedKeys = false) : sway(true) {
        // Leaves the backend null and the environment as it was; CORVE_REQUIRE_STEERED_SWAY looks
        // at this same field first and skips the test.
        if (sway.session.unavailable) return;
        data.emplace("XDG_DATA_HOME", (sway.session.dir / "data").string());
        config.emplace("XDG_CONFIG_HOME", (sway.session.dir / "config").string());
        platform::linux_backend::DesktopEntryOptions options;
        options.dataFolders = {"/usr/share"};
        entries = std::make_unique<platform::linux_backend::DesktopEntryIndex>(options);
        environment = sway.session.environment();
        auto opening = platform::linux_backend::openSwayDesktop({environment, runLoop, clocks, logger, *entries});
        // The outcome is kept instead of asserted here, because a fatal assertion cannot be used
        // in a constructor; the macro checks it in the test body and prints the reason.
        backend = std::move(opening.backend);
        reason = opening.reason;
        if (refusedKeys) {
            platform::linux_backend::AtspiAccessibility::Buses buses;
            buses.session = sway.busAddress;
            // A second reader on the same bus, beside the one the session already has. The focus
            // function holds its own copy of the socket path and so does not depend on this
            // object.
            refused = platform::linux_backend::AtspiAccessibility::openWithKeys(
                std::make_unique<RefusedKeys>(
                    [socket = sway.session.ipcSocket] { return platform::linux_backend::swayFocusedWindow(socket); }),
                buses, logger);
        }
    }
    // The reader was given the logger and talks to the session's bus, so it goes before either of
    // them.
    ~SteeredSway() { refused.reset(); }

    // The result refers to members and captures this, so it must not outlive the object. Call it
    // only after the macro has passed, as it dereferences the backend.
    SteeredDesktop steered(platform::testing::Browser browser = platform::testing::Browser::chromium) {
        const bool firefox = browser == platform::testing::Browser::firefox;
        return {firefox ? "SwayWithFirefox" : "Sway",
                *backend,
                refused ? *refused : *sway.ax,
                runLoop,
                clocks,
                logger,
                [this, browser](const std::string& page) { return sway.start(browser, page); },
                [this] { return sway.session.start({"foot"}); },
                firefox ? "org.mozilla.firefox" : "org.chromium.Chromium"};
    }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // backend goes before the entries, logger, clocks and run loop it was opened with, and sway
    // goes after them all.
    platform::testing::AccessibleSway sway;
    std::optional<ScopedEnv> data;
    std::optional<ScopedEnv> config;
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::CapturingLogger logger;
    std::unique_ptr<platform::linux_backend::DesktopEntryIndex> entries;
    platform::linux_backend::SessionEnvironment environment;
    std::unique_ptr<platform::linux_backend::DesktopBackend> backend;
    std::string reason;
    std::unique_ptr<platform::linux_backend::AtspiAccessibility> refused;
};

// A macro and not a function, because the skips and the assertion must return from the test
// itself. Use it as a statement of its own, right after the fixture is made and before steered().
#define CORVE_REQUIRE_STEERED_SWAY(s)                                                                        \
    if ((s).sway.session.unavailable) GTEST_SKIP() << "no headless sway: " << *(s).sway.session.unavailable; \
    if (!platform::testing::onPath("chromium")) GTEST_SKIP() << "chromium is not installed";                 \
    ASSERT_TRUE((s).backend) << (s).reason

TEST(BrowserTabsOnSway, ABlockedSiteGoesToTheBlockPageAndComesBackWhenTheBlockEnds) {
    SteeredSway s;
    CORVE_REQUIRE_STEERED_SWAY(s);
    blockedTabGoesToTheBlockPageAndBack(s.steered());
}

TEST(BrowserTabsOnSway, AnUnreachableBlockedSiteGoesToTheBlockPage) {
    SteeredSway s;
    CORVE_REQUIRE_STEERED_SWAY(s);
    unreachableBlockedSiteGoesToTheBlockPage(s.steered());
}

TEST(BrowserTabsOnSway, FirefoxsBlockedSiteGoesToTheBlockPageAndComesBackWhenTheBlockEnds) {
    SteeredSway s;
    CORVE_REQUIRE_STEERED_SWAY(s);
    // Comes on top of the macro's checks, so this test runs only where both browsers are
    // installed.
    if (!platform::testing::onPath("firefox-esr")) GTEST_SKIP() << "firefox-esr is not installed";
    blockedTabGoesToTheBlockPageAndBack(s.steered(platform::testing::Browser::firefox));
}

TEST(BrowserTabsOnSway, ABrowserWhoseKeysAreRefusedIsCoveredAsAnApp) {
    SteeredSway s(true);
    CORVE_REQUIRE_STEERED_SWAY(s);
    unsteerableBrowserIsCoveredAsAnApp(s.steered());
}

} // namespace
} // namespace corve::testing
