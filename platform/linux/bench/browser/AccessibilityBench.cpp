// The AT-SPI backend's read times against live browsers on a private desktop: one call, the
// reader's check of the active frame and its page address, and the first and warm walks to the
// page. One desktop with both browsers serves every benchmark.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/linux/tests/browser/BrowserSession.hpp"

using platform::AXElementRef;
using platform::AXValue;
using platform::testing::Browser;
using platform::testing::BrowserSession;

namespace {

std::optional<std::string> text(platform::Accessibility& ax, const AXElementRef& e, const char* name) {
    auto value = ax.attribute(e, name);
    if (auto* s = value ? std::get_if<std::string>(&*value) : nullptr) return *s;
    return std::nullopt;
}

AXElementRef focusedWindow(platform::Accessibility& ax, std::int32_t pid) {
    auto app = ax.application(pid, 1.0);
    if (!app) return nullptr;
    (void)ax.setAttribute(app, "AXManualAccessibility", AXValue(true));
    auto value = ax.attribute(app, "AXFocusedWindow");
    auto* window = value ? std::get_if<AXElementRef>(&*value) : nullptr;
    return window ? *window : nullptr;
}

// The reader's search for the page: depth first, down to depth 16.
AXElementRef findWebArea(platform::Accessibility& ax, const AXElementRef& e, int depth = 0) {
    if (text(ax, e, "AXRole") == "AXWebArea") return e;
    if (depth > 15) return nullptr;
    auto value = ax.attribute(e, "AXChildren");
    auto* children = value ? std::get_if<std::vector<AXElementRef>>(&*value) : nullptr;
    for (const auto& child : children ? *children : std::vector<AXElementRef>{})
        if (auto hit = findWebArea(ax, child, depth + 1)) return hit;
    return nullptr;
}

bool readsURL(platform::Accessibility& ax, const AXElementRef& area) {
    auto url = ax.attribute(area, "AXURL");
    return url && std::get_if<platform::AXURL>(&*url);
}

struct Desktop {
    std::unique_ptr<BrowserSession> session;
    std::map<Browser, pid_t> pids;
    std::map<Browser, double> firstWalk;
};

// Starts the desktop once; a browser is started (and waited for) the first time it is asked for.
Desktop& desktop() {
    static int argc = 1;
    static char name[] = "platform_browser_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Desktop d{std::make_unique<BrowserSession>(), {}, {}};
    return d;
}

pid_t browser(Browser which) {
    auto& d = desktop();
    if (auto it = d.pids.find(which); it != d.pids.end()) return it->second;
    auto& session = *d.session;
    const pid_t pid = session.startBrowser(which);
    session.x.waitForWindow(pid, 60);
    // Each browser in front in turn: the one measured is the one started last.
    AXElementRef area;
    platform::testing::waitUntil(
        [&] {
            auto window = focusedWindow(*session.ax, pid);
            const auto start = std::chrono::steady_clock::now();
            area = window ? findWebArea(*session.ax, window) : nullptr;
            d.firstWalk[which] = platform::testing::secondsSince(start);
            return area && readsURL(*session.ax, area);
        },
        90);
    d.pids[which] = pid;
    return pid;
}

void BM_OneAttributeCall(benchmark::State& state, Browser which) {
    const pid_t pid = browser(which);
    auto& ax = *desktop().session->ax;
    auto app = ax.application(pid, 1.0);
    auto window = focusedWindow(ax, pid);
    if (!window) return state.SkipWithError("no focused window");
    for (auto _ : state) benchmark::DoNotOptimize(ax.attribute(window, "AXTitle"));
}

// What a cached read costs: the application, its active frame, the page's address.
void BM_ActiveFrameAndURL(benchmark::State& state, Browser which) {
    const pid_t pid = browser(which);
    auto& ax = *desktop().session->ax;
    auto window = focusedWindow(ax, pid);
    auto area = window ? findWebArea(ax, window) : nullptr;
    if (!area) return state.SkipWithError("no page");
    for (auto _ : state) {
        benchmark::DoNotOptimize(focusedWindow(ax, pid));
        benchmark::DoNotOptimize(readsURL(ax, area));
    }
}

// The reader's full read: focused window, the walk to the page, its address — back to back, so the
// walk's view of the tree, fetched ahead, is still fresh.
void BM_ReaderWalk(benchmark::State& state, Browser which) {
    const pid_t pid = browser(which);
    auto& ax = *desktop().session->ax;
    state.counters["firstWalkMillis"] = desktop().firstWalk[which] * 1000;
    for (auto _ : state) {
        auto window = focusedWindow(ax, pid);
        auto area = window ? findWebArea(ax, window) : nullptr;
        if (!area || !readsURL(ax, area)) return state.SkipWithError("page not found");
    }
}

// The same read at the reader's pace, each one after the walk's view of the tree has expired.
void BM_ReaderWalkAtItsPace(benchmark::State& state, Browser which) {
    const pid_t pid = browser(which);
    auto& ax = *desktop().session->ax;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const auto start = std::chrono::steady_clock::now();
        auto window = focusedWindow(ax, pid);
        auto area = window ? findWebArea(ax, window) : nullptr;
        if (!area || !readsURL(ax, area)) return state.SkipWithError("page not found");
        state.SetIterationTime(platform::testing::secondsSince(start));
    }
}

BENCHMARK_CAPTURE(BM_OneAttributeCall, Firefox, Browser::firefox)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ActiveFrameAndURL, Firefox, Browser::firefox)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderWalk, Firefox, Browser::firefox)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderWalkAtItsPace, Firefox, Browser::firefox)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_OneAttributeCall, Chromium, Browser::chromium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ActiveFrameAndURL, Chromium, Browser::chromium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderWalk, Chromium, Browser::chromium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderWalkAtItsPace, Chromium, Browser::chromium)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

} // namespace
