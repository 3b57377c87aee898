#pragma once

#include "kit/foundation/Date.hpp"

#include <string>
#include <string_view>

namespace corve {

// One reading of the wall clock, the monotonic uptime and the boot session, taken together. The
// kit reads no clock: callers take readings (the POSIX reader, or a simulation) and pass them in.
// Never stored.
struct ClockReading {
    Date wall;
    double uptime = 0; // seconds of a clock that counts during sleep and ignores wall-clock changes
    std::string boot;  // identifies the boot; uptimes of different boots do not compare

    ClockReading() = default;
    ClockReading(Date wallTime, double uptimeSeconds, std::string bootSession)
        : wall(wallTime), uptime(uptimeSeconds), boot(std::move(bootSession)) {}

    // The boot identifier from the bytes the system gave for it: the bytes up to the first NUL,
    // without a trailing line break, invalid UTF-8 replaced by U+FFFD. Empty bytes, or bytes that
    // begin with NUL, give the empty identifier. (A reader that gets no bytes at all says "unknown".)
    static std::string bootSessionFrom(std::string_view bytes);

    friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

} // namespace corve
