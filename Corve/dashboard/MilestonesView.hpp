#pragma once
// The milestones screen. Not built yet: a plain view named after itself.

#include "ui/view/View.hpp"

namespace corve {

struct MilestonesView {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
