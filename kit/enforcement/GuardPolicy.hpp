#pragma once

#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/GuardState.hpp"
#include "kit/foundation/Date.hpp"

#include <cstdint>
#include <optional>

namespace corve {

// The watchdog's next move.
struct GuardDecision {
    enum class Kind { wait, relaunch };

    Kind kind = Kind::wait;
    double seconds = 0; // wait only: between 1 and GuardPolicy::maxSleep

    static constexpr GuardDecision wait(double seconds) { return {Kind::wait, seconds}; }
    static constexpr GuardDecision relaunch() { return {Kind::relaunch, 0}; }

    friend constexpr bool operator==(const GuardDecision& a, const GuardDecision& b) {
        return a.kind == b.kind && (a.kind == Kind::relaunch || a.seconds == b.seconds);
    }
};

namespace GuardPolicy {
inline constexpr double maxSleep = 3600.0;

// Seconds left in the record's hold (negative once it ended): by uptime within the writer's boot,
// by date after a reboot; none when the record states no hold for that measure.
std::optional<double> holdLeft(const GuardState& state, const ClockReading& reading);
// Whether the record's hold still runs: by uptime within the writer's boot, by date after a reboot.
bool isHolding(const std::optional<GuardState>& state, const ClockReading& reading);
// A running application is only watched, until the hold's end, the next start or an hour at most;
// one that does not run is reopened while a hold runs or once a scheduled start has come.
GuardDecision decide(const std::optional<GuardState>& state, const ClockReading& reading, bool corveRunning);
// The record for a hold ending at `holdUntil` (trusted time), built from the same pass's trusted
// time and reading; a hold end at or before the trusted time is no hold.
GuardState state(std::optional<Date> holdUntil, std::optional<Date> nextStart, Date trustedNow,
                 const ClockReading& reading, std::optional<std::int32_t> pid);
// The record with its hold lasting at least until `heldUntil`, an uptime of the reading's boot (a
// hold the watchdog learned elsewhere: an earlier record, the commitment ledger). The later end
// wins; the record's start and pid stay. Without a record, a bare one of the reading's boot.
std::optional<GuardState> extended(const std::optional<GuardState>& state, std::optional<double> heldUntil,
                                   const ClockReading& reading);
} // namespace GuardPolicy

} // namespace corve
