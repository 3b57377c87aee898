// The KWin backend against a private headless KWin with 20 stand-in windows of 4 applications: the
// frontmost application and an enforcement pass's reads from the script's last report, and the
// reading of one report of 20 windows (what each change KWin tells costs before regrouping).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <memory>

#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/linux/kwin/KWinDesktop.hpp"
#include "platform/linux/tests/wayland/KWinSession.hpp"

namespace {

using namespace platform;
using namespace platform::testing;

// Times reads from a KWin backend that already knows its windows, and separately the parsing of
// one report text. kwin() builds a KWinStage on first use: application, private session, windows,
// backend, and then a wait until the backend has caught up. The two reading benchmarks share that
// stage and skip themselves when it has no backend. The parsing benchmark makes its own JSON and
// needs no compositor, but uses the same window count.
constexpr int kToplevels = 20;

// Holds everything the reading benchmarks need. A null desktop after construction means that the
// session was unavailable or the backend did not open.
struct KWinStage {
    KWinStage() {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static and not locals of the constructor.
        static int argc = 1;
        static char name[] = "platform_kwin_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        session = std::make_unique<KWinSession>();
        if (session->unavailable) return;
        // The remainder spreads the windows evenly: 0, 4, 8, 12 and 16 share the id bench0, which
        // makes five windows for each of four ids.
        for (int i = 0; i < kToplevels; ++i)
            session->start({CORVE_STANDIN_PATH, "--app-id", "bench" + std::to_string(i % 4)});
        entries = std::make_unique<linux_backend::DesktopEntryIndex>(linux_backend::DesktopEntryOptions{});
        const auto environment = session->environment();
        // Both bus arguments are the session's private bus, so the backend does not reach the bus
        // of the user's desktop.
        auto opening = linux_backend::openKWinDesktop({environment, runLoop, clocks, logger, *entries}, *session->bus,
                                                      *session->bus);
        desktop = std::move(opening.backend);
        if (!desktop) return;
        // Ready means that all the windows are listed and one application is in front. The list
        // itself may be missing, so it is tested before its size is read.
        waitUntil(
            [&] {
                auto windows = desktop->windowServer().windows(false);
                return windows && windows->size() >= static_cast<std::size_t>(kToplevels) &&
                       desktop->workspace().frontmostApplication();
            },
            60.0);
    }

    // Members are destroyed in reverse order, so the application, declared first, outlives the
    // others, and the backend, declared last, goes before the session, run loop and entries it was
    // opened with.
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<KWinSession> session;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    linux_backend::StderrLogger logger{2, ""};
    std::unique_ptr<linux_backend::DesktopEntryIndex> entries;
    std::unique_ptr<linux_backend::DesktopBackend> desktop;
};

// The stage is built at the first call, so a run filtered to the parsing benchmark alone starts no
// KWin.
KWinStage& kwin() {
    static KWinStage instance;
    return instance;
}

void BM_KWinFrontmost(benchmark::State& state) {
    auto& stage = kwin();
    if (!stage.desktop) {
        state.SkipWithError("no headless KWin");
        return;
    }
    auto& workspace = stage.desktop->workspace();
    for (auto _ : state) benchmark::DoNotOptimize(workspace.frontmostApplication());
    // Reading an empty answer could be cheaper than reading a real one, so a run without a
    // frontmost application is marked as an error.
    if (!workspace.frontmostApplication()) state.SkipWithError("no frontmost application");
}
BENCHMARK(BM_KWinFrontmost)->Unit(benchmark::kMicrosecond);

// What one enforcement pass asks of the desktop.
void BM_KWinPass(benchmark::State& state) {
    auto& stage = kwin();
    if (!stage.desktop) {
        state.SkipWithError("no headless KWin");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.desktop->workspace().frontmostApplication());
        benchmark::DoNotOptimize(stage.desktop->workspace().runningApplications());
        benchmark::DoNotOptimize(stage.desktop->windowServer().windows(true));
        benchmark::DoNotOptimize(stage.desktop->windowServer().screens());
    }
    // Read once after the loop, so the time can be judged beside the number of windows it was
    // measured with.
    state.counters["windows"] = static_cast<double>(stage.desktop->windowServer().windows(false)->size());
}
BENCHMARK(BM_KWinPass)->Unit(benchmark::kMicrosecond);

void BM_KWinReadReport(benchmark::State& state) {
    nlohmann::json windows = nlohmann::json::array();
    // Window 5, for example, gets id {5}, class bench1, pid 1001 and a frame at 50, 40. Windows
    // with the same remainder share class, file name and pid, which gives four applications, and
    // only window 0 is active.
    for (int i = 0; i < kToplevels; ++i)
        windows.push_back({{"id", "{" + std::to_string(i) + "}"},
                           {"resourceClass", "bench" + std::to_string(i % 4)},
                           {"desktopFileName", "bench" + std::to_string(i % 4)},
                           {"pid", 1000 + i % 4},
                           {"caption", "A window with a caption of ordinary length " + std::to_string(i)},
                           {"frame", {{"x", 10 * i}, {"y", 8 * i}, {"width", 320}, {"height", 200}}},
                           {"output", "Virtual-1"},
                           {"active", i == 0},
                           {"minimized", false},
                           {"onCurrentDesktop", true},
                           {"keepAbove", false}});
    // Turned into text before the loop, so the timing covers the reading of a report and not its
    // making.
    const auto text = nlohmann::json{{"windows", windows},
                                     {"outputs",
                                      {{{"name", "Virtual-1"},
                                        {"frame", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}}},
                                        {"visibleFrame", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 760}}}}}}}
                          .dump();
    for (auto _ : state) benchmark::DoNotOptimize(linux_backend::parseKWinReport(text));
    // The length of the text parsed in each iteration, to set beside the time.
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_KWinReadReport)->Unit(benchmark::kMicrosecond);

} // namespace
