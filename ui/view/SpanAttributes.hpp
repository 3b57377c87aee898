#pragma once
// How a span of text is set in an environment: its words (localized), face, size, tracking and
// colour, as a Text draws it. Shared by Text and the rolling text so both set a span alike.

#include "ui/text/TextLayout.hpp"
#include "ui/view/Environment.hpp"
#include "ui/view/Views.hpp"

namespace ui {

TextAttributes attributesOf(const Span& span, const Environment& env);

} // namespace ui
