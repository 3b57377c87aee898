#pragma once
// The small emblem at the top of the all-set step: the sun rising behind the brand's arch over a
// horizon line. Hidden from accessibility.

#include "ui/view/View.hpp"

namespace corve {

struct SunriseMark {
    bool risen = false;
    ui::View body(ui::Context& ctx) const;

    // The sun's rise for `risen`, and the motion that carries it there.
    static double rise(bool risen) { return risen ? 1 : 0.1; }
    static ui::Animation motion(bool reduceMotion);
};

} // namespace corve
