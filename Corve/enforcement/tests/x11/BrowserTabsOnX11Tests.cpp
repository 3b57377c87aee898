// The browser half of the enforcer end to end: Debian's Chromium on a private desktop (Xvfb, openbox,
// a private session bus with or without the accessibility bus), read and steered over AT-SPI by the
// model's one-second step. Browser scripting is the Linux transport, which permits nothing; notices,
// the launch agent and the other services are simulated.
#include "Corve/enforcement/AXBrowser.hpp"
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/enforcement/tests/x11/DesktopServices.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/Unavailable.hpp"
#include "platform/linux/tests/browser/BrowserSession.hpp"
#include "platform/linux/tests/x11/Backend.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <future>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace corve::testing {
namespace {

using platform::testing::Browser;
using platform::testing::BrowserSession;
using platform::testing::secondsSince;
using platform::testing::waitUntil;

constexpr const char* kChromium = "org.chromium.Chromium";
constexpr int kIconic = 3;

// The address of Chromium's page as its debugging endpoint (on loopback) reports it; none while
// it does not answer.
std::optional<std::string> debuggedURL(const std::filesystem::path& profile) {
    std::ifstream file(profile / "DevToolsActivePort");
    int port = 0;
    if (!(file >> port) || port <= 0) return std::nullopt;
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    client.set_read_timeout(2);
    const auto response = client.Get("/json/list");
    if (!response || response->status != 200) return std::nullopt;
    const auto targets = nlohmann::json::parse(response->body, nullptr, false);
    if (!targets.is_array()) return std::nullopt;
    for (const auto& target : targets)
        if (target.is_object() && target.value("type", "") == "page") return target.value("url", "");
    return std::nullopt;
}

// Queues that can be waited on: accessibility work still under way as a test ends (a tab being
// given back, confirmed by reading it again) would otherwise outlive the session it reads.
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

// The desktop, the model and its enforcer. The session's X server knows Chromium by its desktop
// entry, so the workspace names it as the system does.
struct BrowserDesktop {
    explicit BrowserDesktop(bool accessibilityBus)
        : session(accessibilityBus),
          entry(writeChromiumEntry(session)),
          data("XDG_DATA_HOME", (session.x.dir / "data").string()),
          config("XDG_CONFIG_HOME", (session.x.dir / "config").string()),
          backend(session.x),
          sim(backend.runLoop),
          os{backend.runLoop,
             backend.clocks,
             queues,
             files,
             sim.defaults,
             backend.workspace(),
             backend.windowServer(),
             backend.inputIdle(),
             sim.power,
             sim.systemEvents,
             sim.notifications,
             sim.loginItem,
             sim.launchAgent,
             processes,
             sim.http,
             sim.keychain,
             scripts,
             *session.ax,
             sim.haptics,
             logger,
             sim.catalogue,
             sim.fileManager},
          folder(files.applicationSupportFolder() / "Corve") {
        Calendar::pinCurrent("Europe/Berlin", "en_US");
        files.createDirectories(folder);
        Store(folder / "state.json").save(AppState{});
        Enforcer::Links links;
        links.print = [](std::string_view) {};
        links.resources = std::filesystem::path(CORVE_APP_RESOURCES_DIR);
        MacModel::Services services;
        services.makeEnforcer = Enforcer::factory(os, links);
        services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        services.blockPanel = &panel;
        services.stateFolder = folder;
        sim.defaults.setBool(MacModel::kOnboardedKey, true);
        model = std::make_unique<MacModel>(os, services);
        model->markStarted();
        model->evaluate();
    }
    ~BrowserDesktop() {
        model.reset();
        queues.drain();
        Calendar::unpinCurrent();
    }

    static bool writeChromiumEntry(BrowserSession& session) {
        std::ifstream system("/usr/share/applications/chromium.desktop");
        if (!system) return false;
        session.x.writeEntry("chromium", std::string(std::istreambuf_iterator<char>(system), {}));
        return true;
    }

    // A harder session of an hour on the site "localhost", from now.
    void blockLocalhost() {
        BlockTargets targets;
        targets.sites.push_back(SiteRule{"localhost", SiteRule::Level::wholeSite()});
        AppState state;
        state.rules.push_back(
            Rule::blockNow("Loopback", 60, Difficulty::harder, targets, std::nullopt, backend.clocks.now()));
        model->commit(state);
    }

    std::vector<std::string> notices(const std::string& prefix) const {
        std::vector<std::string> ids;
        for (const auto& request : sim.notifications.delivered)
            if (request.identifier.starts_with(prefix)) ids.push_back(request.identifier);
        return ids;
    }

    BrowserSession session;
    bool entry;
    ScopedEnv data;
    ScopedEnv config;
    platform::testing::Backend backend;
    SimulatedServices sim;
    DrainableQueues queues;
    platform::linux_backend::LinuxFiles files;
    platform::linux_backend::ProcTable processes;
    platform::linux_backend::UnavailableScriptTransport scripts;
    platform::testing::CapturingLogger logger;
    const platform::Platform os;
    std::filesystem::path folder;
    BlockPanel panel;
    std::unique_ptr<MacModel> model;
};

TEST(BrowserTabsOnX11, ABlockedSiteGoesToTheBlockPageAndComesBackWhenTheBlockEnds) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is needed (scripts/bootstrap)";
    BrowserDesktop desktop(true);
    ASSERT_TRUE(desktop.entry) << "Chromium's desktop entry is missing (scripts/bootstrap)";
    const std::string page = "http://localhost:" + std::to_string(desktop.session.port) + "/";
    const auto profile = desktop.session.profile(Browser::chromium);
    const pid_t pid = desktop.session.startBrowser(
        Browser::chromium, page, {"--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"});

    // Readable: the page's address comes back through the accessibility bus as the enforcer reads it.
    const auto startedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto url = AXBrowser::url(*desktop.session.ax, pid);
            return url && url->string() == page;
        },
        90))
        << "Chromium's page never became readable; the debugging endpoint says "
        << debuggedURL(profile).value_or("nothing");
    std::printf("[ browser ] Chromium readable after %.1f s\n", secondsSince(startedAt));
    const auto front = desktop.backend.workspace().frontmostApplication();
    ASSERT_TRUE(front);
    ASSERT_EQ(front->bundleID, std::optional<std::string>(kChromium));

    // The block starts: the tab is sent to the local block page, with the page as its original.
    const std::string blockPage = "file://" + (desktop.folder / "BlockPage/corve-blocked.html").string() + "?";
    std::optional<std::string> shown;
    const auto blockAt = std::chrono::steady_clock::now();
    desktop.blockLocalhost();
    const bool redirected = waitUntil(
        [&] {
            shown = debuggedURL(profile);
            return shown && shown->starts_with(blockPage);
        },
        30);
    const double redirectSeconds = secondsSince(blockAt);
    ASSERT_TRUE(redirected) << "the tab shows " << shown.value_or("nothing");
    const auto blocked = URL::parse(*shown);
    ASSERT_TRUE(blocked);
    auto& enforcer = static_cast<Enforcer&>(*desktop.model->enforcer());
    const auto original = enforcer.page().original(*blocked);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->string(), page);
    EXPECT_LT(redirectSeconds, 5.0 * 3) << "sanitizers and a small machine get a margin; the target is 5 s";

    // The enforcer reads the block page in the tab (a block lasts longer than one pass). Then the
    // block ends: the tab goes back to the page.
    ASSERT_TRUE(waitUntil([&] { return enforcer.frontShowsBlockPage(); }, 10));
    const auto endAt = std::chrono::steady_clock::now();
    desktop.model->commit(AppState{});
    const bool restored = waitUntil(
        [&] {
            shown = debuggedURL(profile);
            return shown == page;
        },
        30);
    const double restoreSeconds = secondsSince(endAt);
    if (!restored) {
        const auto last = enforcer.frontURL();
        const auto read = AXBrowser::url(*desktop.session.ax, pid);
        std::printf("front %s | read %s | blockpage %d | inflight %d | flag %d\n", last ? last->url.c_str() : "-",
                    read ? read->string().c_str() : "-", enforcer.frontShowsBlockPage(),
                    enforcer.axBrowser().isInFlight(pid), enforcer.blockPagesOpen());
        for (const auto& line : desktop.logger.lines) std::printf("log %s\n", line.c_str());
        for (const auto& line : desktop.backend.logger.lines) std::printf("xlog %s\n", line.c_str());
    }
    ASSERT_TRUE(restored) << "the tab shows " << shown.value_or("nothing");
    EXPECT_TRUE(desktop.notices("unsupported.").empty()) << "a readable browser is never covered as an app";

    std::printf("BrowserTabsOnX11: redirected in %.2f s, restored in %.2f s\n", redirectSeconds, restoreSeconds);
}

// Whether a window of the browser shows its own error page: a page on screen whose document is
// Chromium's "chrome-error:" one.
bool showsErrorPage(platform::Accessibility& ax, const platform::AXElementRef& element, int depth = 0) {
    if (!element || depth > AXBrowser::kMaxDepth) return false;
    const auto role = ax.attribute(element, "AXRole");
    if (role && std::get_if<std::string>(&*role) && *std::get_if<std::string>(&*role) == "AXWebArea") {
        const auto address = ax.attribute(element, "AXURL");
        const auto* url = address ? std::get_if<platform::AXURL>(&*address) : nullptr;
        return url && url->absoluteString.starts_with("chrome-error:");
    }
    const auto children = ax.attribute(element, depth == 0 ? "AXWindows" : "AXChildren");
    const auto* list = children ? std::get_if<std::vector<platform::AXElementRef>>(&*children) : nullptr;
    return list && std::any_of(list->begin(), list->end(), [&](const platform::AXElementRef& child) {
               return showsErrorPage(ax, child, depth + 1);
           });
}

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

TEST(BrowserTabsOnX11, ASiteThatCannotBeReachedGoesToTheBlockPageAndComesBack) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is needed (scripts/bootstrap)";
    BrowserDesktop desktop(true);
    ASSERT_TRUE(desktop.entry) << "Chromium's desktop entry is missing (scripts/bootstrap)";
    const int port = closedPort();
    ASSERT_GT(port, 0);
    const std::string page = "http://localhost:" + std::to_string(port) + "/";
    const auto profile = desktop.session.profile(Browser::chromium);
    const pid_t pid = desktop.session.startBrowser(
        Browser::chromium, page, {"--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"});

    // The browser's own error page is up (its window then has a title of its own), and its front
    // tab can be read.
    const auto startedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        waitUntil([&] { return showsErrorPage(*desktop.session.ax, desktop.session.ax->application(pid, 1.0)); }, 90))
        << "Chromium never showed its error page; the debugging endpoint says "
        << debuggedURL(profile).value_or("nothing");
    ASSERT_TRUE(waitUntil([&] { return AXBrowser::url(*desktop.session.ax, pid).has_value(); }, 10))
        << "the error page's address cannot be read";
    const auto read = AXBrowser::url(*desktop.session.ax, pid);
    std::printf("[ browser ] error page readable after %.1f s as %s\n", secondsSince(startedAt),
                read->string().c_str());
    EXPECT_EQ(read->host(), std::optional<std::string>("localhost"));

    // The block starts: the tab goes to the block page like any other showing the site.
    const std::string blockPage = "file://" + (desktop.folder / "BlockPage/corve-blocked.html").string() + "?";
    std::optional<std::string> shown;
    const auto blockAt = std::chrono::steady_clock::now();
    desktop.blockLocalhost();
    const bool redirected = waitUntil(
        [&] {
            shown = debuggedURL(profile);
            return shown && shown->starts_with(blockPage);
        },
        30);
    const double redirectSeconds = secondsSince(blockAt);
    ASSERT_TRUE(redirected) << "the tab shows " << shown.value_or("nothing");
    EXPECT_LT(redirectSeconds, 5.0 * 3) << "sanitizers and a small machine get a margin; the target is 5 s";

    // The block ends: the tab leaves the block page for the site again.
    auto& enforcer = static_cast<Enforcer&>(*desktop.model->enforcer());
    ASSERT_TRUE(waitUntil([&] { return enforcer.frontShowsBlockPage(); }, 10));
    const auto endAt = std::chrono::steady_clock::now();
    desktop.model->commit(AppState{});
    const bool restored = waitUntil(
        [&] {
            shown = debuggedURL(profile);
            return shown && !shown->starts_with(blockPage) &&
                   shown->find("localhost:" + std::to_string(port)) != std::string::npos;
        },
        30);
    ASSERT_TRUE(restored) << "the tab shows " << shown.value_or("nothing");
    std::printf("BrowserTabsOnX11: unreachable site redirected in %.2f s, restored in %.2f s\n", redirectSeconds,
                secondsSince(endAt));
}

TEST(BrowserTabsOnX11, WithoutTheAccessibilityBusTheBrowserIsCoveredAsAnAppWithOneNotice) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is needed (scripts/bootstrap)";
    BrowserDesktop desktop(false);
    ASSERT_TRUE(desktop.entry) << "Chromium's desktop entry is missing (scripts/bootstrap)";
    EXPECT_FALSE(desktop.session.ax->isTrusted(false));
    const pid_t pid = desktop.session.startBrowser(Browser::chromium);
    const xcb_window_t window = desktop.session.x.waitForWindow(pid, 60);
    ASSERT_NE(window, XCB_NONE);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto front = desktop.backend.workspace().frontmostApplication();
            return front && front->bundleID == kChromium;
        },
        20));
    // Old enough not to count as just launched when the block starts.
    platform::testing::spin(3.5);

    desktop.blockLocalhost();
    const auto iconic = [&] {
        const auto state = desktop.session.x.property32(window, "WM_STATE");
        return !state.empty() && state[0] == kIconic;
    };
    ASSERT_TRUE(waitUntil([&] { return iconic() && !desktop.notices("unsupported.").empty(); }, 20))
        << "iconic " << iconic() << ", notices " << desktop.notices("unsupported.").size();
    ASSERT_TRUE(desktop.panel.notice());
    ASSERT_TRUE(desktop.panel.notice()->thing.asApp());
    EXPECT_EQ(desktop.panel.notice()->thing.asApp()->bundleID, kChromium);

    // Covered again when brought back; still the one notice.
    desktop.backend.workspace().activate(pid);
    platform::testing::spin(3);
    EXPECT_TRUE(iconic());
    EXPECT_EQ(desktop.notices("unsupported."), (std::vector<std::string>{std::string("unsupported.") + kChromium}));
}

} // namespace
} // namespace corve::testing
