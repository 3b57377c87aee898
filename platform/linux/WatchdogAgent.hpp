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

    // The file in the state folder on which the watchdog serving that folder holds a write lock
    // for as long as it runs; whoever holds it is asked of the system (F_GETLK).
    static constexpr std::string_view kLockFileName = "guard.lock";

    struct Paths {
        std::filesystem::path guard;     // the watchdog program, beside the application
        std::filesystem::path unitFile;  // where the user unit is written
        std::filesystem::path autostart; // the autostart entry used without a user manager
        std::filesystem::path lockFile;  // the lock that tells the watchdog of this state folder
    };
    // The usual places: CorveGuard beside this program, $XDG_CONFIG_HOME/systemd/user,
    // $XDG_CONFIG_HOME/autostart and $XDG_DATA_HOME/Corve/guard.lock.
    static Paths defaultPaths();
    static Paths pathsFor(const std::filesystem::path& guard, const std::filesystem::path& configHome,
                          const std::filesystem::path& stateFolder = {});

    WatchdogAgent(RunLoop& runLoop, QDBusConnection userBus, ProcessTable& processes, Logger& logger, Paths paths);

    ServiceStatus status() const override;
    std::optional<std::string> registerService() override;
    void unregisterService(std::function<void(std::optional<std::string>)> completion) override;
    // Neither systemd nor autostart entries have a common settings page: does nothing.
    void openSystemSettings() override {}
    // The watchdog of this state folder: the process holding the lock of its lock file, or one
    // this object started (with this folder), each counted only when its executable is the very
    // file of `guard` (same device and inode). A program of another name or place, however it
    // calls itself, is not the watchdog, and neither is a watchdog of another state folder, which
    // holds the lock of its own folder.
    ServiceProcess process() const override;
    // SIGCONT to a process that process() recognises; false for any other.
    bool continueProcess(std::int32_t pid) override;
    // SIGHUP to it: the watchdog opens the application's new program. The caller names the
    // process it recognised before the program was replaced.
    bool tellProgramReplaced(std::int32_t pid) override;
    bool tellRecordChanged(std::int32_t pid, int holdEnd) override;

    // Which service manager answers now: systemd when it owns its name on the user's bus.
    Manager manager() const;
    // This state folder's watchdog processes (as process() knows them), stopped ones included.
    std::vector<pid_t> runningGuards() const;
    // The watchdog processes this object started (autostart fallback), still running.
    const std::vector<pid_t>& spawned() const { return spawned_; }

    // Seconds within which the watchdog must ping systemd (it does so at half of it); a stopped one
    // is ended and started again after that.
    static constexpr int kWatchdogSeconds = 20;
    // The unit file's text: the program, restarted whenever it ends, pinging within
    // kWatchdogSeconds, with XDG_DATA_HOME set to `dataHome` when given (the watchdog then serves
    // its state folder, whatever the manager's environment). None when a path cannot be written
    // into it (a line break).
    static std::optional<std::string> unitText(const std::filesystem::path& guard,
                                               const std::filesystem::path& dataHome = {});
    // The ExecStart value: the path in double quotes, with systemd's escapes for \ and ", its
    // specifier sign % doubled and its variable sign $ doubled.
    static std::optional<std::string> execStart(const std::filesystem::path& guard);

private:
    bool guardExists() const;
    // The data folder holding the state folder this object serves; empty when it has none.
    std::filesystem::path servedDataHome() const;
    // The process holding the lock file's write lock; none when no one does or it cannot be told.
    std::optional<pid_t> lockHolder() const;
    // A live process of the program that serves this state folder (process() would name it).
    bool isThisFoldersGuard(pid_t pid) const;
    // 'R' for a live process of the program, 'T' for a stopped one, none for anything else.
    std::optional<char> programState(pid_t pid) const;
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
