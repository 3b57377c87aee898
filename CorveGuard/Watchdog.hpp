#pragma once

#include "CorveGuard/GuardPaths.hpp"
#include "CorveGuard/GuardPlatform.hpp"
#include "kit/enforcement/RelaunchBackoff.hpp"
#include "kit/foundation/Date.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// The text of "/proc/<pid>/exe" for a process whose executable was replaced or removed while it
// runs (an update) ends in this; the process is still the program at the path before it.
inline constexpr std::string_view deletedExecutableSuffix = " (deleted)";
// The executable path of a process as it is to be matched: without the suffix above.
std::string matchablePath(std::string path);

// Keeps the application running while a block holds or once a scheduled block is due. It reads
// guard.json and crashes.log in the state folder, watches that folder and the application's
// process, and reopens the application with a back-off and a give-up rule. Everything runs on the
// platform's loop; the watchdog keeps its state in memory and reports only by its log lines.
class Watchdog {
public:
    static constexpr std::string_view logPrefix = "CorveGuard: ";
    static constexpr std::string_view relaunchArgument = "--relaunched-by-guard";
    // How long after the application's exit the check runs, so that its crash record is written.
    static constexpr double exitCheckDelay = 0.5;

    Watchdog(GuardPlatform& platform, GuardPaths paths);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Queues the folder watch, then the first check.
    void start();
    void watchFolder();
    // The one step every event leads to; it always ends by scheduling the next one (or the exit).
    void check();
    void watch(std::int32_t pid);
    void schedule(double seconds);
    void relaunch(double now);

    // Any copy of the application: a live process whose executable ends in
    // ".app/Contents/MacOS/Corve". A process of another user (EPERM) is still alive.
    bool isAppProcess(std::int32_t pid);
    // This bundle's copy of the application among all processes.
    std::optional<std::int32_t> findAppProcess();

    const RelaunchTracker& tracker() const { return tracker_; }
    std::int32_t watchedPID() const { return watchedPID_; }
    const GuardPaths& paths() const { return paths_; }

private:
    struct Run {
        double uptime = 0;
        Date wall;
    };

    void exitSeen();
    // Runs `step` on a later turn, `seconds` from now.
    void queue(double seconds, void (Watchdog::*step)());
    void send(std::string_view text);

    GuardPlatform& platform_;
    const GuardPaths paths_;

    GuardPlatform::Token timer_ = 0;
    GuardPlatform::Token folderSource_ = 0;
    GuardPlatform::Token exitSource_ = 0;
    std::int32_t watchedPID_ = 0;
    double lastRelaunch_ = -std::numeric_limits<double>::infinity();
    RelaunchTracker tracker_;
    bool loggedGiveUp_ = false;
    std::optional<Run> runningSince_;
    // Start work and checks queued after an exit; kept only so that they can be cancelled when the
    // watchdog goes away first.
    std::map<std::uint64_t, GuardPlatform::Token> queued_;
    std::uint64_t nextQueued_ = 1;
};

} // namespace corve
