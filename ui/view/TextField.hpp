#pragma once
// A single-line text field over a binding: the prompt while there is nothing to show; the
// caret and the selection while it has focus; typing, deletion, arrows, copy, cut and paste,
// input-method text, and submit on Return. The prompt is the foreground at half opacity, or
// `promptColor` when given. The field is one keyboard-focusable place, so focus modifiers put
// on it (`focused(binding)`) bind that place.

#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>

namespace ui {

View TextField(Binding<std::string> text, std::string prompt, std::function<void()> onSubmit = {},
               std::optional<Style> promptColor = std::nullopt);

} // namespace ui
