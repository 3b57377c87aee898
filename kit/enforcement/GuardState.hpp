#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

namespace corve {

// What the application tells the watchdog in guard.json: whether a block holds, until when, and
// when the next scheduled block starts. A running hold is stated twice: as an uptime of the
// writer's boot, which no wall-clock change moves, and as a date, the only measure that survives a
// reboot.
struct GuardState {
    std::string boot;
    std::optional<double> holdUntil; // uptime of `boot` at which the hold ends
    std::optional<Date> nextStart;
    std::optional<std::int32_t> pid; // the application that wrote the record
    std::optional<Date> holdUntilDate;

    static std::filesystem::path url(const std::filesystem::path& folder) { return folder / "guard.json"; }

    // "boot" is required; "pid" must be an integer within the 32-bit range.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("boot", &GuardState::boot), json::optional("holdUntil", &GuardState::holdUntil),
                          json::optional("nextStart", &GuardState::nextStart),
                          json::optional<ProcessID>("pid", &GuardState::pid),
                          json::optional("holdUntilDate", &GuardState::holdUntilDate)};
    }

    friend bool operator==(const GuardState&, const GuardState&) = default;

private:
    // A process id out of range is a damaged record, not one to clamp onto some other process.
    struct ProcessID {
        static std::int32_t decode(const json::Decoder& d);
        static json::Json encode(std::int32_t pid) { return pid; }
    };
};

} // namespace corve
