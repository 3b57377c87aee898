#include "kit/enforcement/RelaunchBackoff.hpp"

#include <algorithm>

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

void RelaunchTracker::relaunched() {
    ++attempts;
    ++unhealthy;
}

} // namespace corve
