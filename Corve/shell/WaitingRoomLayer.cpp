/*
 * Turns a waiting-room request into a full-window layer: a translucent scrim with the card above
 * it. The card gets the request's data and its back and proceed callbacks, while the exit callback
 * goes to the modal key handler.
 */
#include "Corve/shell/WaitingRoomLayer.hpp"

#include "Corve/blocks/WaitingRoom.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

namespace corve {

ui::View waitingRoomLayer(WaitingRoomRequest request) {
    const auto scrim = ui::Color::rgb(13.0 / 255, 21.0 / 255, 18.0 / 255, 0.36);
    // Held apart from the card because the key handler captures its own copy, which must outlive
    // this call.
    auto exit = request.onExit;
    WaitingRoomCard card;
    card.rule = std::move(request.rule);
    card.wait = request.wait;
    card.breaksTaken = request.breaksTaken;
    card.breakMinutes = request.breakMinutes;
    card.goal = std::move(request.goal);
    card.purpose = request.purpose;
    card.onBack = std::move(request.onBack);
    card.onProceed = std::move(request.onProceed);
    return corveTransition(ui::ZStack({ui::Rectangle().fill(ui::Style(scrim)), ui::View(card)})
                               .modal([exit](const ui::KeyEvent& key) {
                                   // Other keys, and the release of Escape, are reported as
                                   // ignored.
                                   if (key.key != ui::Key::escape || key.phase != ui::KeyEvent::Phase::down)
                                       return ui::KeyResult::ignored;
                                   // With no exit callback, Escape still counts as handled.
                                   if (exit) exit();
                                   return ui::KeyResult::handled;
                               })
                               .id("waitingRoom"),
                           ui::Transition::opacity());
}

} // namespace corve
