#pragma once
// What lets animated views stop working while nobody can see them: a reader of the hosting
// window's visibility, and the pausable clock of the orb lights.

#include "ui/view/View.hpp"

#include <functional>
#include <optional>

namespace corve {

// Animation time that stands still while paused, so that a light resumes where it stopped.
// Dates are seconds on a monotonic clock (the awake uptime): a wall-clock step never moves it.
struct OrbClock {
    double start = 0;
    std::optional<double> pausedAt;
    friend bool operator==(const OrbClock&, const OrbClock&) = default;

    OrbClock() = default;
    explicit OrbClock(double now) : start(now) {}
    // Repeated pauses keep the first pause moment; a resume moves `start` by the time paused.
    void setPaused(bool paused, double now);
    double elapsed(double now) const;
};

// Reports whether the window hosting it is visible (on screen, not minimised, not entirely
// covered): the first value, then each change, always on a later turn of the run loop (the
// platform's, from ui::PlatformKey; without one nothing is reported). Leaving the window
// reports false when it last reported true. Takes no space of its own as a background.
struct WindowOcclusionReader {
    std::function<void(bool visible)> onChange;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
