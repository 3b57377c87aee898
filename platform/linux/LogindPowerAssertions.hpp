#pragma once

#include <QDBusConnection>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/Logger.hpp"
#include "platform/PowerAssertions.hpp"

namespace platform::linux_backend {

// Whether a process keeps the display awake, from logind's inhibitors: a "block" inhibitor whose
// kinds include "idle", taken by that process. The list is asked for at most every 5 s; without
// logind there is no answer. Main thread only; the call is bounded.
class LogindPowerAssertions : public PowerAssertions {
public:
    static constexpr double kCacheSeconds = 5;
    static constexpr int kCallTimeoutMs = 1000;

    struct Inhibitor {
        std::string what;
        std::string mode;
        std::int32_t pid = 0;
    };

    LogindPowerAssertions(QDBusConnection systemBus, Logger& logger);

    std::optional<bool> preventsIdleDisplaySleep(std::int32_t pid) const override;

    // The answer for a pid from a list of inhibitors.
    static bool keepsDisplayAwake(const std::vector<Inhibitor>& inhibitors, std::int32_t pid);
    int queries() const { return queries_; }

private:
    std::optional<std::vector<Inhibitor>> list() const;

    QDBusConnection bus_;
    Logger& logger_;
    mutable std::optional<std::vector<Inhibitor>> cached_;
    mutable std::optional<std::chrono::steady_clock::time_point> cachedAt_;
    mutable int queries_ = 0;
    mutable bool saidUnavailable_ = false;
};

} // namespace platform::linux_backend
