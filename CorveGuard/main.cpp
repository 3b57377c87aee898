// CorveGuard: keeps the application running while a block holds or once a scheduled block is due.
// Started for the logged-in user by the service manager, stopped with SIGTERM.

#include "CorveGuard/GuardPaths.hpp"
#include "CorveGuard/LinuxGuardPlatform.hpp"
#include "CorveGuard/Watchdog.hpp"
#include "kit/model/StateFolder.hpp"

#include <signal.h>

#include <csignal>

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
    platform.run();
    return 0;
}
