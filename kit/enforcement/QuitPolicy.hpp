#pragma once

#include "kit/engine/Engine.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/AppState.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace corve {

// What a request to quit leads to. Quitting ends enforcement, so it is weighed against the blocks
// that hold at that moment.
struct QuitDecision {
    enum class Kind {
        confirm,     // only easy blocks hold: quit once the user confirms that `ruleIds` end
        waitingRoom, // a harder block holds: the user waits `seconds`, then `ruleIds` end
        quit,        // quit at once
        refuse,      // a hardcore block holds
    };

    Kind kind = Kind::quit;
    std::vector<UUID> ruleIds; // confirm and waitingRoom: every holding block, in stored order
    std::int64_t seconds = 0;  // waitingRoom only

    static QuitDecision confirm(std::vector<UUID> ruleIds) { return {Kind::confirm, std::move(ruleIds), 0}; }
    static QuitDecision waitingRoom(std::vector<UUID> ruleIds, std::int64_t seconds) {
        return {Kind::waitingRoom, std::move(ruleIds), seconds};
    }
    static QuitDecision quit() { return {Kind::quit, {}, 0}; }
    static QuitDecision refuse() { return {Kind::refuse, {}, 0}; }

    // Same kind and the payload that kind carries.
    friend bool operator==(const QuitDecision& a, const QuitDecision& b) {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
        case Kind::confirm: return a.ruleIds == b.ruleIds;
        case Kind::waitingRoom: return a.ruleIds == b.ruleIds && a.seconds == b.seconds;
        case Kind::quit:
        case Kind::refuse: return true;
        }
        return true;
    }
};

namespace QuitPolicy {
// A quit from the system (log-out, restart, shut-down) always goes ahead; otherwise the holding
// blocks decide: none → quit, any hardcore → refuse, any harder → a waiting room as long as the
// longest of their break waits, else confirm.
QuitDecision decide(const AppState& state, const Engine& engine, Date now, bool isSystemQuit);
} // namespace QuitPolicy

// Lets an update's own quit and relaunch through for a short while, even during a hardcore block.
// Held in memory by the update controller; never saved.
struct QuitGate {
    static constexpr double installWindow = 60.0;

    std::optional<Date> installStartedAt; // none: no install under way

    void updateWillInstall(Date at) { installStartedAt = at; }
    void updateAborted() { installStartedAt.reset(); }
    // An install announced at most installWindow seconds before now (both ends included).
    bool isInstallingUpdate(Date now) const;
    bool allowsQuit(bool hardcoreEngaged, bool isSystemQuit, Date now) const;

    friend bool operator==(const QuitGate&, const QuitGate&) = default;
};

} // namespace corve
