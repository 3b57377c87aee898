#pragma once
// The browser half of the enforcer end to end on a Wayland desktop: what a test gives (the desktop's
// backend, the reader with its keys, a way to start Chromium) and the run itself.

#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/enforcement/tests/x11/DesktopServices.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/DesktopBackend.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/Unavailable.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/wayland/BrowserTree.hpp"
#include "platform/linux/tests/wayland/Fakes.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corve::testing {

using platform::testing::waitUntil;

// Queues that can be waited on: accessibility work still under way as the test ends would otherwise
// outlive the session it reads.
struct DrainableQueues : platform::QueueFactory {
    std::shared_ptr<platform::SerialQueue> makeQueue(const std::string& label) override {
        auto queue = inner.makeQueue(label);
        made.push_back(queue);
        return queue;
    }
    void drain() {
        for (const auto& queue : made) {
            std::promise<void> done;
            auto finished = done.get_future();
            queue->async([&done] { done.set_value(); });
            finished.wait();
        }
    }
    platform::linux_backend::ThreadQueueFactory inner;
    std::vector<std::shared_ptr<platform::SerialQueue>> made;
};

// What a desktop gives the test: its backend, the reader with that desktop's keys, and a way to start
// Chromium on a page.
struct SteeredDesktop {
    const char* name;
    platform::linux_backend::DesktopBackend& desktop;
    platform::linux_backend::AtspiAccessibility& ax;
    platform::RunLoop& runLoop;
    platform::Clocks& clocks;
    platform::testing::CapturingLogger& logger;
    std::function<pid_t(const std::string& page)> startChromium;
};

// Chromium's arguments for a page, with a profile in `dir`.
inline std::vector<std::string> chromiumArguments(const std::filesystem::path& dir, const std::string& page) {
    std::vector<std::string> argv{"chromium",
                                  "--ozone-platform=wayland",
                                  "--force-renderer-accessibility",
                                  "--user-data-dir=" + (dir / "profile").string(),
                                  "--password-store=basic",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  page};
    if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
    return argv;
}

// A harder block on the loopback site starts: Chromium's tab, showing it in front, goes to the block
// page; the block ends: the tab comes back. The times are printed.
inline void blockedTabGoesToTheBlockPageAndBack(const SteeredDesktop& d) {
    auto& runLoop = d.runLoop;
    auto& clocks = d.clocks;
    auto& logger = d.logger;
    auto& desktopBackend = d.desktop;
    auto* ax = &d.ax;
    // A loopback site.
    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>Loopback</title></head><body>Loopback</body></html>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    struct Stop {
        httplib::Server& server;
        std::thread& thread;
        ~Stop() {
            server.stop();
            thread.join();
        }
    } stop{server, serving};

    SimulatedServices sim(runLoop);
    DrainableQueues queues;
    platform::linux_backend::LinuxFiles files;
    platform::linux_backend::ProcTable processes;
    platform::linux_backend::UnavailableScriptTransport scripts;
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
                                d.ax,
                                sim.haptics,
                                logger,
                                sim.catalogue,
                                sim.fileManager};
    const auto folder = files.applicationSupportFolder() / "Corve";
    files.createDirectories(folder);
    Store(folder / "state.json").save(AppState{});

    const std::string page = "http://localhost:" + std::to_string(port) + "/";
    const pid_t pid = d.startChromium(page);
    ASSERT_TRUE(waitUntil([&] { return platform::testing::pageURL(*ax, pid) == page; }, 90))
        << "the page never showed: " << platform::testing::pageURL(*ax, pid);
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
    sim.defaults.setBool(MacModel::kOnboardedKey, true);
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    auto model = std::make_unique<MacModel>(os, services);
    // Also when an assertion ends the run early: the model goes, and the reader's work still under
    // way finishes, before the desktop it reads.
    struct Ending {
        std::unique_ptr<MacModel>& model;
        DrainableQueues& queues;
        ~Ending() {
            model.reset();
            queues.drain();
            Calendar::unpinCurrent();
        }
    } ending{model, queues};
    model->markStarted();
    model->evaluate();

    // The block starts: the tab goes to the local block page.
    const std::string blockPage = "file://" + (folder / "BlockPage/corve-blocked.html").string() + "?";
    BlockTargets targets;
    targets.sites.push_back(SiteRule{"localhost", SiteRule::Level::wholeSite()});
    AppState state;
    state.rules.push_back(Rule::blockNow("Loopback", 60, Difficulty::harder, targets, std::nullopt, clocks.now()));
    const auto blockAt = std::chrono::steady_clock::now();
    model->commit(state);
    std::string shown;
    const bool redirected = waitUntil(
        [&] {
            shown = platform::testing::pageURL(*ax, pid);
            return shown.starts_with(blockPage);
        },
        30);
    const double redirectSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - blockAt).count();
    if (!redirected)
        for (const auto& line : logger.lines) std::printf("log %s\n", line.c_str());
    ASSERT_TRUE(redirected) << "the tab shows " << shown;
    EXPECT_TRUE(sim.notifications.delivered.empty() ||
                std::none_of(sim.notifications.delivered.begin(), sim.notifications.delivered.end(),
                             [](const auto& r) { return r.identifier.starts_with("unsupported."); }))
        << "a browser steered with keys is never covered as an app";

    // The block ends: the tab goes back to the page.
    auto& enforcer = static_cast<Enforcer&>(*model->enforcer());
    ASSERT_TRUE(waitUntil([&] { return enforcer.frontShowsBlockPage(); }, 10));
    const auto endAt = std::chrono::steady_clock::now();
    model->commit(AppState{});
    const bool restored = waitUntil(
        [&] {
            shown = platform::testing::pageURL(*ax, pid);
            return shown == page;
        },
        30);
    const double restoreSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - endAt).count();
    ASSERT_TRUE(restored) << "the tab shows " << shown;
    std::printf("BrowserTabsOn%s: redirected in %.2f s, restored in %.2f s\n", d.name, redirectSeconds, restoreSeconds);
}

} // namespace corve::testing
