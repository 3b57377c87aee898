#pragma once

#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/DayKey.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corve {

// One reading of what the user is doing, taken on each step.
struct ActivitySample {
    std::optional<std::string> frontmost; // bundle identifier of the frontmost app
    std::optional<std::string> host;      // page host of the frontmost browser, when known
    bool screenLocked = false;
    double idleSeconds = 0;  // since the last keyboard or mouse input
    bool isWatching = false; // the frontmost process keeps the display awake

    friend bool operator==(const ActivitySample&, const ActivitySample&) = default;
};

// Constants and pure functions of metering.
struct UsageMeter {
    UsageMeter() = delete;

    static constexpr double idleCutoff = 120;  // idle this long or longer counts only while watching
    static constexpr double maxTick = 5;       // the most one sample can add
    static constexpr double saveInterval = 30; // least time between saves of usage and history

    struct Piece {
        DayKey day;
        double seconds = 0;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // The system's lock and screen-saver processes, whose time never counts.
    static const std::unordered_set<std::string>& ignoredApps();

    // The bundle identifier the sample counts for, or none.
    static std::optional<std::string> countedApp(const ActivitySample& sample);
    // The tick of `elapsed` seconds (clamped to 0…maxTick) ending at `end`, cut at the start of
    // end's day: one piece, or two when it crosses midnight (the earlier day first).
    static std::vector<Piece> split(double elapsed, Date end, const Calendar& calendar);
    // Two readings of one clock: save when saveInterval has passed, or when the clock went back.
    static bool shouldSave(double lastSave, double now);
};

// The day being recorded. Performs no I/O and holds no clock.
struct UsageLedger {
    // Whether time in an app (and page host) is distracting; asked at most once per record call.
    using DistractingPredicate = std::function<bool(const std::string& app, const std::optional<std::string>& host)>;

    Usage today;

    UsageLedger() = default;
    explicit UsageLedger(Usage day) : today(std::move(day)) {}

    // Starts the empty record of t's day when that day is later than today's; returns the finished
    // day, or nothing. A clock that goes back never rolls the ledger back.
    std::vector<Usage> rollOver(Date t, const Calendar& calendar);
    // Rolls over to `at`, then adds the sample's tick to today (and the part before midnight to the
    // day just finished, if any). Returns the finished day, or nothing. The caller must keep what
    // it returns: the ledger keeps no copy.
    std::vector<Usage> record(const ActivitySample& sample, double elapsed, Date at, const Calendar& calendar,
                              const DistractingPredicate& isDistracting);

    friend bool operator==(const UsageLedger&, const UsageLedger&) = default;
};

} // namespace corve
