#pragma once

#include "kit/foundation/Date.hpp"

#include <filesystem>
#include <string>

namespace corve {

// One reading of the wall clock, the monotonic uptime and the boot session, taken together. Callers
// that simulate time fill it themselves; current() reads the real clocks. Never stored.
struct ClockReading {
    Date wall;
    double uptime = 0;  // seconds of a clock that counts during sleep and ignores wall-clock changes
    std::string boot;   // identifies the boot; uptimes of different boots do not compare

    ClockReading() = default;
    ClockReading(Date wall, double uptime, std::string boot) : wall(wall), uptime(uptime), boot(std::move(boot)) {}

    // The wall clock first, then the uptime, with this process's boot session.
    static ClockReading current();
    // CLOCK_BOOTTIME in seconds: it keeps counting while the machine sleeps, so a one-hour hold
    // across a night of sleep still ends after one hour of real time.
    static double monotonicNow();
    // The kernel's boot identifier, read once per process; "unknown" when it cannot be read.
    static const std::string& bootSession();
    // The identifier as read from `file`: its bytes up to the first NUL, without the trailing line
    // break, invalid UTF-8 replaced by U+FFFD; "unknown" when the file cannot be read.
    static std::string bootSessionFromFile(const std::filesystem::path& file);

    friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

} // namespace corve
