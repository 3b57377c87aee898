#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "kit/enforcement/ClockReading.hpp"
#include "kit/foundation/Date.hpp"

namespace corve::posix {

// The boot identifier of a system that does not tell it.
inline constexpr std::string_view kUnknownBootSession = "unknown";

// CLOCK_REALTIME: the user or the network may move it in either direction.
Date wallNow();
// CLOCK_BOOTTIME in seconds: it keeps counting while the machine sleeps, so a one-hour hold
// across a night of sleep still ends after one hour of real time.
double uptime();
// CLOCK_MONOTONIC in seconds: since boot, without the time asleep.
double awakeUptime();

// The kernel's boot identifier, read once per process (thread-safe).
const std::string& bootSession();
// The identifier in `file` (ClockReading::bootSessionFrom of its first page); "unknown" only when
// the file cannot be read. A readable but empty file gives the empty identifier.
std::string bootSessionFromFile(const std::filesystem::path& file);

// The wall clock first, then the uptime, with this process's boot session.
ClockReading clockReading();

} // namespace corve::posix
