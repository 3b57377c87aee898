#pragma once

#include "kit/engine/Usage.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/DayKey.hpp"
#include "kit/model/Rule.hpp"

#include <cstdint>
#include <unordered_map>

namespace corve {

// The part of today's usage the screens show: when it changes, the model republishes `usage`.
// Totals are whole minutes, so a running day republishes about once a minute.
struct UsageShown {
    DayKey day;
    std::int64_t minute = 0;
    std::int64_t total = 0;
    std::int64_t focus = 0;
    std::int64_t kept = 0;
    std::int64_t broken = 0;
    bool onVacation = false;
    std::unordered_map<UUID, double> baselines;

    static UsageShown of(const Usage& usage, std::int64_t minute);

    friend bool operator==(const UsageShown&, const UsageShown&) = default;
};

// A session that ran to its end, and the focus minutes credited to it.
struct CompletedSession {
    Rule rule;
    std::int64_t minutes = 0;
    friend bool operator==(const CompletedSession&, const CompletedSession&) = default;
};

} // namespace corve
