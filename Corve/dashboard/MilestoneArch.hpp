#pragma once
// The drawing at the top of a milestone badge: a doorway arch on the ground line with a sun inside,
// lit (an ember sun under a primary arch) when the milestone is earned, else a dashed outline
// under an unlit arch. The suns grow with the milestone's position and the last ones rise.

#include "ui/view/View.hpp"

#include <string>
#include <vector>

namespace corve {

inline constexpr const char* kMilestoneArchPathData = "M8 31V15a9 9 0 0 1 18 0v16";

// The suns of the four streak milestones and of the six focus-hours milestones, in the arch's
// 34-unit view box; built once.
const std::vector<std::string>& streakSuns();
const std::vector<std::string>& focusSuns();

struct MilestoneArch {
    static constexpr double kViewBox = 34;

    // Line widths in points at a drawing size.
    struct Widths {
        double unit = 1;   // points per view-box unit
        double arch = 2.6; // the arch's line
        double sun = 1.2;  // a locked sun's outline
        double dash = 2;   // its dashes and gaps
        friend bool operator==(const Widths&, const Widths&) = default;
    };
    static Widths widths(double size);

    bool earned = false;
    std::string sun;
    double size = 52;

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
