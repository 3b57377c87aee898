#pragma once
// A plain scene standing in for one still to be drawn: its title, and a key that makes the
// model's move.

#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"

#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace corve::onboarding_stand_in {

using Move = std::function<void(OnboardingModel&, MacModel*)>;

inline ui::View key(std::string title, std::function<void()> action) {
    return ui::Button(ui::Text(std::move(title)), std::move(action), SnowKeyStyle{48, 22, false});
}

// A scene that is not built yet: its title, and a key that makes the model's move.
struct StandInScene {
    std::shared_ptr<OnboardingModel> model;
    std::string title;
    Move move;
    bool day = false;

    ui::View body(ui::Context& ctx) const {
        std::weak_ptr<OnboardingModel> weak = model;
        MacModel* app = ctx.env<ModelKey>();
        const Move act = move;
        const ui::View heading =
            corveText(ui::Text(title), CorveTextSpec(CorveTypeface::sans, 28, 34, 0, CorveWeight::bold))
                .foregroundStyle(day ? OnboardingPalette::ink() : OnboardingPalette::nightText());
        return ui::VStack(ui::HorizontalAlignment::center, 24,
                          {heading, key("Continue",
                                        [weak, act, app] {
                                            if (const auto m = weak.lock()) act(*m, app);
                                        })})
            .frame(
                ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, ui::Alignment::center()});
    }
};

} // namespace corve::onboarding_stand_in
