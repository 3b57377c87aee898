// The browser half of the enforcer end to end on a private headless KWin: Debian's Chromium, read over
// AT-SPI and steered with keys through KWin's fake input (granted by the app's desktop entry, here
// naming this test's program), by the model's one-second step; the other services are simulated.
#include "Corve/enforcement/Enforcer.hpp"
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
#include "platform/linux/tests/browser/BrowserSession.hpp"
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
#include <memory>
#include <string>
#include <future>
#include <thread>
#include <vector>

namespace corve::testing {
namespace {

using platform::testing::secondsSince;
using platform::testing::waitUntil;

// Queues that can be waited on: accessibility work still under way as the test ends would otherwise
// outlive the session it reads.
struct DrainableQueues : platform::QueueFactory {
    // Keeps a shared reference to each queue handed out, so drain() can still reach one whose user
    // has already let go of it. The list has no lock: queues are made and drained from one thread
    // at a time.
    std::shared_ptr<platform::SerialQueue> makeQueue(const std::string& label) override {
        auto queue = inner.makeQueue(label);
        made.push_back(queue);
        return queue;
    }
    // Posts a marker to one queue after another and blocks until it has run. A serial queue runs
    // its work in order, so everything posted before the marker is finished by then. Work posted
    // later is not waited for, so whatever feeds the queues has to be gone first.
    void drain() {
        for (const auto& queue : made) {
            std::promise<void> done;
            auto finished = done.get_future();
            queue->async([&done] { done.set_value(); });
            finished.wait();
        }
    }
    // Declared before the list, so it is destroyed after it: the references held in the list are
    // dropped while the factory still exists.
    platform::linux_backend::ThreadQueueFactory inner;
    std::vector<std::shared_ptr<platform::SerialQueue>> made;
};

// Runs one tab through three states: the loopback page, the local block page after a rule is
// committed, and the loopback page again after the rule is removed. Each change is read back from
// the browser through the accessibility tree rather than from the model. Failed assertions return
// early, so the server and the processes are cleaned up by destructors.
TEST(BrowserTabsOnKWin, ABlockedSiteGoesToTheBlockPageAndComesBackWhenTheBlockEnds) {
    platform::testing::KWinSession session;
    CORVE_REQUIRE_KWIN(session);
    if (!platform::testing::onPath("chromium")) GTEST_SKIP() << "chromium is not installed";
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    // Both folders lie inside the session's own directory, which keeps the user's real data and
    // settings out of the run. The desktop entry installed further down goes to this same data
    // folder.
    ScopedEnv data("XDG_DATA_HOME", (session.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (session.dir / "config").string());

    // A loopback site.
    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>Loopback</title></head><body>Loopback</body></html>", "text/html");
    });
    // Binding happens here, before the thread starts, so the port the system picked is known when
    // the page address is built.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    struct Stop {
        httplib::Server& server;
        std::thread& thread;
        // Stopping the server makes the listening call return, which lets the join finish. Without
        // the join, destroying a running thread would terminate the whole test program.
        ~Stop() {
            server.stop();
            thread.join();
        }
    } stop{server, serving};

    // The guard below holds a reference to this list, so processes added later are covered too.
    // They end in reverse order: the browser goes first, then the accessibility bus, then the
    // dconf service. Being declared before the desktop and accessibility objects, the guard runs
    // after those are destroyed.
    std::vector<pid_t> started;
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
    // The program path is read from /proc/self/exe because the entry must name the very executable
    // that asks KWin for fake input, and here that is the test binary.
    const platform::linux_backend::SchemeHandler entry{"corve",
                                                       "com.tembrook.corve.mac.desktop",
                                                       "Stillwend",
                                                       std::filesystem::read_symlink("/proc/self/exe", ignored),
                                                       session.dir / "data/applications",
                                                       session.dir / "mimeapps.list"};
    // A result that tests true counts as a failure. The entry has to be in place before the keys
    // are opened, since the permission comes from it.
    ASSERT_FALSE(entry.install());
    std::unique_ptr<platform::linux_backend::FakeInputKeys> keys;
    std::string whyNot;
    // A null result means not yet, so opening is tried again for up to ten seconds; the reason
    // from the last attempt ends up in the failure message. The focus reader lets the keys learn
    // from the desktop backend which window has the focus.
    ASSERT_TRUE(waitUntil(
        [&] {
            keys = platform::linux_backend::FakeInputKeys::open((session.dir / "runtime" / session.socket).string(),
                                                                {}, desktopBackend.focusReader(), whyNot);
            return keys != nullptr;
        },
        10))
        << whyNot;
    platform::linux_backend::AtspiAccessibility::Buses buses;
    buses.session = session.busAddress;
    auto ax = platform::linux_backend::AtspiAccessibility::openWithKeys(std::move(keys), buses, logger);
    ASSERT_TRUE(waitUntil([&] { return ax->isTrusted(true); }, 15));

    SimulatedServices sim(runLoop);
    DrainableQueues queues;
    platform::linux_backend::LinuxFiles files;
    platform::linux_backend::ProcTable processes;
    platform::linux_backend::UnavailableScriptTransport scripts;
    // The initializers are matched by position, so their order must follow the members of
    // Platform. Run loop, clocks, queues, files, desktop, process table and accessibility are
    // real; what comes from sim is simulated.
    const platform::Platform os{runLoop,
                                clocks,
                                queues,
                                files,
                                sim.defaults,
                                desktopBackend.workspace(),
                                desktopBackend.windowServer(),
                                desktopBackend.inputIdle(),
                                sim.power,
                                sim.systemEvents,
                                sim.notifications,
                                sim.loginItem,
                                sim.launchAgent,
                                processes,
                                sim.http,
                                sim.keychain,
                                scripts,
                                *ax,
                                sim.haptics,
                                logger,
                                sim.catalogue,
                                sim.fileManager};
    const auto folder = files.applicationSupportFolder() / "Corve";
    files.createDirectories(folder);
    // An empty state is on disk before the model is built on the same folder, so the run begins
    // with no rule in force.
    Store(folder / "state.json").save(AppState{});

    const std::string page = "http://localhost:" + std::to_string(port) + "/";
    // A separate profile keeps Chromium from handing the page to an instance already running.
    // Renderer accessibility is forced so that page content appears in the tree, and the first-run
    // and default-browser prompts are turned off so they cannot get in front of the page.
    std::vector<std::string> argv{"chromium",
                                  "--ozone-platform=wayland",
                                  "--force-renderer-accessibility",
                                  "--user-data-dir=" + (session.dir / "profile").string(),
                                  "--password-store=basic",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  page};
    // Chromium refuses to start as root with its sandbox on. The switch goes in right after the
    // program name, which must stay first.
    if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
    const pid_t pid = platform::testing::spawnProgram(argv, env, -1, -1, (session.dir / "browser.log").c_str());
    started.push_back(pid);
    ASSERT_TRUE(waitUntil([&] { return platform::testing::pageURL(*ax, pid) == page; }, 90))
        << "the page never showed: " << platform::testing::pageURL(*ax, pid);
    // The page being loaded does not mean the window is in front, and the later steps act on the
    // front browser.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto front = desktopBackend.workspace().frontmostApplication();
            return front && front->pid == pid;
        },
        20));
    ASSERT_EQ(desktopBackend.workspace().frontmostApplication()->bundleID, "org.chromium.Chromium");

    BlockPanel panel;
    Enforcer::Links links;
    links.print = [](std::string_view) {};
    links.resources = std::filesystem::path(CORVE_APP_RESOURCES_DIR);
    MacModel::Services services;
    services.makeEnforcer = Enforcer::factory(os, links);
    services.installCrashRecorder = [](const std::filesystem::path&) { return CrashLedger{}; };
    services.blockPanel = &panel;
    services.stateFolder = folder;
    // Set before the model is constructed, so that it finds onboarding already done.
    sim.defaults.setBool(MacModel::kOnboardedKey, true);
    auto model = std::make_unique<MacModel>(os, services);
    model->markStarted();
    model->evaluate();

    // The block starts: the tab goes to the local block page.
    const std::string blockPage = "file://" + (folder / "BlockPage/corve-blocked.html").string() + "?";
    BlockTargets targets;
    // The rule names the host alone, without the port the page is served on.
    targets.sites.push_back(SiteRule{"localhost", SiteRule::Level::wholeSite()});
    AppState state;
    state.rules.push_back(Rule::blockNow("Loopback", 60, Difficulty::harder, targets, std::nullopt, clocks.now()));
    // Taken just before the commit, so the printed time covers the whole way from the rule to the
    // new address.
    const auto blockAt = std::chrono::steady_clock::now();
    model->commit(state);
    std::string shown;
    const bool redirected = waitUntil(
        [&] {
            shown = platform::testing::pageURL(*ax, pid);
            return shown.starts_with(blockPage);
        },
        30);
    const double redirectSeconds = secondsSince(blockAt);
    // The log is printed before the assertion, which would leave the test at once.
    if (!redirected)
        for (const auto& line : logger.lines) std::printf("log %s\n", line.c_str());
    ASSERT_TRUE(redirected) << "the tab shows " << shown;
    EXPECT_TRUE(sim.notifications.delivered.empty() ||
                std::none_of(sim.notifications.delivered.begin(), sim.notifications.delivered.end(),
                             [](const auto& r) { return r.identifier.starts_with("unsupported."); }))
        << "a browser steered with keys is never covered as an app";

    // The block ends: the tab goes back to the page.
    auto& enforcer = static_cast<Enforcer&>(*model->enforcer());
    // The address read above comes from the test's own look at the tab, which may be ahead of the
    // enforcer's. The block is ended only once the enforcer itself has noted its page in front.
    ASSERT_TRUE(waitUntil([&] { return enforcer.frontShowsBlockPage(); }, 10));
    const auto endAt = std::chrono::steady_clock::now();
    // An empty state carries no rules, so the block ends now instead of running out.
    model->commit(AppState{});
    const bool restored = waitUntil(
        [&] {
            shown = platform::testing::pageURL(*ax, pid);
            return shown == page;
        },
        30);
    const double restoreSeconds = secondsSince(endAt);
    ASSERT_TRUE(restored) << "the tab shows " << shown;
    std::printf("BrowserTabsOnKWin: redirected in %.2f s, restored in %.2f s\n", redirectSeconds, restoreSeconds);
    // Order matters: with the model gone nothing new is queued by it, then the remaining
    // accessibility work finishes while the reader, the desktop and the session still exist.
    model.reset();
    queues.drain();
    Calendar::unpinCurrent();
}

} // namespace
} // namespace corve::testing
