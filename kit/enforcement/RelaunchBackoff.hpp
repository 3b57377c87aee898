#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace corve {

// How the watchdog spaces its relaunches of the application.
namespace RelaunchBackoff {
// The first entry is not a relaunch delay: it is how soon the watchdog looks again right after a
// relaunch.
inline constexpr std::array<double, 3> delays{2.0, 10.0, 60.0};
// A run at least this long counts as stable and starts the back-off over.
inline constexpr double stableAfter = 300.0;

// 0 before the first attempt, then 10 s, then 60 s for every later one.
double delay(std::int64_t beforeAttempt);
} // namespace RelaunchBackoff

// The exit status of the application when its display connection was ended from outside (another
// client killed it, or the server went): no failure of its own, so it is answered as a kill.
inline constexpr int displayLostStatus = 75;

// How a run of the application ended, as the watchdog can see it.
enum class AppEnd {
    clean,   // exit status 0: it quit
    crashed, // its own failure: a nonzero exit status, or a fault signal it recorded in its crash log
    killed,  // a signal sent from outside (kill, terminate, interrupt, quit, hang-up …), a fault
             // signal it did not record (its own crash handler records every fault of its own), or
             // its display connection ended from outside (displayLostStatus)
    unknown, // no status could be seen (another parent reaped it first), and no crash record
};

// The status the watchdog saw a run end with: the exit code, or the signal that ended it.
struct ChildExit {
    bool signaled = false;
    int status = 0;
    friend bool operator==(const ChildExit&, const ChildExit&) = default;
};

// `child` is the status seen (always for the watchdog's own children); `crashRecorded` whether the
// crash log gained a record during the run.
AppEnd classifyEnd(std::optional<ChildExit> child, bool crashRecorded);

// The watchdog's count of its relaunches; lives in its memory only.
struct RelaunchTracker {
    // Relaunches in a row without a new application process before the watchdog gives up.
    static constexpr std::int64_t maxUnhealthy = 5;

    std::int64_t attempts = 0;  // since the last clean exit or stable run; drives the back-off
    std::int64_t unhealthy = 0; // since a new process was last seen; drives giving up
    std::optional<std::int32_t> lastPID;

    double delay() const { return RelaunchBackoff::delay(attempts); }
    bool hasGivenUp() const { return unhealthy >= maxUnhealthy; }

    void sawRunning(std::int32_t pid);
    void exited(bool crashed, double ranFor);
    // A run that ended as `end`: only the application's own crashes keep the back-off going, and a
    // kill from outside shows that it had come up, so it starts both counts over.
    void ended(AppEnd end, double ranFor);
    void relaunched();

    friend bool operator==(const RelaunchTracker&, const RelaunchTracker&) = default;
};

} // namespace corve
