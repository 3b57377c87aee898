// The GNOME Shell backend's costs that the application feels, against a headless GNOME Shell with
// our extension and foot: the frontmost application answered from the last signal, and one D-Bus
// round trip for Hide (the extension's caller check included, as kept per connection).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusMessage>

#include <memory>
#include <string>

#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"
#include "platform/linux/gnome/GnomeShellExtension.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"
#include "platform/linux/tests/gnome/HeadlessShell.hpp"

namespace {

using platform::linux_backend::GnomeShellDesktop;
using platform::linux_backend::GnomeShellExtension;
using platform::testing::HeadlessShell;
using platform::testing::PrivateBuses;
using platform::testing::waitUntil;

// Times a read of the frontmost application from the backend object, and a blocking Hide call over
// D-Bus, both against one shared GNOME Shell session. session() makes the Qt application first and
// then the Session, whose constructor brings up the bus, the shell with its extension, the backend
// and a foot window, each step resting on the one before. A step that fails leaves its reason in a
// string and ends the setup, so a benchmark must check that string before it touches the backend
// or the bus.
QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "platform_gnome_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// One Shell for the whole run, with foot focused; none (and why) when it cannot run here.
struct Session {
    std::unique_ptr<PrivateBuses> buses;
    std::unique_ptr<HeadlessShell> shell;
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::RecordingLogger logger;
    std::unique_ptr<platform::linux_backend::DesktopEntryIndex> entries;
    std::unique_ptr<GnomeShellDesktop> desktop;
    // Names the application in the Hide and Unhide calls; -1 until foot has been started.
    pid_t foot = -1;
    // Empty when the session is ready for use; otherwise the text the benchmarks pass to
    // SkipWithError.
    std::string why;

    Session() {
        why = HeadlessShell::missingPrograms();
        if (!why.empty()) return;
        buses = std::make_unique<PrivateBuses>();
        shell = std::make_unique<HeadlessShell>(*buses);
        if (!shell->installExtension({HeadlessShell::thisProgram()})) {
            why = "the extension cannot be installed";
            return;
        }
        why = shell->start();
        if (!why.empty()) return;
        // The bus name stands for a running extension, so the backend is not built until the name
        // has appeared.
        if (!PrivateBuses::waitForName(*buses->session, "com.tembrook.corve.mac.Shell", 20)) {
            why = "the extension does not answer";
            return;
        }
        auto options = platform::linux_backend::DesktopEntryOptions::fromEnvironment();
        // Replaces the folders taken from the environment, so entries in the user's own data
        // folder do not change the setup.
        options.dataFolders = {"/usr/share"};
        entries = std::make_unique<platform::linux_backend::DesktopEntryIndex>(options);
        desktop = std::make_unique<GnomeShellDesktop>(*buses->session, runLoop, clocks, logger, *entries,
                                                      platform::WorkspaceSetup::none);
        // The window lives as long as its sleep command, ten minutes, so the benchmarks have to
        // finish within that time.
        foot = buses->start({"foot", "--", "sleep", "600"}, HeadlessShell::clientEnvironment());
        // The backend must know foot's pid before it is asked to activate it.
        if (!waitUntil([&] { return desktop->application(foot).has_value(); }, 20)) {
            why = "foot did not show up";
            return;
        }
        desktop->activate(foot);
        // Activation shows only once the backend reports it. There may be no frontmost application
        // yet, so the result is tested before its pid is read.
        if (!waitUntil([&] { return desktop->frontmostApplication() && desktop->frontmostApplication()->pid == foot; }))
            why = "foot did not come to the front";
    }

    // Takes things down in the reverse of the order they were built: the backend uses the bus
    // connection, and the shell was built on the buses. After an early return some pointers are
    // still null, and reset() does nothing on those.
    ~Session() {
        desktop.reset();
        shell.reset();
        buses.reset();
    }
};

Session& session() {
    // Called before the static below is initialised, so the application exists when Session is
    // built and is destroyed after it.
    qtApp();
    static Session s;
    return s;
}

void BM_GnomeFrontmostFromLastSignal(benchmark::State& state) {
    auto& s = session();
    if (!s.why.empty()) return state.SkipWithError(s.why.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(s.desktop->frontmostApplication());
}
BENCHMARK(BM_GnomeFrontmostFromLastSignal)->Unit(benchmark::kMicrosecond);

void BM_GnomeHideRoundTrip(benchmark::State& state) {
    auto& s = session();
    if (!s.why.empty()) return state.SkipWithError(s.why.c_str());
    auto call = [&](const char* method) {
        auto m = QDBusMessage::createMethodCall(QString::fromStdString(std::string(GnomeShellExtension::kBusName)),
                                                QString::fromStdString(std::string(GnomeShellExtension::kObjectPath)),
                                                QString::fromStdString(std::string(GnomeShellExtension::kInterface)),
                                                method);
        // The cast decides the D-Bus type: uint is sent as an unsigned 32-bit value, while a plain
        // pid_t would be sent as a signed one.
        m << static_cast<uint>(s.foot);
        // Blocks until the reply comes or 5000 ms have passed.
        return s.buses->session->call(m, QDBus::Block, 5000);
    };
    for (auto _ : state) {
        const auto reply = call("Hide");
        // An error or a timeout also comes back as a message, so only the type tells a real answer
        // from a failure.
        if (reply.type() != QDBusMessage::ReplyMessage) return state.SkipWithError("Hide was not answered");
        // Unhide puts the application back, so that each timed Hide starts from a shown one; its
        // own round trip is left out of the figure.
        state.PauseTiming();
        call("Unhide");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GnomeHideRoundTrip)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
