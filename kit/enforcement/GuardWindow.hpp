#pragma once

#include "kit/engine/Engine.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/AppState.hpp"

#include <optional>

namespace corve {

// What guard.json has to say about a state at one moment.
struct GuardWindow {
    std::optional<Date> holdUntil; // the latest end among the running sessions' windows
    std::optional<Date> nextStart; // the earliest scheduled session start within a week

    friend bool operator==(const GuardWindow&, const GuardWindow&) = default;
};

// How far ahead a scheduled start is announced to the watchdog.
inline constexpr double guardStartHorizon = 604800;

// Only sessions count: a running one (blocking, on a break or unlocked) holds until the end of its
// window, not the end its status carries, so a break does not let the watchdog relax. Limits never
// hold and never start.
GuardWindow guardWindow(const Engine& engine, const AppState& state, Date now);

} // namespace corve
