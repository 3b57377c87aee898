#pragma once

#include <functional>

#include "platform/Cancellation.hpp"

namespace platform {

enum class SystemEvent {
    didWake,
    screensDidWake,
    sessionDidBecomeActive,
    clockDidChange,
    timeZoneDidChange,
    screenLocked,
    screenUnlocked,
};

// Changes of the machine and the session, delivered on the main loop. Main thread only.
class SystemEvents {
public:
    virtual ~SystemEvents() = default;
    virtual Subscription observe(std::function<void(SystemEvent)> observer) = 0;
};

} // namespace platform
