#pragma once
// A single-line text field over a binding: the prompt while there is nothing to show; the
// caret and the selection while it has focus; typing, deletion, arrows, copy, cut and paste,
// input-method text, and submit on Return.

#include "ui/view/View.hpp"

#include <functional>
#include <string>

namespace ui {

View TextField(Binding<std::string> text, std::string prompt, std::function<void()> onSubmit = {});

} // namespace ui
