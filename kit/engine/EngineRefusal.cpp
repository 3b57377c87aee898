#include "kit/engine/EngineRefusal.hpp"

namespace corve {

EngineRefusal EngineRefusal::passUnavailable(Date nextAvailable, Date now, const Calendar& calendar) {
    return EngineRefusal(Reason::passUnavailable,
                         "Your emergency pass is back " + calendar.relativePhrase(nextAvailable, now) + ".",
                         nextAvailable);
}

EngineRefusal EngineRefusal::hardcore() {
    return EngineRefusal(Reason::hardcore, "This block is Hardcore. Only the emergency pass can end it.");
}

EngineRefusal EngineRefusal::noOpensLeft() { return EngineRefusal(Reason::noOpensLeft, "No opens left today."); }

EngineRefusal EngineRefusal::notRunning() { return EngineRefusal(Reason::notRunning, "This block isn't running."); }

} // namespace corve
