/*
 * Answers a request to quit from the strictest rule that currently holds, and separately lets an
 * update installation through for a limited time.
 */
#include "kit/enforcement/QuitPolicy.hpp"

#include <algorithm>

namespace corve {

QuitDecision QuitPolicy::decide(const AppState& state, const Engine& engine, Date now, bool isSystemQuit) {
    if (isSystemQuit) return QuitDecision::quit();
    std::vector<UUID> ids;
    bool anyHarder = false;
    std::optional<std::int64_t> longestWait;
    for (const Rule& rule : state.rules) {
        const RuleState ruleState = state.state(rule.id);
        if (!engine.isHolding(rule, ruleState, now)) continue;
        // Ends the search at once, so one hardcore hold outweighs whatever was gathered before it.
        if (rule.difficulty == Difficulty::hardcore) return QuitDecision::refuse();
        ids.push_back(rule.id);
        if (rule.difficulty != Difficulty::harder) continue;
        anyHarder = true;
        if (const auto wait = engine.waitSeconds(rule, ruleState, now))
            longestWait = longestWait ? std::max(*longestWait, *wait) : *wait;
    }
    if (ids.empty()) return QuitDecision::quit();
    // The ids include holding rules of lesser difficulty. Waits of 30 and 60 give 60; 15 applies
    // when no harder rule reports one.
    if (anyHarder) return QuitDecision::waitingRoom(std::move(ids), longestWait.value_or(15));
    return QuitDecision::confirm(std::move(ids));
}

bool QuitGate::isInstallingUpdate(Date now) const {
    if (!installStartedAt) return false;
    const double elapsed = now.timeIntervalSince(*installStartedAt);
    // A negative span means the clock now reads earlier than the start, which does not count as
    // installing.
    return elapsed >= 0 && elapsed <= installWindow;
}

bool QuitGate::allowsQuit(bool hardcoreEngaged, bool isSystemQuit, Date now) const {
    if (!hardcoreEngaged || isSystemQuit) return true;
    return isInstallingUpdate(now);
}

} // namespace corve
