// The X11 backend's answers against Xvfb and openbox: frontmost application, idle time, a
// list of 50 windows and the application list that events keep.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <unistd.h>

#include <memory>

#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/linux/X11Desktop.hpp"
#include "platform/linux/tests/x11/XSession.hpp"

namespace {

using namespace platform;
using namespace platform::testing;

// One session for every benchmark: a terminal in front and 50 windows of this process.
struct Stage {
    // Puts up the windows first and opens the backend on a session that already has them. The
    // three waits at the end then go from the window manager's list to the active window to the
    // backend's own view, so no benchmark starts while the stage is still settling.
    Stage() {
        static int argc = 1;
        // Static because QCoreApplication refers to argc and argv for its whole life, which is
        // longer than this constructor runs.
        static char name[] = "platform_x11_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        session = std::make_unique<XSession>();
        auto* c = session->control;
        const xcb_atom_t pidAtom = session->atom("_NET_WM_PID");
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        // Each window is shifted by 10 and 8 pixels from the one before, so the last, number 49,
        // sits at 490, 392.
        for (int i = 0; i < 50; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, session->root, static_cast<std::int16_t>(10 * i),
                              static_cast<std::int16_t>(8 * i), 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            // Written before mapping, so that the window already names its owner when it first
            // appears.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
            xcb_map_window(c, window);
        }
        // Sends the queued requests; xcb does not do so by itself after each call.
        xcb_flush(c);
        terminal = session->start({"xterm", "-class", "Bench"});
        const auto window = session->waitForWindow(terminal);
        desktop = linux_backend::X11Desktop::open(session->environment(), runLoop, clocks, logger);
        // The 50 windows made above and the terminal make 51.
        waitUntil([&] { return session->property32(session->root, "_NET_CLIENT_LIST").size() >= 51; }, 30.0);
        desktop->workspace().activate(terminal);
        waitUntil([&] { return session->activeWindow() == window; }, 10.0);
        // All 50 windows carry this process's pid, so they count as one application and the
        // terminal as the second.
        waitUntil([&] { return desktop->workspace().runningApplications().size() >= 2; }, 10.0);
    }

    // Declared first so that it is destroyed last, after the backend and the session.
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<XSession> session;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    linux_backend::StderrLogger logger{2, ""};
    std::unique_ptr<linux_backend::X11Desktop> desktop;
    pid_t terminal = -1;
};

// Built by whichever benchmark runs first; the later ones reuse it, so its startup is paid once.
Stage& stage() {
    static Stage instance;
    return instance;
}

void BM_Frontmost(benchmark::State& state) {
    auto& workspace = stage().desktop->workspace();
    for (auto _ : state) benchmark::DoNotOptimize(workspace.frontmostApplication());
    // Marks the run as an error when nothing was in front, as its time would then not describe the
    // usual answer.
    if (!workspace.frontmostApplication()) state.SkipWithError("no frontmost application");
}
BENCHMARK(BM_Frontmost)->Unit(benchmark::kMicrosecond);

void BM_IdleAnyInput(benchmark::State& state) {
    // The reference is fetched once, so the loop times the idle query alone.
    auto& idle = stage().desktop->inputIdle();
    for (auto _ : state) benchmark::DoNotOptimize(idle.secondsSinceLastInput());
}
BENCHMARK(BM_IdleAnyInput)->Unit(benchmark::kMicrosecond);

void BM_IdleKeyDown(benchmark::State& state) {
    auto& idle = stage().desktop->inputIdle();
    for (auto _ : state) benchmark::DoNotOptimize(idle.secondsSinceLastKeyDown());
}
BENCHMARK(BM_IdleKeyDown)->Unit(benchmark::kMicrosecond);

void BM_WindowList(benchmark::State& state) {
    auto& server = stage().desktop->windowServer();
    std::size_t count = 0;
    for (auto _ : state) {
        auto windows = server.windows(false);
        // The list may be missing, which counts as 0. The counter shows the last iteration's
        // value, so a 0 there reveals that the time belongs to a failed read.
        count = windows ? windows->size() : 0;
        benchmark::DoNotOptimize(windows);
    }
    state.counters["windows"] = static_cast<double>(count);
}
BENCHMARK(BM_WindowList)->Unit(benchmark::kMillisecond);

void BM_RunningApplications(benchmark::State& state) {
    auto& workspace = stage().desktop->workspace();
    // Each iteration asks for the whole list again, here at least the two applications the stage
    // waited for.
    for (auto _ : state) benchmark::DoNotOptimize(workspace.runningApplications());
}
BENCHMARK(BM_RunningApplications)->Unit(benchmark::kMicrosecond);

} // namespace
