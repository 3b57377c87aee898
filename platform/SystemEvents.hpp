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
    // Whether the user's session is ending right now (log-out, restart or shut-down), as
    // opposed to the user quitting the application.
    virtual bool isSessionEnding() const = 0;
};

} // namespace platform
