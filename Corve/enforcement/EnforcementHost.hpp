#pragma once

#include "Corve/shell/BlockNotice.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"
#include "platform/Lifetime.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// What the enforcer needs from its owner (the model).
class EnforcementHost {
public:
    virtual ~EnforcementHost() = default;
    // The rules, their run-time states and the settings as enforcement sees them.
    virtual const AppState& liveState() const = 0;
    // The user's goal text for the block page.
    virtual std::optional<std::string> goal() const = 0;
    // Runs one step of the owner now (after wake, unlock or a clock change).
    virtual void tick() = 0;
    // What the block screen shows about a blocked thing and the rules that block it. Until the
    // owner builds the full notice: the thing, the goal and the first rule.
    virtual BlockNotice blockNotice(const BlockedThing& thing, const std::vector<Rule>& rules) const {
        BlockNotice notice;
        notice.thing = thing;
        notice.goal = goal();
        if (!rules.empty()) {
            notice.ruleName = rules.front().name;
            notice.ruleID = rules.front().id;
            notice.hardcore = rules.front().difficulty == Difficulty::hardcore;
        }
        return notice;
    }

    // The enforcer holds its host weakly: it watches this token, which ends with the host.
    platform::Lifetime::Watch hostWatch() const { return hostLifetime_.watch(); }

private:
    platform::Lifetime hostLifetime_;
};

// What the model needs of the enforcer: its pass, its pause switch and its verdicts. The model
// owns the one enforcer; without one its step runs on wall time and nothing is enforced.
class EnforcerInterface {
public:
    virtual ~EnforcerInterface() = default;

    // Wires the guard, registers the watchdog and installs the system-event observers.
    virtual void start(bool paused) = 0;
    // One enforcement pass; returns the trusted time.
    virtual Date tick() = 0;
    // Pauses, forgets the blocking rules, shows hidden apps again and writes an idle guard state.
    virtual void stop() = 0;

    virtual bool isPaused() const = 0;
    virtual void setPaused(bool paused) = 0;
    // The state folder it was made for.
    virtual const std::filesystem::path& folder() const = 0;

    virtual bool isBlocked(std::string_view bundleID) = 0;
    virtual bool isBlockedURL(std::string_view url) = 0;

    // Registers the watchdog's agent again unless it is enabled (a start after a stop).
    virtual void reinstallGuardAgent() = 0;
    // For quitting: paused, no blocking rules, every hidden app shown again, and a guard state
    // telling the watchdog when to reopen the application: idle, or with the running hold kept
    // when `keepHold` (the session is ending).
    virtual void releaseForQuit(std::optional<Date> nextStart, bool keepHold = false) = 0;
    // The trusted time now, without a pass (and without writing anything): what a pass would start from.
    virtual Date trustedNow() const = 0;
};

} // namespace corve
