#pragma once
// The six questions of the onboarding with every prompt, label, icon, reaction, value and summary,
// and the small copy builders that turn answers, first-block targets and figures into sentences.

#include "Corve/onboarding/OnboardingPermission.hpp"
#include "Corve/onboarding/OnboardingPlan.hpp"

#include "kit/model/BlockTargets.hpp"
#include "kit/model/FeedPresets.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// The line drawings an answer tile can carry (their layers are drawn by the scenes).
enum class OnboardingIcon {
    clock,
    moon,
    chevrons,
    target,
    person,
    dots,
    student,
    founder,
    engineer,
    creative,
    remote,
    parent,
    bed,
    briefcase,
    plate,
    door
};

struct OnboardingOption {
    std::string id;
    std::string label;
    std::optional<OnboardingIcon> icon;
    std::string reaction;
    double value = 0; // hours a day for "hours", an age for "age", else 0
    std::string summary;

    friend bool operator==(const OnboardingOption&, const OnboardingOption&) = default;
};

struct OnboardingQuestion {
    // single and range take one answer (range: the ordered scales); multi and multiCompact several.
    enum class Kind { single, range, multi, multiCompact };

    std::string id;
    std::string prompt;
    Kind kind = Kind::single;
    std::vector<OnboardingOption> options;
    std::optional<std::string> hint;

    // "matters", "describes", "hours", "age", "lostTime", "pulls"; built once.
    static const std::vector<OnboardingQuestion>& catalogue();
    // The catalogue's ids in order.
    static const std::vector<std::string>& catalogueIDs();
    static const OnboardingQuestion* find(std::string_view id);

    // The first option with that id, or null.
    const OnboardingOption* option(std::string_view id) const;
    // The options of the ids stored for this question in `multi`, in their order (unknown ids
    // left out, repeats kept).
    std::vector<OnboardingOption> selectedOptions(const std::map<std::string, std::vector<std::string>>& multi) const;
    // multi or multiCompact.
    bool takesSeveral() const { return kind == Kind::multi || kind == Kind::multiCompact; }

    friend bool operator==(const OnboardingQuestion&, const OnboardingQuestion&) = default;
};

// One part of the first block's counts: a count (none for "adult sites") and its unit word.
struct TargetCountPart {
    std::optional<std::int64_t> count;
    std::string unit;
    friend bool operator==(const TargetCountPart&, const TargetCountPart&) = default;
};

std::string welcomeBackLine(const std::optional<std::string>& name);
std::string planActiveLine(const std::string& name);
// "3 apps, 1 feed, 2 apps limited"; "Nothing yet".
std::string targetCounts(const BlockTargets& targets);
std::vector<TargetCountPart> targetCountParts(const BlockTargets& targets, bool adult);
// "Keeps out 2 apps, 1 feed and adult sites. Limits 1 app."; "Nothing to keep out yet.".
std::string keepOutSummary(const BlockTargets& targets, bool adult);
std::string pickerIntro(const std::vector<std::string>& foundApps, const std::vector<FeedPreset>& presets);
std::string planMathLine(const std::string& hoursLabel, const std::string& ageLabel, double hoursPerDay, double age);
std::string accessibilityReason(const std::vector<OnboardingBrowser>& browsers);
std::string yearsBackLine(const std::string& name, std::int64_t years);
std::string startWindowPhrase(PlanSession::Kind kind, double hoursNow, double hoursAfter);

} // namespace corve
