/*
 * Provides the building blocks of the settings pane as plain functions that return views and keep
 * no state. A row goes into rowsCard, which adds the rules and wraps the stack with card; section
 * then sets the heading above it. Controls take a callback or a binding from the caller, so a
 * change is written by the caller's code and not here.
 */
#include "Corve/settings/SettingsCards.hpp"

#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Kit.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "ui/view/Interaction.hpp"

namespace corve::settings {

namespace {

constexpr double kCardRadius = 16;

// An unbounded maximum width lets the view take all the width offered; the alignment places
// narrower content within it.
ui::FrameLimits fillWidth(ui::Alignment alignment = ui::Alignment::leading()) {
    return ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, alignment};
}

} // namespace

CorveTextSpec sans(double size, double lineHeight, CorveWeight weight, double tracking) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

ui::Span figure(std::string text, std::optional<ui::Style> color) {
    // The registered mono face at medium, at a plain 13 points.
    CorveFonts::registerFonts();
    // Registration has to come before this, because the face is asked for by its PostScript name.
    // The text is verbatim, so it is shown as given.
    ui::Span span = ui::Span::verbatim(std::move(text))
                        .withFont(ui::Font::custom(postScriptName(CorveTypeface::mono, CorveWeight::medium), 13));
    // Without a colour the span sets none of its own.
    if (color) span = span.withColor(*color);
    return span;
}

ui::View detail(std::vector<ui::Span> runs) {
    return corveText(ui::Text(std::move(runs)), sans(13, 18, CorveWeight::regular))
        .foregroundStyle(CorveColors().textMuted())
        .fixedSize(false, true);
}

ui::View detail(std::string text) { return detail(std::vector<ui::Span>{ui::Span::verbatim(std::move(text))}); }

ui::View section(std::string heading, ui::View content) {
    ui::View title = corveText(ui::Text(std::move(heading)), sans(13, 18, CorveWeight::bold))
                         .foregroundStyle(CorveColors().textMuted())
                         .padding(ui::Edges(ui::Edge::leading), 4);
    return ui::VStack(ui::HorizontalAlignment::leading, 8.0, {title, content});
}

ui::View card(ui::View content) { return DepthModifier{Lit::card(), kCardRadius}.apply(std::move(content)); }

// Puts a rule before every row but the first, so three rows give five stacked views and a single
// row gets no rule. The stack has no spacing: the gaps come from the padding inside each row.
ui::View rowsCard(std::vector<ui::View> rows) {
    std::vector<ui::View> stacked;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) stacked.push_back(ui::Rectangle().fill(CorveColors().line()).frame(std::nullopt, 1));
        stacked.push_back(std::move(rows[i]));
    }
    return card(ui::VStack(ui::HorizontalAlignment::leading, 0.0, std::move(stacked)));
}

// The title column fills the free width, which pushes the trailing control to the far edge.
// Without a detail the column holds the title alone.
ui::View row(std::string title, std::optional<ui::View> detailView, ui::View trailing) {
    std::vector<ui::View> label{corveText(ui::Text(std::move(title)), sans(15, 20, CorveWeight::regular))
                                    .foregroundStyle(CorveColors().text())};
    if (detailView) label.push_back(std::move(*detailView));
    return ui::HStack(ui::VerticalAlignment::center, 12.0,
                      {ui::VStack(ui::HorizontalAlignment::leading, 2.0, std::move(label)).frame(fillWidth()),
                       std::move(trailing)})
        .padding(ui::EdgeInsets{12, 16, 12, 16});
}

ui::View key(std::string title, std::function<void()> action, bool enabled) {
    // An empty action is allowed: the press then does nothing, where calling an empty function
    // would throw.
    auto run = std::move(action);
    return ui::Button(
               ui::Text(std::move(title)),
               [run] {
                   if (run) run();
               },
               KeyButtonStyle{KeyButtonStyle::Kind::secondary, 32, 14, 13})
        .disabled(!enabled);
}

ui::View statusPill(std::string text, bool stillwend, ui::Style color) {
    return ui::View(Pill{
        stillwend,
        {corveText(ui::Text(std::move(text)), sans(13, 16, CorveWeight::bold)).foregroundStyle(std::move(color))}});
}

// Combining the children makes the switch a single element for assistive technology, under the
// given label. The visible title stands in the row and not in the switch, so callers pass the same
// text to both.
ui::View inkSwitch(ui::Binding<bool> isOn, std::string label) {
    ui::AccessibilityInfo info;
    info.label = std::move(label);
    info.children = ui::AccessibilityChildren::combine;
    return ui::View(CorveSwitch{std::move(isOn), CorveSwitch::Kind::ink}).accessibility(std::move(info));
}

} // namespace corve::settings
