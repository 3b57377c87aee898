#pragma once

#include "ui/view/View.hpp"

namespace corve {

// The settings pane. Not built yet: a plain view named "Settings".
struct SettingsView {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
