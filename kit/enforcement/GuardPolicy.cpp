/*
 * Works out the watchdog's next move from a stored record and a clock reading, changing neither.
 * `holdLeft` alone picks the measure, uptime or date, and `isHolding`, `decide` and `extended`
 * rest on it. `state` and `extended` write a hold's end in both measures, so that it can still be
 * followed after a reboot.
 */
#include "kit/enforcement/GuardPolicy.hpp"

#include <algorithm>

namespace corve {

std::optional<double> GuardPolicy::holdLeft(const GuardState& s, const ClockReading& r) {
    if (s.boot == r.boot) {
        if (!s.holdUntil) return std::nullopt;
        return *s.holdUntil - r.uptime;
    }
    if (!s.holdUntilDate) return std::nullopt;
    return s.holdUntilDate->timeIntervalSince(r.wall);
}

bool GuardPolicy::isHolding(const std::optional<GuardState>& state, const ClockReading& reading) {
    if (!state) return false;
    const auto left = holdLeft(*state, reading);
    return left && *left > 0;
}

GuardDecision GuardPolicy::decide(const std::optional<GuardState>& state, const ClockReading& reading,
                                  bool corveRunning) {
    const bool holding = isHolding(state, reading);
    const bool due = state && state->nextStart && *state->nextStart <= reading.wall;
    if (!corveRunning && (holding || due)) return GuardDecision::relaunch();
    double sleep = maxSleep;
    // `holding` is true only if there is a record and `holdLeft` has a value, so both can be
    // dereferenced.
    if (corveRunning && holding) sleep = std::min(sleep, *holdLeft(*state, reading));
    if (state && state->nextStart && *state->nextStart > reading.wall)
        sleep = std::min(sleep, state->nextStart->timeIntervalSince(reading.wall));
    // The floor keeps the watchdog from spinning as an end draws near: 0.2 seconds left still
    // gives a wait of 1.
    return GuardDecision::wait(std::max(sleep, 1.0));
}

std::optional<GuardState> GuardPolicy::extended(const std::optional<GuardState>& state, std::optional<double> heldUntil,
                                                const ClockReading& reading) {
    if (!heldUntil || !(*heldUntil > reading.uptime)) return state;
    const double left = *heldUntil - reading.uptime;
    if (state) {
        // A hold that lasts as long or longer leaves the record untouched, its boot included.
        if (const auto own = holdLeft(*state, reading); own && *own >= left) return state;
    }
    GuardState s;
    if (state) {
        s.nextStart = state->nextStart;
        s.pid = state->pid;
    }
    // Restated on the reading's boot, where the uptime measures it.
    s.boot = reading.boot;
    s.holdUntil = *heldUntil;
    s.holdUntilDate = reading.wall.adding(left);
    return s;
}

GuardState GuardPolicy::state(std::optional<Date> holdUntil, std::optional<Date> nextStart, Date trustedNow,
                              const ClockReading& reading, std::optional<std::int32_t> pid) {
    GuardState s;
    s.boot = reading.boot;
    if (holdUntil && *holdUntil > trustedNow) {
        // The trusted time left is added to the uptime: 600 seconds to go at uptime 50 end the
        // hold at uptime 650.
        s.holdUntil = reading.uptime + holdUntil->timeIntervalSince(trustedNow);
        s.holdUntilDate = holdUntil;
    }
    s.nextStart = nextStart;
    s.pid = pid;
    return s;
}

} // namespace corve
