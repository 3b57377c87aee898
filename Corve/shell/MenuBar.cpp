#include "Corve/shell/MenuBar.hpp"

#include "Corve/shell/MacModel.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <cmath>

namespace corve {

bool MenuBarLabel::onBreak(const MacModel& model) {
    const auto session = model.currentSession();
    return session && model.status(*session).kind == RuleStatus::Kind::onBreak;
}

std::optional<std::string> MenuBarLabel::countdown(const MacModel& model, bool switchedOn) {
    if (!switchedOn) return std::nullopt;
    const auto session = model.currentSession();
    if (!session) return std::nullopt;
    const auto end = model.status(*session).changesAt();
    if (!end) return std::nullopt;
    return Countdown::textUntil(*end, model.clock());
}

ui::View MenuBarPopover::body(ui::Context& ctx) const {
    const MenuBarActions* actions = ctx.env<MenuBarActionsKey>();
    const CorveColors colors;
    auto text = [](const std::string& s, CorveWeight weight) {
        return corveText(ui::Text(s), CorveTextSpec(CorveTypeface::sans, 13, 18, 0, weight));
    };
    ui::View open = ui::Button(text("Open Stillwend", CorveWeight::bold)
                                   .foregroundStyle(colors.text())
                                   .padding(ui::Edges::horizontal(), 10),
                               [actions] {
                                   if (actions && actions->openMain) actions->openMain(std::nullopt);
                               })
                        .frame(std::nullopt, 30);
    ui::View quit =
        ui::Button(
            text("Quit", CorveWeight::regular).foregroundStyle(colors.textMuted()).padding(ui::Edges::horizontal(), 10),
            [actions] {
                if (actions && actions->quit) actions->quit();
            })
            .frame(std::nullopt, 30);
    ui::View footer = ui::HStack({open, ui::Spacer(), quit})
                          .padding(8)
                          .overlay(ui::Rectangle().fill(colors.line()).frame(std::nullopt, 1), ui::Alignment::top());
    return ui::VStack(ui::HorizontalAlignment::center, 0.0,
                      {corveText(ui::Text(std::string("Menu bar")),
                                 CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::bold))
                           .foregroundStyle(colors.text())
                           .frame(std::nullopt, 120),
                       footer})
        .frame(kWidth, std::nullopt)
        .background(ui::RoundedRectangle(16).fill(colors.bg()));
}

} // namespace corve
