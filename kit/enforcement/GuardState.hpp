#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corve {

// What the application tells the watchdog in guard.json: whether a block holds, until when, and
// when the next scheduled block starts. A running hold is stated twice: as an uptime of the
// writer's boot, which no wall-clock change moves, and as a date, the only measure that survives a
// reboot.
struct GuardState {
    std::string boot;
    std::optional<double> holdUntil;  // uptime of `boot` at which the hold ends
    std::optional<Date> nextStart;
    std::optional<std::int32_t> pid;  // the application that wrote the record
    std::optional<Date> holdUntilDate;

    static std::filesystem::path url(const std::filesystem::path& folder) { return folder / "guard.json"; }

    // "boot" is required; "pid" must be an integer within the 32-bit range.
    static GuardState fromJson(const json::Decoder& d);
    json::Json toJson() const;

    friend bool operator==(const GuardState&, const GuardState&) = default;
};

} // namespace corve
