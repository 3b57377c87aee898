// The sway backend's answers against a private headless sway with 20 foot windows: the frontmost
// application and an enforcement pass's reads (frontmost, running applications, window list,
// screens) from the state the events keep, and the refresh one window event costs. The same pass
// over the X11 backend with 20 windows (Xvfb and openbox) is the figure to stay under.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <unistd.h>

#include <memory>

#include "platform/linux/CompositorDesktop.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/linux/X11Desktop.hpp"
#include "platform/linux/sway/SwayDesktop.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

namespace {

using namespace platform;
using namespace platform::testing;

// Times the same set of desktop reads on a sway backend and on an X11 backend, each with 20
// windows, so that the figures can be compared. sway() and x11() each build their stage on first
// use, and both stages share the one QCoreApplication a process may have. A constructor returns
// only after waiting for its windows to be known, which keeps startup out of the timings. pass()
// works through the common backend interface and so runs the same calls on both; one more
// benchmark calls the sway backend's refresh directly.
constexpr int kToplevels = 20;

// Whichever stage is built first creates the application. As its construction ends before that of
// either stage, it is also destroyed after both.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "platform_wayland_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The desktop stays null when sway is unavailable or the backend does not open, and the benchmarks
// test for that.
struct SwayStage {
    SwayStage() {
        application();
        session = std::make_unique<SwaySession>();
        if (session->unavailable) return;
        // Four ids in turn, bench0 to bench3, give five windows to each application.
        for (int i = 0; i < kToplevels; ++i)
            session->start({"foot", "--app-id=bench" + std::to_string(i % 4), "-o", "tweak.render-timer=none"});
        entries = std::make_unique<linux_backend::DesktopEntryIndex>(linux_backend::DesktopEntryOptions{});
        const auto environment = session->environment();
        auto opening = linux_backend::openSwayDesktop({environment, runLoop, clocks, logger, *entries});
        desktop = std::move(opening.backend);
        if (!desktop) return;
        // The terminals start on their own time, so the stage waits until the backend itself lists
        // them all.
        waitUntil(
            [&] {
                auto windows = desktop->windowServer().windows(false);
                return windows && windows->size() >= static_cast<std::size_t>(kToplevels);
            },
            60.0);
    }

    std::unique_ptr<SwaySession> session;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    linux_backend::StderrLogger logger{2, ""};
    std::unique_ptr<linux_backend::DesktopEntryIndex> entries;
    // Declared last and so destroyed first, while the session, run loop and entries it was opened
    // with still exist.
    std::unique_ptr<linux_backend::DesktopBackend> desktop;
};

SwayStage& sway() {
    static SwayStage instance;
    return instance;
}

// Makes its 20 windows from 19 plain ones owned by this process and one xterm, so there are two
// applications here against four on the sway side.
struct X11Stage {
    X11Stage() {
        application();
        session = std::make_unique<XSession>();
        auto* c = session->control;
        const xcb_atom_t pidAtom = session->atom("_NET_WM_PID");
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        // One short of the full count, as the xterm started below is the twentieth window.
        for (int i = 0; i < kToplevels - 1; ++i) {
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, session->root, static_cast<std::int16_t>(10 * i),
                              static_cast<std::int16_t>(8 * i), 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            // States which process owns the window. It is set before the window is mapped, so the
            // pid is already there when the window manager first handles the window.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
            xcb_map_window(c, window);
        }
        // xcb only queues requests; without the flush the windows might not exist while the waits
        // below look for them.
        xcb_flush(c);
        const pid_t terminal = session->start({"xterm", "-class", "Bench"});
        const auto window = session->waitForWindow(terminal);
        desktop = linux_backend::X11Desktop::open(session->environment(), runLoop, clocks, logger);
        // The window manager keeps this list on the root window, so 20 entries mean that it has
        // taken on the 19 plain windows and the xterm.
        waitUntil([&] { return session->property32(session->root, "_NET_CLIENT_LIST").size() >= kToplevels; }, 30.0);
        desktop->workspace().activate(terminal);
        // Activation is carried out by the window manager, so the new active window shows only
        // some time after the request.
        waitUntil([&] { return session->activeWindow() == window; }, 10.0);
        // The two are this process and the xterm. This asks the backend and not the X server,
        // since the backend is what gets timed.
        waitUntil([&] { return desktop->workspace().runningApplications().size() >= 2; }, 10.0);
    }

    std::unique_ptr<XSession> session;
    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    linux_backend::StderrLogger logger{2, ""};
    std::unique_ptr<linux_backend::X11Desktop> desktop;
};

X11Stage& x11() {
    static X11Stage instance;
    return instance;
}

// What one enforcement pass asks of the desktop.
void pass(linux_backend::DesktopBackend& desktop) {
    benchmark::DoNotOptimize(desktop.workspace().frontmostApplication());
    benchmark::DoNotOptimize(desktop.workspace().runningApplications());
    benchmark::DoNotOptimize(desktop.windowServer().windows(true));
    benchmark::DoNotOptimize(desktop.windowServer().screens());
}

void BM_SwayFrontmost(benchmark::State& state) {
    auto& stage = sway();
    if (!stage.desktop) {
        state.SkipWithError("no headless sway");
        return;
    }
    auto& workspace = stage.desktop->workspace();
    for (auto _ : state) benchmark::DoNotOptimize(workspace.frontmostApplication());
    // Checked after the loop, so the test adds nothing to the timing.
    if (!workspace.frontmostApplication()) state.SkipWithError("no frontmost application");
}
BENCHMARK(BM_SwayFrontmost)->Unit(benchmark::kMicrosecond);

void BM_SwayPass(benchmark::State& state) {
    auto& stage = sway();
    if (!stage.desktop) {
        state.SkipWithError("no headless sway");
        return;
    }
    for (auto _ : state) pass(*stage.desktop);
    state.counters["windows"] = static_cast<double>(stage.desktop->windowServer().windows(false)->size());
}
BENCHMARK(BM_SwayPass)->Unit(benchmark::kMicrosecond);

// A window event's cost: the tree read over the socket, parsed and regrouped.
void BM_SwayRefreshOnEvent(benchmark::State& state) {
    auto& stage = sway();
    // refresh() is reached through CompositorDesktop and not the base type. Casting a null pointer
    // gives null, so the one test below covers both a missing backend and one of another type.
    auto* desktop = dynamic_cast<linux_backend::CompositorDesktop*>(stage.desktop.get());
    if (!desktop) {
        state.SkipWithError("no headless sway");
        return;
    }
    // Called directly, with no window changed, so the figure holds the refresh alone and not the
    // delivery of an event.
    for (auto _ : state) desktop->refresh();
}
BENCHMARK(BM_SwayRefreshOnEvent)->Unit(benchmark::kMicrosecond);

void BM_X11Pass(benchmark::State& state) {
    auto& stage = x11();
    if (!stage.desktop) {
        state.SkipWithError("no X session");
        return;
    }
    for (auto _ : state) pass(*stage.desktop);
    state.counters["windows"] = static_cast<double>(stage.desktop->windowServer().windows(false)->size());
}
BENCHMARK(BM_X11Pass)->Unit(benchmark::kMicrosecond);

} // namespace
