// CorveGuard: keeps the application running while a block holds or once a scheduled block is due.
// Started for the logged-in user by the service manager, stopped with SIGTERM.

#include "CorveGuard/GuardPaths.hpp"
#include "CorveGuard/LinuxGuardPlatform.hpp"
#include "CorveGuard/ServiceNotifier.hpp"
#include "CorveGuard/Watchdog.hpp"
#include "kit/model/StateFolder.hpp"

#include <signal.h>
#include <stdlib.h>

#include <csignal>
#include <functional>

int main(int argc, char** argv) {
    // The app's word (a changed record, a replaced program) may come before the watchdog reads
    // such signals; until then it waits instead of ending the watchdog by its default action.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR1);
    sigaddset(&held, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
    static corve::LinuxGuardPlatform platform;
    std::string own = platform.ownExecutablePath(argc > 0 && argv[0] ? argv[0] : "");
    // stateFolder() also creates the folder, so that it can be watched.
    const corve::GuardPaths paths =
        corve::GuardPaths::make(platform, std::move(own), corve::stateFolder() / "state.json");

    // Stopping the agent ends it at once (after it withdraws the pid it announced); it holds nothing
    // that needs saving.
    std::signal(SIGTERM, SIG_DFL);

    static corve::Watchdog watchdog(platform, paths);
    watchdog.start();
    // Under a systemd unit with a watchdog interval: pinged from this loop, so that a watchdog that
    // stops running (SIGSTOP) is ended and restarted by the manager.
    static const auto notifier = corve::ServiceNotifier::fromEnvironment();
    // The application it starts is not the unit's main process: it gets none of this.
    for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"}) ::unsetenv(name);
    if (notifier) {
        static std::function<void()> ping = [] {
            (void)notifier->ping();
            platform.schedule(notifier->pingInterval(), notifier->pingInterval() / 10, ping);
        };
        ping();
    }
    platform.run();
    return 0;
}
