#pragma once

#include "kit/enforcement/ClockReading.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"

#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace corve {

// The reading to which trusted time is tied: at `uptime` of boot `boot`, the true time was `wall`.
// The same three-key object is stored in clock.json and in holds.json.
struct ClockAnchor {
    std::string boot;
    double uptime = 0;
    Date wall;

    ClockAnchor() = default;
    ClockAnchor(std::string atBoot, double atUptime, Date trueWall)
        : boot(std::move(atBoot)), uptime(atUptime), wall(trueWall) {}
    explicit ClockAnchor(const ClockReading& reading) : ClockAnchor(reading.boot, reading.uptime, reading.wall) {}

    static constexpr auto jsonFields() {
        // "wall" is read first: a record missing several keys is reported by that one.
        return std::tuple{json::field("wall", &ClockAnchor::wall), json::field("uptime", &ClockAnchor::uptime),
                          json::field("boot", &ClockAnchor::boot)};
    }

    friend bool operator==(const ClockAnchor&, const ClockAnchor&) = default;
};

// A time that setting the system clock cannot move while a block holds: within one boot it is the
// anchor's wall time plus the uptime passed since the anchor. Keeps no timer; the caller passes
// each reading. Stored as clock.json.
struct TrustedClock {
    // A wall clock further than this from trusted time has been changed, not merely drifted.
    static constexpr double jumpTolerance = 120.0;

    std::optional<ClockAnchor> anchor;

    struct Tick {
        Date now;
        bool persist = false; // the anchor changed enough that clock.json should be written
        friend bool operator==(const Tick&, const Tick&) = default;
    };

    TrustedClock() = default;
    explicit TrustedClock(std::optional<ClockAnchor> start) : anchor(std::move(start)) {}

    // The anchor speaks for this reading: same boot, and the uptime has not gone back.
    bool isAnchorUsable(const ClockReading& reading) const;
    Date now(const ClockReading& reading) const;
    // The reading's wall time minus trusted time; positive when the wall clock is ahead.
    double skew(const ClockReading& reading) const;
    bool hasJumped(const ClockReading& reading) const;

    // Advances the clock by one reading. While `isHolding` answers true at the trusted time the
    // anchor stays, so a changed wall clock neither ends a block early nor stretches a break;
    // otherwise the clock follows the wall clock again. `isHolding` is called at most once, during
    // the call, and only when the anchor is usable.
    Tick tick(const ClockReading& reading, const std::function<bool(Date)>& isHolding);
    // Declares `date` true at `reading` (a server's clock check, the ledger's ceiling).
    void adopt(Date date, const ClockReading& reading);

    // An empty object is a clock without an anchor; an anchor missing a key fails.
    static constexpr auto jsonFields() { return std::tuple{json::optional("anchor", &TrustedClock::anchor)}; }

    friend bool operator==(const TrustedClock&, const TrustedClock&) = default;
};

} // namespace corve
