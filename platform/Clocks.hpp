#pragma once

#include <string>

#include "kit/foundation/Date.hpp"

namespace platform {

// The machine's clocks. Safe from any thread.
class Clocks {
public:
    virtual ~Clocks() = default;

    // Wall-clock time; the user or the network may move it in either direction.
    virtual corve::Date now() const = 0;

    // Seconds since boot, counting the time the machine slept. Never goes back within a boot.
    virtual double uptime() const = 0;

    // Seconds since boot without the time asleep. Never goes back within a boot.
    virtual double awakeUptime() const = 0;

    // Identifier of the current boot session; "unknown" when the system does not tell.
    virtual std::string bootSession() const = 0;
};

} // namespace platform
