#pragma once
// The windows' grounds and top row: the canopy light behind the main window (live on the GPU
// or the static gradient light), the dawn ground (a night surface with a low ember glow in the
// dark appearance) and the row that takes the title bar's place in full-window content.

#include "ui/view/View.hpp"

namespace corve {

struct CanopyGround {
    bool live = false;   // the animated orb light, or the static gradient light
    bool moving = false; // the live light animates; ignored when not live
    double intensity = 1;
    ui::View body(ui::Context& ctx) const;
};

// Follows the environment's colour scheme.
struct DawnGround {
    ui::View body(ui::Context& ctx) const;
};

// A 52-point row: a clear 120 × 12 slot keeping the window's own buttons free, the centre
// view centred in the window, the trailing view in 120 points at the trailing edge.
struct FullWindowTitleBar {
    ui::View center;
    ui::View trailing;
    ui::View body(ui::Context& ctx) const;

    static constexpr double kHeight = 52;
    static constexpr double kSideWidth = 120;
    static constexpr double kButtonsHeight = 12;
    static constexpr double kPadding = 20;
};

} // namespace corve
