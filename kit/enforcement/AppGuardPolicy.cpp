/*
 * Chooses between covering a blocked application and asking it to quit, and finds the application
 * to go back to. decide() takes its verdict from action() and records the time of each refusal,
 * which is how it recognises a repeat. ActivationHistory keeps its entries newest first, so
 * backTarget() can return the first one that passes.
 */
#include "kit/enforcement/AppGuardPolicy.hpp"

#include <algorithm>

namespace corve {

AppGuardAction AppGuardPolicy::action(bool isBlocked, std::optional<double> age, bool hasWindows) {
    if (!isBlocked) return AppGuardAction::allow;
    if (!age) return AppGuardAction::cover;
    // A NaN age is not "less than": it falls through to the window test.
    if (*age < freshLaunch) return AppGuardAction::terminate;
    if (!hasWindows) return AppGuardAction::terminate;
    return AppGuardAction::cover;
}

AppGuardPolicy::Decision AppGuardPolicy::decide(std::string_view bundleID, bool isBlocked, std::optional<double> age,
                                                bool hasWindows, double at) {
    // Must run before the lookup below, which treats any entry still present as recent. With `at`
    // 110, a refusal at 100 is kept and one at 99 or 111 is dropped; the negated test also drops
    // NaN times.
    std::erase_if(turnedAway, [at](const auto& entry) {
        const double t = entry.second;
        return !(t <= at && at - t <= repeatWindow);
    });

    const std::string key(bundleID);
    if (!isBlocked) {
        turnedAway.erase(key);
        return {AppGuardAction::allow, false};
    }

    const AppGuardAction chosen = action(true, age, hasWindows);
    auto [it, inserted] = turnedAway.try_emplace(key, at);
    // Restarts the window, so refusals 8 seconds apart go on counting as repeats.
    if (!inserted) it->second = at;
    return {chosen, !inserted};
}

void ActivationHistory::activated(std::string_view bundleID, std::int32_t pid) {
    // Removing the process first keeps one entry per pid.
    terminated(pid);
    entries.insert(entries.begin(), Entry{std::string(bundleID), pid});
    if (entries.size() > capacity) entries.resize(capacity);
}

void ActivationHistory::terminated(std::int32_t pid) {
    std::erase_if(entries, [pid](const Entry& entry) { return entry.pid == pid; });
}

std::optional<ActivationHistory::Entry> ActivationHistory::backTarget(
    std::string_view corve, const std::function<bool(std::string_view)>& isBlocked,
    const std::function<bool(std::int32_t)>& isRunning) const {
    for (const Entry& entry : entries) {
        if (entry.bundleID == corve) continue;
        if (!isRunning(entry.pid)) continue;
        if (isBlocked(entry.bundleID)) continue;
        return entry;
    }
    return std::nullopt;
}

} // namespace corve
