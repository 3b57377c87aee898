#pragma once

#include "Corve/shell/Navigator.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corve {

// What the main window's waiting room shows for a request whose rule has a wait.
struct WaitingRoomRequest {
    Rule rule;
    std::int64_t wait = 0;
    std::int64_t breaksTaken = 0;
    std::int64_t breakMinutes = 0;
    std::optional<std::string> goal;
    WaitingRoomPurpose purpose = WaitingRoomPurpose::takeBreak;
    std::function<void()> onBack;
    std::function<void()> onProceed;
    std::function<void()> onExit; // the Escape key
};

// The scrim over the whole window and the blocks' waiting-room card on it; comes and goes by a cross-fade
// and holds the window's input while shown.
ui::View waitingRoomLayer(WaitingRoomRequest request);

} // namespace corve
