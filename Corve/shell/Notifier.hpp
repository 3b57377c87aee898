#pragma once

#include "kit/engine/Engine.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"
#include "platform/Lifetime.hpp"
#include "platform/Notifications.hpp"
#include "platform/UserDefaults.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// The one way the application talks to the user through system notifications: immediate notices,
// each identifier posted once (a ledger in the user defaults survives relaunches), and one
// scheduled heads-up five minutes before each scheduled block that starts within a day. Main loop
// only. It never asks for permission; whoever does uses center().
class Notifier {
public:
    static constexpr std::string_view kDeliveredKey = "corve.notifications.delivered";
    static constexpr std::size_t kDeliveredLimit = 500;
    // A heads-up fires this long before its window starts…
    static constexpr double kHeadsUpLead = 300;
    // …for windows starting at most this long after now.
    static constexpr double kHeadsUpHorizon = 86400;
    static constexpr std::string_view kHeadsUpPrefix = "headsup.";

    Notifier(platform::NotificationCenter& center, platform::UserDefaults& defaults);

    platform::NotificationCenter& center() { return center_; }

    // Posts a notice at once unless the identifier is already in the ledger. The identifier counts
    // as delivered from the moment it is recorded, whatever the notification service does with it.
    void post(const std::string& id, const std::string& title, const std::string& body);

    // Works out the wanted heads-ups now (rules of the state at trusted time `now`), then brings the
    // service's pending heads-ups in line on later turns: stale ones removed, missing ones added,
    // notices of other kinds left alone.
    void reschedule(const AppState& state, const Engine& engine, Date now);

    // The heads-up request of a rule, or none when its next window is not within the horizon or
    // starts in five minutes or less.
    static std::optional<platform::NotificationRequest> headsUp(const Rule& rule, const Engine& engine, Date now);

    // "Session complete", posted once per rule (while its identifier stays in the ledger).
    void sessionComplete(const Rule& rule, std::int64_t minutes, const std::optional<std::string>& goal);

    // The delivered ledger as stored, oldest first; a missing or mistyped value reads as empty.
    std::vector<std::string> delivered() const;

private:
    platform::NotificationCenter& center_;
    platform::UserDefaults& defaults_;
    platform::Lifetime lifetime_;
};

} // namespace corve
