#pragma once
// What the enforcer's desktop tests share: finding a program, an environment variable set for a
// test's lifetime, and the services a test does not take from the desktop.

#include "platform/MemoryUserDefaults.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/sim/SimWorld.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace corve::testing {

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    const std::string paths = path;
    std::size_t start = 0;
    while (start <= paths.size()) {
        const auto end = paths.find(':', start);
        const auto dir = paths.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The services a desktop test simulates: defaults, system events, notices (recorded), the login
// item and launch agent, HTTP, the keychain, haptics and the application catalogue.
struct SimulatedServices {
    explicit SimulatedServices(platform::RunLoop& runLoop)
        : defaults(runLoop),
          systemEvents(runLoop),
          notifications(runLoop),
          loginItem(runLoop),
          launchAgent(runLoop),
          http(runLoop) {}
    platform::sim::SimTimeline timeline;
    platform::MemoryUserDefaults defaults;
    platform::sim::SimPowerAssertions power;
    platform::sim::SimSystemEvents systemEvents;
    platform::sim::SimNotificationCenter notifications;
    platform::sim::SimServiceRegistration loginItem;
    platform::sim::SimServiceRegistration launchAgent;
    platform::sim::SimHttpClient http;
    platform::sim::SimKeychain keychain;
    platform::sim::SimHaptics haptics;
    platform::sim::SimAppCatalogue catalogue;
    platform::sim::SimFileManager fileManager;
};

// What a test takes from the real desktop: its loop, clocks, workspace, window list and idle time,
// and where the log goes.
struct DesktopParts {
    platform::RunLoop& runLoop;
    platform::Clocks& clocks;
    platform::Workspace& workspace;
    platform::WindowServer& windowServer;
    platform::InputIdle& inputIdle;
    platform::Logger& logger;
};

// The platform of a desktop test: the desktop's parts, real files, processes and queues, browser
// scripts and accessibility simulated, and the rest from `sim`.
struct DesktopPlatform {
    DesktopPlatform(SimulatedServices& sim, const DesktopParts& desktop)
        : scripts{sim.timeline},
          accessibility{sim.timeline},
          platform{desktop.runLoop,
                   desktop.clocks,
                   queues,
                   files,
                   sim.defaults,
                   desktop.workspace,
                   desktop.windowServer,
                   desktop.inputIdle,
                   sim.power,
                   sim.systemEvents,
                   sim.notifications,
                   sim.loginItem,
                   sim.launchAgent,
                   processes,
                   sim.http,
                   sim.keychain,
                   scripts,
                   accessibility,
                   sim.haptics,
                   desktop.logger,
                   sim.catalogue,
                   sim.fileManager} {}
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    platform::sim::SimScriptTransport scripts;
    platform::sim::SimAccessibility accessibility;
    platform::linux_backend::ThreadQueueFactory queues;
    platform::linux_backend::LinuxFiles files;
    platform::linux_backend::ProcTable processes;
    const platform::Platform platform;
};

} // namespace corve::testing
