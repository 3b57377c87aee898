#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"
#include "kit/model/Settings.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace corve {

// The whole persisted state: the content of state.json.
struct AppState {
    std::vector<Rule> rules;                    // in stored order; new rules go last
    std::unordered_map<UUID, RuleState> states; // by rule id; may outlive its rule
    Settings settings;
    std::optional<Date> emergencyPassUsedAt; // none: never used

    // The first rule with this id.
    std::optional<Rule> rule(const UUID& id) const;
    // The stored state of the rule, or the empty state (which is not stored).
    RuleState state(const UUID& id) const;
    // Replaces the first rule with the same id in place, or appends it; states are not touched.
    void upsert(const Rule& rule);
    // Removes every rule with this id and its state.
    void remove(const UUID& id);
    // Removes the one-off sessions that have ended (no schedule, and no end or an end at or
    // before now), with their states.
    void removeExpired(Date now);

    // "states" is an array alternating rule id and state; an odd length or a bad id fails.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("rules", &AppState::rules), json::field("states", &AppState::states),
                          json::field("settings", &AppState::settings),
                          json::optional("emergencyPassUsedAt", &AppState::emergencyPassUsedAt)};
    }

    friend bool operator==(const AppState&, const AppState&) = default;
};

} // namespace corve

template <>
struct std::hash<corve::AppState> {
    std::size_t operator()(const corve::AppState& state) const noexcept;
};
