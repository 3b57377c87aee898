// The D-Bus backends' costs that the application feels: adding a notice while the server is
// stopped (the caller never waits), scheduling one, and the keyring's worst case (a stopped
// keyring, answered as unavailable at the 1 s deadline) beside its usual round trip.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <signal.h>
#include <stdlib.h>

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
