#pragma once

#include "ui/view/View.hpp"

#include <string>

namespace corve {

// A screen that is not built yet: its name, centred, over whatever lies behind it.
ui::View plainScreen(const std::string& title);
// The same with one line under the name.
ui::View plainScreen(const std::string& title, const std::string& detail);

} // namespace corve
