#pragma once
// The cold open: on the night sky an arch draws itself from its two feet up to its apex, standing
// on a faint horizon line; when the conversation rises both fade away. The sky, the sun and the
// corner link around it are the flow's.

#include "ui/draw/Path.hpp"
#include "ui/view/View.hpp"

namespace corve {

namespace ColdOpenMetrics {
inline constexpr double kBoxWidth = 360, kBoxHeight = 220;
inline constexpr double kBoxCenterX = 490, kBoxCenterY = 339;
inline constexpr double kArchWidth = 132, kArchHeight = 216;
inline constexpr double kLineWidth = 7;
inline constexpr double kRisingDuration = 0.63;
} // namespace ColdOpenMetrics

// The arch's path in `r` with each half drawn to the fraction `drawn` of its length, from its
// foot; empty at 0 or below.
struct ColdOpenArch {
    double drawn = 0;
    ui::Path path(const ui::Rect& r) const;
    // As a view: the shape, redrawn at every in-between value of `drawn` while it animates.
    operator ui::View() const;
};

struct ColdOpenView {
    int stage = 0;
    bool rising = false;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
