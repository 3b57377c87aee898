#pragma once
// A round key pressed and held for 1.2 s to close the door on distractions: a ring fills and the
// brand mark draws itself while it is held, letting go early drains the ring, and once the caller
// marks the door closed a warm flare blooms behind the key. Pointer, a held keyboard key (the
// caller passes it in) and the accessibility action all press it. The run loop and the clocks
// come from the environment's platform entry.

#include "ui/view/State.hpp"
#include "ui/view/View.hpp"

#include <functional>

namespace corve {

namespace HoldToCloseMetrics {
inline constexpr double duration = 1.2; // seconds of holding from empty to full
inline constexpr double reportInterval = 0.05;
inline constexpr double drainDuration = 0.29;
inline constexpr double side = 132; // the control's square and its round hit shape
inline constexpr double ringSide = 126;
inline constexpr double keySide = 112;
inline constexpr double flareSide = 300;
inline constexpr double markRest = 0.5309059086821815;  // the mark's drawn fraction at rest …
inline constexpr double markSpan = 0.46909409131781854; // … and what a full hold adds
} // namespace HoldToCloseMetrics

// The control's drawing in one state, without input: the flare, the ring (not under reduce
// motion), and the key with its arch hint and the mark drawn to `progress`.
struct HoldToCloseFace {
    double progress = 0;
    bool holding = false;
    bool closed = false;
    bool flare = false;
    bool reduceMotion = false;

    ui::View body(ui::Context& ctx) const;
};

struct HoldToClose {
    bool closed = false;  // the door is already closed: presses do nothing, the flare shows
    bool keyHeld = false; // a keyboard key is held; its changes press and release
    ui::Binding<bool> holding = ui::Binding<bool>::constant(false); // true while a hold runs
    std::function<void(double)> onProgress;                         // the hold's fraction, and 0 when it ends early
    std::function<void()> onEarlyRelease;
    std::function<void()> onComplete;

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
