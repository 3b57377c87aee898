#include "Corve/shell/WaitingRoomLayer.hpp"

#include "Corve/shell/PlainScreen.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

namespace corve {

ui::View waitingRoomLayer(WaitingRoomRequest request) {
    const auto scrim = ui::Color::rgb(13.0 / 255, 21.0 / 255, 18.0 / 255, 0.36);
    auto back = request.onBack;
    auto proceed = request.onProceed;
    auto exit = request.onExit;
    const std::string action = request.purpose == WaitingRoomPurpose::endSession ? "End session" : "Take a break";
    ui::View card =
        ui::VStack(
            ui::HorizontalAlignment::center, 16.0,
            {plainScreen(request.rule.name, "Wait " + std::to_string(request.wait) + " s"),
             ui::HStack({ui::Button(ui::Text(std::string("Back")), back), ui::Button(ui::Text(action), proceed)})})
            .padding(32)
            .frame(480, 320)
            .background(ui::RoundedRectangle(16).fill(CorveColors{}.bg()));
    return corveTransition(ui::ZStack({ui::Rectangle().fill(ui::Style(scrim)), card})
                               .modal([exit](const ui::KeyEvent& key) {
                                   if (key.key != ui::Key::escape || key.phase != ui::KeyEvent::Phase::down)
                                       return ui::KeyResult::ignored;
                                   if (exit) exit();
                                   return ui::KeyResult::handled;
                               })
                               .id("waitingRoom"),
                           ui::Transition::opacity());
}

} // namespace corve
