/*
 * Builds the card for an alert from its content and installs that builder as the alert look of a
 * subtree. kitAlertCard stacks the title, an optional message and the buttons, and makes each
 * button twice through dialogButton, once for a row and once for a column. ViewThatFits then picks
 * one of the two, so both have to hold the same buttons. withKitDialogs puts the card function
 * into the environment of its content.
 */
#include "Corve/interface/Dialogs.hpp"

#include "Corve/interface/ButtonStyles.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/Elevation.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewThatFits.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

constexpr double kCardWidth = 420;
constexpr double kButtonHeight = 36;
constexpr double kButtonFont = 15;

ui::View dialogButton(const ui::AlertButton& button, bool isDefault) {
    // The fixed size keeps the label at its full one-line width, so a row that is too wide fails
    // to fit instead of shortening its titles.
    ui::View label = ui::Text(button.title).lineLimit(1).fixedSize();
    if (isDefault) {
        // A destructive default is drawn in ink, never in the inviting primary green.
        const auto kind = button.role == ui::AlertButton::Role::destructive ? KeyButtonStyle::Kind::ink
                                                                            : KeyButtonStyle::Kind::primary;
        return ui::Button(label, button.action, KeyButtonStyle{kind, kButtonHeight, 18, kButtonFont});
    }
    const ui::Style color =
        button.role == ui::AlertButton::Role::destructive ? CorveColors{}.danger() : CorveColors{}.text();
    return ui::Button(label, button.action, GhostButtonStyle{color, kButtonFont, kButtonHeight});
}

} // namespace

ui::View kitAlertCard(const ui::AlertContent& content) {
    std::vector<ui::View> row{ui::Spacer()}, column;
    for (std::size_t i = 0; i < content.buttons.size(); ++i) {
        // An index that matches none of the buttons leaves them all drawn as ghosts.
        const bool isDefault = i == content.defaultIndex;
        row.push_back(dialogButton(content.buttons[i], isDefault));
        // One above the other, the default on top.
        column.insert(column.begin(), dialogButton(content.buttons[i], isDefault));
    }
    std::vector<ui::View> parts{corveText(ui::Text(content.title), CorveTextRole::title)
                                    .foregroundStyle(CorveColors{}.text())
                                    .fixedSize(false, true)};
    // An empty message adds no part, which also saves the 8-point gap it would take in the stack.
    if (!content.message.empty())
        parts.push_back(corveText(ui::Text(content.message), CorveTextRole::body)
                            .foregroundStyle(CorveColors{}.textMuted())
                            .fixedSize(false, true));
    // Buttons side by side while they fit on one line each, else one above the other.
    parts.push_back(
        ui::ViewThatFits({ui::HStack(ui::VerticalAlignment::center, 8, std::move(row)),
                          ui::VStack(ui::HorizontalAlignment::trailing, 4, std::move(column))
                              .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::trailing()})})
            .padding(ui::Edge::top, 12));
    // The padding lies inside the fixed width, so title, message and buttons share 420 - 2 × 24 =
    // 372 points.
    return elevation(
        ui::VStack(ui::HorizontalAlignment::leading, 8, std::move(parts)).padding(24).frame(kCardWidth, std::nullopt),
        CorveElevation::sheet);
}

ui::View withKitDialogs(ui::View content) {
    return content.environment<ui::AlertLookKey>([](const ui::AlertContent& c) { return kitAlertCard(c); });
}

} // namespace corve
