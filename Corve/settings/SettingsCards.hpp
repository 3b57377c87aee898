#pragma once
// The pieces every section of the settings pane is made of: the heading over a card on the raised
// card surface, rows (a title with an optional detail beside a trailing control) with hairline
// rules between them, and the trailing controls the rows use.

#include "CorveDesign/CorveTypography.hpp"
#include "ui/draw/Style.hpp"
#include "ui/view/State.hpp"
#include "ui/view/Views.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corve::settings {

CorveTextSpec sans(double size, double lineHeight, CorveWeight weight, double tracking = 0);

// The inline figure inside a detail (a time, a date, a version): mono medium 13.
ui::Span figure(std::string text, std::optional<ui::Style> color = std::nullopt);
// A detail line of one or more runs: sans 13/18, muted, wrapping to its full height.
ui::View detail(std::vector<ui::Span> runs);
ui::View detail(std::string text);

// A heading over content (the card, or a section that draws its own surface).
ui::View section(std::string heading, ui::View content);
// The raised card around content.
ui::View card(ui::View content);
// Rows one under the other with a rule between each two, on the card.
ui::View rowsCard(std::vector<ui::View> rows);
// A row: the title (and detail) filling the width left by the trailing control.
ui::View row(std::string title, std::optional<ui::View> detailView, ui::View trailing);

// Trailing controls.
ui::View key(std::string title, std::function<void()> action, bool enabled = true);
ui::View statusPill(std::string text, bool stillwend, ui::Style color);
// The ink switch, named for assistive technology by its row's title.
ui::View inkSwitch(ui::Binding<bool> isOn, std::string label);

} // namespace corve::settings
