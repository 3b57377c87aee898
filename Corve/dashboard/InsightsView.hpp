#pragma once
// The insights screen. Not built yet: a plain view named after itself.

#include "ui/view/View.hpp"

namespace corve {

struct InsightsView {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
