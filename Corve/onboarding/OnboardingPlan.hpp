#pragma once
// The plan built from the onboarding's answers: its windows, what it keeps out and how strictly;
// its rules and their merge into the state file; the profile sent to the account server; and a
// plan saved in an account's profile read back into rules.

#include "Corve/account/AccountRecords.hpp"
#include "Corve/onboarding/OnboardingSteps.hpp"

#include "kit/model/BlockTargets.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleKind.hpp"
#include "kit/model/Store.hpp"
#include "kit/model/TimeOfDay.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// One planned window.
struct PlanSession {
    enum class Kind { evening, morning, work };

    Kind kind = Kind::evening;
    TimeOfDay start;
    TimeOfDay end; // earlier than start: crosses midnight
    std::set<std::int64_t> days;

    // "evening", "morning", "work".
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> fromRawValue(std::string_view raw);
    // The name of its block: "Evenings", "Mornings", "Deep work".
    static std::string_view ruleName(Kind kind);

    // {"kind", "start", "end" ("%02d:%02d"), "days" (ascending)}.
    JSONValue json() const;

    friend bool operator==(const PlanSession&, const PlanSession&) = default;
};

struct OnboardingPlan {
    std::vector<PlanSession> sessions;
    BlockTargets targets;
    bool blockAdult = false;
    bool allowOnly = false;
    Difficulty difficulty = Difficulty::easy;
    std::string goal; // trimmed; may be empty
    double hoursPerDay = 4;
    double age = 34;

    // The plan of these answers, first-block targets and switches.
    static OnboardingPlan make(const OnboardingAnswers& answers, const BlockTargets& targets, bool blockAdult,
                               bool allowOnly);

    // One session rule per window, in order, each with a new id.
    std::vector<Rule> rules() const;
    // Merges the rules into the state file (a rule with the same name and schedule is kept, not
    // added again), remembers the targets and a non-empty goal, and saves. Reports nothing.
    void commit(const Store& store) const;
    // The profile the onboarding sends: name, goal, the answers and the twelve plan keys.
    AccountProfile profile(const OnboardingAnswers& answers) const;

    friend bool operator==(const OnboardingPlan&, const OnboardingPlan&) = default;
};

// The windows for the lost-time answers (read as a set): one or two sessions, work second.
std::vector<PlanSession> planSessions(const std::vector<std::string>& lostTime);

// The rules of a saved plan (the profile's "plan" object); none when no session is usable.
std::optional<std::vector<Rule>> savedPlanRules(const std::map<std::string, JSONValue>& plan);
// Merges a saved plan's rules into the state file and saves (also without rules); the goal is set
// only where the state has none.
void applySavedPlan(const std::map<std::string, JSONValue>& plan, const std::optional<std::string>& goal,
                    const Store& store);

// Targets in their own JSON form as a JSON value, and back; none when a step fails.
std::optional<JSONValue> targetsJSON(const BlockTargets& targets);
std::optional<BlockTargets> blockTargets(const JSONValue& value);
// "21:00", "7:5": two decimal integers between colons, no range test; none otherwise.
std::optional<TimeOfDay> timeOfDay(std::string_view text);

} // namespace corve
