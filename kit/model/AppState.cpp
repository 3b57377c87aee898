#include "kit/model/AppState.hpp"

#include "kit/model/Hashing.hpp"

#include <algorithm>

namespace corve {

std::optional<Rule> AppState::rule(const UUID& id) const {
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == id; });
    if (it == rules.end()) return std::nullopt;
    return *it;
}

RuleState AppState::state(const UUID& id) const {
    const auto it = states.find(id);
    return it == states.end() ? RuleState{} : it->second;
}

void AppState::upsert(const Rule& rule) {
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == rule.id; });
    if (it == rules.end()) {
        rules.push_back(rule);
    } else {
        *it = rule;
    }
}

void AppState::remove(const UUID& id) {
    std::erase_if(rules, [&](const Rule& r) { return r.id == id; });
    states.erase(id);
}

void AppState::removeExpired(Date now) {
    std::vector<UUID> expired;
    for (const Rule& r : rules) {
        if (r.kind == RuleKind::session && !r.schedule && (!r.endsAt || *r.endsAt <= now)) expired.push_back(r.id);
    }
    for (const UUID& id : expired) remove(id);
}

} // namespace corve

std::size_t std::hash<corve::AppState>::operator()(const corve::AppState& s) const noexcept {
    std::size_t seed = 0;
    corve::hashCombine(seed, corve::hashRange(s.rules));
    // The map has no order: add up the hashes of its pairs.
    std::size_t states = s.states.size();
    for (const auto& [id, state] : s.states) {
        std::size_t pair = std::hash<corve::UUID>{}(id);
        corve::hashCombine(pair, state);
        states += pair;
    }
    corve::hashCombine(seed, states);
    corve::hashCombine(seed, s.settings);
    corve::hashCombine(seed, corve::dateHashValue(s.emergencyPassUsedAt));
    return seed;
}
