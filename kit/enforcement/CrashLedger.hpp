#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

namespace corve {

// The application's recent crashes: enough of them in a short time is a crash loop, and the
// application then starts with enforcement paused. Stored as crashes.json.
//
// The raw crash log (crashes.log) that the fatal-signal handler appends to is a run of 8-byte
// records, each the crash time in whole seconds since 1970 as a little-endian signed 64-bit integer.
struct CrashLedger {
    static constexpr int limit = 3;             // crashes that make a loop
    static constexpr double window = 300.0;     // …within this many seconds
    static constexpr double retention = 1200.0; // kept this long after the newest crash

    std::vector<Date> crashes; // in the order recorded

    // Appends the crash and forgets those more than `retention` seconds before it.
    void record(Date at);
    // At least `limit` crashes in the `window` before `present`; a crash stamped up to a second
    // ahead of `present` still counts.
    bool shouldEnterSafeMode(Date present) const;
    // The application's own test at start, with `trustedNow` from the trusted clock (never the raw
    // wall clock) and `bootStart` the start of this boot on that clock: `shouldEnterSafeMode` over
    // the crashes of this boot only. A record ahead of the trusted time, or from before the boot,
    // is not a crash that happened in this loop, whatever the file says.
    bool isCrashLoop(Date trustedNow, Date bootStart) const;
    void reset() { crashes.clear(); }

    // The log's records as seconds since 1970, in order; a trailing partial record is ignored.
    static std::vector<double> entries(std::span<const std::uint8_t> log);
    static std::vector<double> entries(std::string_view log);
    // Some record lies at or after one second before `since`.
    static bool crashed(std::span<const std::uint8_t> log, Date since);
    static bool crashed(std::string_view log, Date since);
    // Whether a fatal signal is the process's own fault. A signal that another process sent
    // (kill, sigqueue, tgkill) is not, so no one can push the application into safe mode from
    // outside. Async-signal-safe.
    static bool isOwnCrash(std::int32_t signal, std::int32_t code, std::int32_t sender, std::int32_t ownPID) noexcept;

    // {"crashes": [seconds since 2001, …]}; the key is required.
    static constexpr auto jsonFields() { return std::tuple{json::field("crashes", &CrashLedger::crashes)}; }

    friend bool operator==(const CrashLedger&, const CrashLedger&) = default;
};

} // namespace corve
