#include "kit/enforcement/RelaunchBackoff.hpp"

#include <algorithm>
#include <csignal>

namespace corve {

double RelaunchBackoff::delay(std::int64_t beforeAttempt) {
    if (beforeAttempt <= 0) return 0;
    // The count indexes the table directly, so its first entry is never a delay.
    return delays[static_cast<std::size_t>(std::min<std::int64_t>(beforeAttempt, 2))];
}

void RelaunchTracker::sawRunning(std::int32_t pid) {
    if (lastPID == pid) return;
    lastPID = pid;
    unhealthy = 0;
}

void RelaunchTracker::exited(bool crashed, double ranFor) {
    if (!crashed || ranFor >= RelaunchBackoff::stableAfter) attempts = 0;
}

AppEnd classifyEnd(std::optional<ChildExit> child, bool crashRecorded) {
    if (!child) return crashRecorded ? AppEnd::crashed : AppEnd::unknown;
    if (!child->signaled) {
        if (child->status == displayLostStatus) return AppEnd::killed;
        return child->status == 0 ? AppEnd::clean : AppEnd::crashed;
    }
    switch (child->status) {
    // The signals of a fault. Anyone may send them too: only the application's own record
    // tells its crash from a kill.
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS: return crashRecorded ? AppEnd::crashed : AppEnd::killed;
    default: return AppEnd::killed;
    }
}

void RelaunchTracker::ended(AppEnd end, double ranFor) {
    switch (end) {
    case AppEnd::crashed: exited(true, ranFor); break;
    case AppEnd::clean:
    case AppEnd::unknown: exited(false, ranFor); break;
    case AppEnd::killed:
        attempts = 0;
        unhealthy = 0;
        break;
    }
}

void RelaunchTracker::relaunched() {
    ++attempts;
    ++unhealthy;
}

} // namespace corve
