#pragma once

#include <QDBusConnection>

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Logger.hpp"
#include "platform/ProcessTable.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ServiceRegistration.hpp"
#include "platform/linux/AutostartLoginItem.hpp"

namespace platform::linux_backend {

// The watchdog as a per-user service. With a systemd user manager on the user's bus: the unit
// com.tembrook.corve.mac.guard.service (written, reloaded, enabled and started). Without one: an
// XDG autostart entry com.tembrook.corve.mac.guard.desktop, and registering also starts the
// watchdog at once unless it runs. Main thread only; calls to the manager are bounded.
class WatchdogAgent : public ServiceRegistration {
public:
    static constexpr std::string_view kUnitName = "com.tembrook.corve.mac.guard.service";
    static constexpr std::string_view kAutostartName = "com.tembrook.corve.mac.guard.desktop";
    // Milliseconds one call to the service manager may take.
    static constexpr int kCallTimeoutMs = 5000;

    enum class Manager { systemd, autostart };

    struct Paths {
        std::filesystem::path guard;     // the watchdog program, beside the application
        std::filesystem::path unitFile;  // where the user unit is written
        std::filesystem::path autostart; // the autostart entry used without a user manager
    };
    // The usual places: CorveGuard beside this program, $XDG_CONFIG_HOME/systemd/user and
    // $XDG_CONFIG_HOME/autostart.
    static Paths defaultPaths();
    static Paths pathsFor(const std::filesystem::path& guard, const std::filesystem::path& configHome);

    WatchdogAgent(RunLoop& runLoop, QDBusConnection userBus, ProcessTable& processes, Logger& logger, Paths paths);

    ServiceStatus status() const override;
    std::optional<std::string> registerService() override;
    void unregisterService(std::function<void(std::optional<std::string>)> completion) override;
    // Neither systemd nor autostart entries have a common settings page: does nothing.
    void openSystemSettings() override {}

    // Which service manager answers now: systemd when it owns its name on the user's bus.
    Manager manager() const;
    // Processes of this user running the watchdog program.
    std::vector<pid_t> runningGuards() const;
    // The watchdog processes this object started (autostart fallback), still running.
    const std::vector<pid_t>& spawned() const { return spawned_; }

    // The unit file's text; none when the path cannot be written into it (a line break).
    static std::optional<std::string> unitText(const std::filesystem::path& guard);
    // The ExecStart value: the path in double quotes, with systemd's escapes for \ and ", its
    // specifier sign % doubled and its variable sign $ doubled.
    static std::optional<std::string> execStart(const std::filesystem::path& guard);

private:
    bool guardExists() const;
    std::optional<std::string> call(const char* method, const QList<QVariant>& arguments,
                                    QVariant* reply = nullptr) const;
    std::optional<std::string> registerWithSystemd();
    std::optional<std::string> unregisterFromSystemd();
    std::optional<std::string> spawnGuard();
    void reap();
    void noteManager(Manager manager) const;

    RunLoop& runLoop_;
    QDBusConnection bus_;
    ProcessTable& processes_;
    Logger& logger_;
    Paths paths_;
    AutostartLoginItem autostart_;
    std::vector<pid_t> spawned_;
    mutable std::optional<Manager> noted_;
};

} // namespace platform::linux_backend
