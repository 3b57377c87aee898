#pragma once
// The brand mark: a doorway arch with a half sun rising inside it, in a 34 × 34 design box
// (origin top left, y down, ground line y = 31) fitted into any rectangle. `drawn` draws the
// arch from its feet to the apex, `rise` lifts the sun onto the ground line; both animate.

#include "ui/view/View.hpp"

namespace corve {

struct CorveArchShape {
    double drawn = 1; // fraction of each half drawn, clamped to 0…1; non-finite draws nothing

    ui::Path path(const ui::Rect& in) const;
    // As a view: filled with the foreground; an animated `drawn` redraws at every in-between value.
    operator ui::View() const;
};

struct CorveSunShape {
    double rise = 1; // clamped to 0…1; non-finite shows no sun

    ui::Path path(const ui::Rect& in) const;
    operator ui::View() const;
};

// The sun in ember behind the arch in the primary colour, square and as large as fits.
struct CorveMark {
    double drawn = 1;
    double rise = 1;

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
