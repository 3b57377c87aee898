#pragma once
// The browser half of the enforcer end to end on a Wayland desktop: what a test gives (the desktop's
// backend, the reader with its keys, a way to start Chromium) and the run itself.

#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/enforcement/tests/x11/DesktopServices.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/BrowserKeys.hpp"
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
#include <optional>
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

// What a desktop gives the test: its backend, the reader with that desktop's keys, a way to start
// Chromium on a page, and a way to start another window (a terminal) that takes the front.
struct SteeredDesktop {
    const char* name;
    platform::linux_backend::DesktopBackend& desktop;
    platform::linux_backend::AtspiAccessibility& ax;
    platform::RunLoop& runLoop;
    platform::Clocks& clocks;
    platform::testing::CapturingLogger& logger;
    std::function<pid_t(const std::string& page)> startChromium;
    std::function<pid_t()> startOther = nullptr;
    // The browser `startChromium` starts, when it is another.
    std::string bundleID = "org.chromium.Chromium";
};

// Keys that the desktop refuses (the route switched off): the focused window is known, nothing is
// ever typed or pressed.
struct RefusedKeys : platform::linux_backend::BrowserKeys {
    explicit RefusedKeys(std::function<std::optional<platform::linux_backend::FocusedWindow>()> reader)
        : focus(std::move(reader)) {}
    std::string route() const override { return "a keyboard the desktop refuses"; }
    std::optional<platform::linux_backend::FocusedWindow> focusedWindow() override {
        return focus ? focus() : std::nullopt;
    }
    bool canType(std::string_view) override { return true; }
    bool type(std::string_view, const std::function<bool()>&) override { return false; }
    bool press(Chord) override { return false; }
    std::function<std::optional<platform::linux_backend::FocusedWindow>()> focus;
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

inline double secondsFrom(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline std::string joinedSeconds(const std::vector<double>& values) {
    std::string out;
    char one[32];
    for (const double v : values) {
        std::snprintf(one, sizeof one, "%s%.2f", out.empty() ? "" : " ", v);
        out += one;
    }
    return out;
}

// The enforcer's world around one desktop: a loopback site, the simulated services, the model with
// its enforcer on the desktop's backend and reader. Ended in order: the model, then the reader's
// work still under way, then the site.
struct SiteBlockWorld {
    explicit SiteBlockWorld(const SteeredDesktop& desktop)
        : d(desktop),
          sim(d.runLoop),
          os{d.runLoop,
             d.clocks,
             queues,
             files,
             sim.defaults,
             d.desktop.workspace(),
             d.desktop.windowServer(),
             d.desktop.inputIdle(),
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
             d.logger,
             sim.catalogue,
             sim.fileManager} {
        server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><head><title>Loopback</title></head><body>Loopback</body></html>", "text/html");
        });
        port = server.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { server.listen_after_bind(); });
        folder = files.applicationSupportFolder() / "Corve";
        files.createDirectories(folder);
        Store(folder / "state.json").save(AppState{});
        blockPage = "file://" + (folder / "BlockPage/corve-blocked.html").string() + "?";
    }
    ~SiteBlockWorld() {
        model.reset();
        queues.drain();
        Calendar::unpinCurrent();
        server.stop();
        serving.join();
    }

    std::string page() const { return "http://localhost:" + std::to_string(port) + "/"; }

    // A loopback address nothing answers at: a port that was just free.
    static std::string unreachablePage() {
        httplib::Server closed;
        const int free = closed.bind_to_any_port("127.0.0.1");
        return "http://localhost:" + std::to_string(free) + "/";
    }

    void startModel() {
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
        model = std::make_unique<MacModel>(os, services);
        model->markStarted();
        model->evaluate();
    }

    Enforcer& enforcer() { return static_cast<Enforcer&>(*model->enforcer()); }

    // A harder block on the loopback host starts, or ends.
    void blockLocalhost() {
        BlockTargets targets;
        targets.sites.push_back(SiteRule{"localhost", SiteRule::Level::wholeSite()});
        AppState state;
        state.rules.push_back(
            Rule::blockNow("Loopback", 60, Difficulty::harder, targets, std::nullopt, d.clocks.now()));
        model->commit(state);
    }
    void endBlocks() { model->commit(AppState{}); }

    bool isFront(pid_t pid) const {
        const auto front = d.desktop.workspace().frontmostApplication();
        return front && front->pid == pid;
    }

    // The address as the enforcer reads it (a browser's error page read from its address field).
    std::string shown(pid_t pid) const {
        const auto url = AXBrowser::url(d.ax, pid);
        return url ? url->string() : std::string();
    }

    std::size_t count(std::string_view words) const {
        return static_cast<std::size_t>(
            std::count_if(d.logger.lines.begin(), d.logger.lines.end(),
                          [&](const std::string& line) { return line.find(words) != std::string::npos; }));
    }
    bool logSays(std::string_view words) const {
        return std::any_of(d.logger.lines.begin(), d.logger.lines.end(),
                           [&](const std::string& line) { return line.find(words) != std::string::npos; });
    }
    void printLog() const {
        for (const auto& line : d.logger.lines) std::printf("log %s\n", line.c_str());
    }
    // The pages and address fields the reader sees, each with its depth below the application, for
    // a failure's message.
    std::string treeOf(pid_t pid) const {
        std::string out;
        auto app = d.ax.application(pid, 2.0);
        if (!app) return "no application";
        std::function<void(const platform::AXElementRef&, int)> walk = [&](const platform::AXElementRef& e, int depth) {
            const auto role = platform::testing::text(d.ax, e, "AXRole").value_or("");
            if (role == "AXWebArea" || role == "document web") {
                auto url = d.ax.attribute(e, "AXURL");
                auto* address = url ? std::get_if<platform::AXURL>(&*url) : nullptr;
                out +=
                    " [" + std::to_string(depth) + " " + role + " " + (address ? address->absoluteString : "?") + "]";
            } else if (role == "AXTextField" || role == "AXComboBox") {
                out += " [" + std::to_string(depth) + " " + role + " \"" +
                       platform::testing::text(d.ax, e, "AXTitle").value_or("") + "\" = \"" +
                       platform::testing::text(d.ax, e, "AXValue").value_or("") + "\"]";
            } else if (role == "AXWindow") {
                out += " [" + std::to_string(depth) + " window]";
            }
            if (depth > 40) return;
            auto value = d.ax.attribute(e, "AXChildren");
            auto* list = value ? std::get_if<std::vector<platform::AXElementRef>>(&*value) : nullptr;
            for (const auto& child : list ? *list : std::vector<platform::AXElementRef>{}) walk(child, depth + 1);
        };
        walk(app, 0);
        return out;
    }
    bool noticedUnsupported() const {
        return std::any_of(sim.notifications.delivered.begin(), sim.notifications.delivered.end(),
                           [](const auto& r) { return r.identifier.starts_with("unsupported."); });
    }

    const SteeredDesktop& d;
    httplib::Server server;
    int port = 0;
    std::thread serving;
    SimulatedServices sim;
    DrainableQueues queues;
    platform::linux_backend::LinuxFiles files;
    platform::linux_backend::ProcTable processes;
    platform::linux_backend::UnavailableScriptTransport scripts;
    platform::Platform os;
    std::filesystem::path folder;
    std::string blockPage;
    BlockPanel panel;
    std::unique_ptr<MacModel> model;
};

// Chromium showing the page, in front, read by the reader as `reading` (the page itself unless
// given).
inline pid_t startOnPage(SiteBlockWorld& world, const std::string& page,
                         std::optional<std::string> reading = std::nullopt) {
    const pid_t pid = world.d.startChromium(page);
    const bool shown = waitUntil([&] { return world.shown(pid) == reading.value_or(page); }, 90);
    EXPECT_TRUE(shown) << "the page never showed: " << world.shown(pid);
    const bool front = shown && waitUntil([&] { return world.isFront(pid); }, 20);
    EXPECT_TRUE(!shown || front) << "the browser never came to the front";
    return shown && front ? pid : -1;
}

// A harder block holds on the loopback site while another window is in front; Chromium's tab,
// showing the site, comes forward: it goes to the local block page. The block ends: the tab comes
// back. Three times; the median times from the tab in front to the block page, and from the
// block's end to the page again, are printed.
inline void blockedTabGoesToTheBlockPageAndBack(const SteeredDesktop& d) {
    SiteBlockWorld world(d);
    const std::string page = world.page();
    const pid_t pid = startOnPage(world, page);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(d.desktop.workspace().frontmostApplication()->bundleID, d.bundleID);
    ASSERT_TRUE(d.startOther) << "the test needs another window to bring forward";
    const pid_t other = d.startOther();
    ASSERT_TRUE(waitUntil([&] { return world.isFront(other); }, 30)) << "the other window never came to the front";
    world.startModel();

    constexpr int kRuns = 3;
    std::vector<double> redirects;
    std::vector<double> restores;
    std::string shown;
    for (int run = 0; run < kRuns; ++run) {
        // The block holds while the other window is in front.
        ASSERT_TRUE(d.desktop.workspace().activate(other));
        ASSERT_TRUE(waitUntil([&] { return world.isFront(other); }, 20)) << "run " << run;
        world.blockLocalhost();
        ASSERT_TRUE(waitUntil([&] { return world.enforcer().isBlockedURL(page); }, 10)) << "run " << run;
        ASSERT_EQ(platform::testing::pageURL(d.ax, pid), page) << "the tab moved while behind, run " << run;

        // The tab comes forward.
        ASSERT_TRUE(d.desktop.workspace().activate(pid));
        ASSERT_TRUE(waitUntil([&] { return world.isFront(pid); }, 20)) << "run " << run;
        // Timed to the enforcer's own word that the tab shows the block page: the test reading the
        // tree meanwhile would hold up the main loop the enforcer answers on.
        const auto inFront = std::chrono::steady_clock::now();
        const bool told =
            waitUntil([&] { return world.count("redirected the front tab") > static_cast<std::size_t>(run); }, 30);
        redirects.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inFront).count());
        const bool redirected = told && waitUntil(
                                            [&] {
                                                shown = platform::testing::pageURL(d.ax, pid);
                                                return shown.starts_with(world.blockPage);
                                            },
                                            10);
        if (!redirected) world.printLog();
        ASSERT_TRUE(redirected) << "run " << run << ": the tab shows " << shown;
        EXPECT_FALSE(world.noticedUnsupported()) << "a browser steered with keys is never covered as an app";

        // The block ends: the tab goes back to the page.
        ASSERT_TRUE(waitUntil([&] { return world.enforcer().frontShowsBlockPage(); }, 10));
        const auto endAt = std::chrono::steady_clock::now();
        world.endBlocks();
        const bool restored = waitUntil(
            [&] {
                shown = platform::testing::pageURL(d.ax, pid);
                return shown == page;
            },
            30);
        restores.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - endAt).count());
        ASSERT_TRUE(restored) << "run " << run << ": the tab shows " << shown;
    }
    std::printf(
        "BrowserTabsOn%s: block page in front after the tab came forward, median %.2f s (%s); page back "
        "after the block's end, median %.2f s (%s)\n",
        d.name, median(redirects), joinedSeconds(redirects).c_str(), median(restores), joinedSeconds(restores).c_str());
}

// Chromium in front shows its error page for a blocked address nothing answers at, which the reader
// takes from the address field (whose text leaves the scheme out: read as https): the block starts
// and the tab goes to the block page all the same, naming that address as the way back; the block
// ends and the tab is given back to it.
inline void unreachableBlockedSiteGoesToTheBlockPage(const SteeredDesktop& d) {
    SiteBlockWorld world(d);
    const std::string page = SiteBlockWorld::unreachablePage();
    const std::string reading = "https://" + page.substr(std::string_view("http://").size(),
                                                         page.size() - std::string_view("http://").size() - 1);
    const pid_t pid = startOnPage(world, page, reading);
    ASSERT_GT(pid, 0);
    world.startModel();

    const auto blockAt = std::chrono::steady_clock::now();
    world.blockLocalhost();
    std::string shown;
    const bool redirected = waitUntil(
        [&] {
            shown = platform::testing::pageURL(d.ax, pid);
            return shown.starts_with(world.blockPage);
        },
        30);
    const double redirectSeconds = secondsFrom(blockAt);
    if (!redirected) world.printLog();
    ASSERT_TRUE(redirected) << "the tab shows " << shown << " (read as " << world.shown(pid) << ")";
    const auto original = world.enforcer().page().original(*URL::parse(shown));
    ASSERT_TRUE(original) << shown;
    EXPECT_EQ(original->string(), reading) << "the block page's way back";

    ASSERT_TRUE(waitUntil([&] { return world.enforcer().frontShowsBlockPage(); }, 10));
    const auto endAt = std::chrono::steady_clock::now();
    world.endBlocks();
    const bool restored = waitUntil([&] { return world.shown(pid) == reading; }, 30);
    if (!restored) world.printLog();
    ASSERT_TRUE(restored) << "the tab shows " << platform::testing::pageURL(d.ax, pid) << " (read as "
                          << world.shown(pid) << "):" << world.treeOf(pid);
    std::printf(
        "BrowserTabsOn%s, an unreachable site: block page after %.2f s from the block's start, given "
        "back after %.2f s\n",
        d.name, redirectSeconds, secondsFrom(endAt));
}

// A browser whose keys are refused (the route switched off) cannot be sent away: it is covered as
// an app with its notice, the tab never moves, and nothing says it was redirected.
inline void unsteerableBrowserIsCoveredAsAnApp(const SteeredDesktop& d) {
    SiteBlockWorld world(d);
    const std::string page = world.page();
    const pid_t pid = startOnPage(world, page);
    ASSERT_GT(pid, 0);
    world.startModel();

    world.blockLocalhost();
    const bool covered = waitUntil([&] { return world.noticedUnsupported(); }, 30);
    if (!covered) world.printLog();
    ASSERT_TRUE(covered) << "no notice that the browser is covered";
    EXPECT_TRUE(
        world.logSays("covering " + d.bundleID +
                      " as an app while websites are blocked: its blocked tab could not be sent to the block page"));
    EXPECT_TRUE(world.panel.notice().has_value()) << "the block screen was not shown";
    EXPECT_FALSE(world.logSays("redirected the front tab"));
    EXPECT_FALSE(platform::testing::pageURL(d.ax, pid).starts_with(world.blockPage));
}

} // namespace corve::testing
