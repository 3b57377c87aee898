// The D-Bus backends' costs that the application feels: adding a notice while the server is
// stopped (the caller never waits), scheduling one, and the keyring's worst case (a stopped
// keyring, answered as unavailable at the 1 s deadline) beside its usual round trip.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/linux/DBusNotificationCenter.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/SecretKeychain.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::testing::PrivateBuses;
using platform::testing::waitUntil;

QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "platform_dbus_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_NoticeAddWithServerStopped(benchmark::State& state) {
    qtApp();
    PrivateBuses buses;
    const pid_t server = buses.startMock(false, {"--template", "notification_daemon"});
    if (!PrivateBuses::waitForName(*buses.session, "org.freedesktop.Notifications")) {
        state.SkipWithError("no stand-in notification server");
        return;
    }
    platform::linux_backend::QtRunLoop runLoop;
    platform::testing::RecordingLogger logger;
    platform::linux_backend::DBusNotificationCenter center(runLoop, *buses.session, logger);
    bool warm = false;
    center.add({"warm", "t", "b", std::nullopt}, [&](bool) { warm = true; });
    waitUntil([&] { return warm; });
    ::kill(server, SIGSTOP);
    int i = 0;
    for (auto _ : state) center.add({"n" + std::to_string(i++), "Title", "Body & more", std::nullopt}, {});
    ::kill(server, SIGCONT);
}
BENCHMARK(BM_NoticeAddWithServerStopped)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_ScheduledNoticeAdd(benchmark::State& state) {
    qtApp();
    PrivateBuses buses;
    platform::linux_backend::QtRunLoop runLoop;
    platform::testing::RecordingLogger logger;
    platform::linux_backend::DBusNotificationCenter center(runLoop, *buses.session, logger);
    int i = 0;
    for (auto _ : state) center.add({"headsup." + std::to_string(i++ % 50), "Title", "Body", 3600.0}, {});
    center.removeAllPending();
}
BENCHMARK(BM_ScheduledNoticeAdd)->Unit(benchmark::kMicrosecond);

// Voluntary context switches of the calling thread: each one is a wake-up after blocking.
long wakeups() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
    return -1;
}

// The main loop idles for a second while a notice is scheduled an hour ahead: the counter
// "wakeups" says how often the main thread woke besides the timer ending the second (nothing is
// due, so it should not).
void BM_IdleLoopWithANoticeScheduled(benchmark::State& state) {
    qtApp();
    PrivateBuses buses;
    platform::linux_backend::QtRunLoop runLoop;
    platform::testing::RecordingLogger logger;
    platform::linux_backend::DBusNotificationCenter center(runLoop, *buses.session, logger);
    center.add({"headsup.later", "Title", "Body", 3600.0}, {});
    QCoreApplication::processEvents();
    long total = 0;
    for (auto _ : state) {
        const long before = wakeups();
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(1), &loop, &QEventLoop::quit);
        loop.exec();
        // Less the one wake-up of the timer that ends the second.
        total += wakeups() - before - 1;
    }
    state.counters["wakeups"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleLoopWithANoticeScheduled)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Keyring {
    PrivateBuses buses;
    pid_t daemon = -1;
    platform::testing::RecordingLogger logger;
    std::unique_ptr<platform::linux_backend::SecretKeychain> keychain;

    bool start() {
        daemon = buses.startWithInput({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                      "bench password");
        if (!PrivateBuses::waitForName(*buses.session, "org.freedesktop.secrets")) return false;
        platform::testing::spin(0.2);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", buses.sessionAddress.c_str(), 1);
        keychain = std::make_unique<platform::linux_backend::SecretKeychain>(logger);
        return keychain->add("com.tembrook.corve.mac.bench", "{\"holds\":[]}") == platform::KeychainStatus::success;
    }
};

void BM_KeychainRead(benchmark::State& state) {
    qtApp();
    Keyring k;
    if (!k.start()) {
        state.SkipWithError("no keyring");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(k.keychain->read("com.tembrook.corve.mac.bench"));
}
BENCHMARK(BM_KeychainRead)->Unit(benchmark::kMillisecond);

void BM_KeychainReadWithKeyringStopped(benchmark::State& state) {
    qtApp();
    Keyring k;
    if (!k.start()) {
        state.SkipWithError("no keyring");
        return;
    }
    ::kill(k.daemon, SIGSTOP);
    for (auto _ : state) benchmark::DoNotOptimize(k.keychain->read("com.tembrook.corve.mac.bench"));
    ::kill(k.daemon, SIGCONT);
}
BENCHMARK(BM_KeychainReadWithKeyringStopped)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
