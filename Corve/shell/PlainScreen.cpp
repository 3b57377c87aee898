/*
 * Builds themed text views that take all the space offered: a title in the display role, alone or
 * stacked over a muted body line.
 */
#include "Corve/shell/PlainScreen.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/Views.hpp"

namespace corve {

ui::View plainScreen(const std::string& title) {
    // Zero minimums and infinite maximums let the frame shrink or grow with its container instead
    // of hugging the text.
    return corveText(ui::Text(title), CorveTextRole::display)
        .foregroundStyle(CorveColors{}.text())
        .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity});
}

ui::View plainScreen(const std::string& title, const std::string& detail) {
    return ui::VStack(ui::HorizontalAlignment::center, 8.0,
                      {corveText(ui::Text(title), CorveTextRole::display).foregroundStyle(CorveColors{}.text()),
                       corveText(ui::Text(detail), CorveTextRole::body).foregroundStyle(CorveColors{}.textMuted())})
        .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity});
}

} // namespace corve
