#pragma once
// Hover help: a short text shown in a small tag by a control once the pointer has rested on it
// for a moment, gone when the pointer leaves; assistive technology reads it as the control's hint.
// An empty text shows nothing.

#include "ui/view/View.hpp"

#include <string>

namespace ui {

// How long the pointer rests before the tag shows.
inline constexpr double kHoverHelpDelay = 0.7;

View hoverHelp(View content, std::string text);

} // namespace ui
