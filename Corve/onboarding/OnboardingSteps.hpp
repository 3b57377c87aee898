#pragma once
// The steps of the onboarding conversation, the scripts that make paths of them, the user's
// answers, and the seed taken over from a signed-in account's profile (the web quiz's hand-over
// included).

#include "Corve/onboarding/OnboardingPermission.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corve {

// One step of a path. A step with a payload (story, ask, react, primer) is equal to another only
// with an equal payload; primers compare as permissions, browser lists included.
class OnboardingStep {
public:
    // In the order of a conversation.
    enum class Case {
        coldOpen,
        planActive,
        rise,
        story,
        name,
        hi,
        ask,
        react,
        picker,
        pickerReact,
        goal,
        goalReact,
        reviewing,
        summary,
        hardNews,
        roll,
        goodNews,
        primer,
        plan,
        closed,
        allSet,
        welcomeBack
    };

    static OnboardingStep coldOpen() { return OnboardingStep(Case::coldOpen); }
    static OnboardingStep planActive() { return OnboardingStep(Case::planActive); }
    static OnboardingStep rise() { return OnboardingStep(Case::rise); }
    static OnboardingStep story(std::int64_t index) { return OnboardingStep(Case::story, index); }
    static OnboardingStep name() { return OnboardingStep(Case::name); }
    static OnboardingStep hi() { return OnboardingStep(Case::hi); }
    static OnboardingStep ask(std::string questionID) { return OnboardingStep(Case::ask, std::move(questionID)); }
    static OnboardingStep react(std::string questionID) { return OnboardingStep(Case::react, std::move(questionID)); }
    static OnboardingStep picker() { return OnboardingStep(Case::picker); }
    static OnboardingStep pickerReact() { return OnboardingStep(Case::pickerReact); }
    static OnboardingStep goal() { return OnboardingStep(Case::goal); }
    static OnboardingStep goalReact() { return OnboardingStep(Case::goalReact); }
    static OnboardingStep reviewing() { return OnboardingStep(Case::reviewing); }
    static OnboardingStep summary() { return OnboardingStep(Case::summary); }
    static OnboardingStep hardNews() { return OnboardingStep(Case::hardNews); }
    static OnboardingStep roll() { return OnboardingStep(Case::roll); }
    static OnboardingStep goodNews() { return OnboardingStep(Case::goodNews); }
    static OnboardingStep primer(OnboardingPermission permission) {
        return OnboardingStep(Case::primer, std::move(permission));
    }
    static OnboardingStep plan() { return OnboardingStep(Case::plan); }
    static OnboardingStep closed() { return OnboardingStep(Case::closed); }
    static OnboardingStep allSet() { return OnboardingStep(Case::allSet); }
    static OnboardingStep welcomeBack() { return OnboardingStep(Case::welcomeBack); }

    Case kind() const { return kind_; }
    bool is(Case c) const { return kind_ == c; }
    // The story index; 0 for other steps.
    std::int64_t storyIndex() const { return story_; }
    // The question id of an ask or react step; empty for other steps.
    const std::string& questionID() const { return question_; }
    // The permission of a primer step; null for other steps.
    const OnboardingPermission* permission() const { return permission_ ? &*permission_ : nullptr; }

    // The case's name: "coldOpen", "story", "pickerReact", …
    static std::string_view caseName(Case c);
    // The case name, then ":" and the payload for steps with one: "story:0", "react:age",
    // "primer:login".
    std::string description() const;

    friend bool operator==(const OnboardingStep&, const OnboardingStep&) = default;

private:
    explicit OnboardingStep(Case c) : kind_(c) {}
    OnboardingStep(Case c, std::int64_t story) : kind_(c), story_(story) {}
    OnboardingStep(Case c, std::string question) : kind_(c), question_(std::move(question)) {}
    OnboardingStep(Case c, OnboardingPermission permission) : kind_(c), permission_(std::move(permission)) {}
    Case kind_;
    std::int64_t story_ = 0;
    std::string question_;
    std::optional<OnboardingPermission> permission_;
};

// The user's answers: single and range questions map to one option id, multi questions to the
// option ids in the order chosen. Name and goal as typed.
struct OnboardingAnswers {
    std::string name;
    std::map<std::string, std::string> single;
    std::map<std::string, std::vector<std::string>> multi;
    std::string goal;

    friend bool operator==(const OnboardingAnswers&, const OnboardingAnswers&) = default;
};

// What a signed-in account's profile already answers. An absent name or goal was not given; it is
// never empty.
struct AnswerSeed {
    std::optional<std::string> name;
    std::map<std::string, std::string> single;
    std::map<std::string, std::vector<std::string>> multi;
    std::optional<std::string> goal;

    friend bool operator==(const AnswerSeed&, const AnswerSeed&) = default;
};

// A profile's answers split by the kind of each value.
struct ProfileAnswerValues {
    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;
    std::map<std::string, std::vector<std::string>> lists;
};

// The name clean-up of the hand-over: trimmed; empty → none; else the first word between spaces.
std::optional<std::string> firstWord(const std::optional<std::string>& name);

struct OnboardingSetup {
    OnboardingSetup() = delete;

    // One entry of a script; expands to one or more steps.
    class Beat {
    public:
        enum class Case {
            story,
            ask,
            react,
            coldOpen,
            rise,
            planActive,
            name,
            hi,
            picker,
            pickerReact,
            goal,
            goalReact,
            reveals,
            primers,
            plan,
            closed,
            allSet
        };

        static Beat story(std::int64_t index) { return Beat(Case::story, index, {}); }
        static Beat ask(std::string questionID) { return Beat(Case::ask, 0, std::move(questionID)); }
        static Beat react(std::string questionID) { return Beat(Case::react, 0, std::move(questionID)); }
        // Every case without a payload.
        static Beat plain(Case c) { return Beat(c, 0, {}); }

        Case kind() const { return kind_; }
        std::int64_t storyIndex() const { return story_; }
        const std::string& questionID() const { return question_; }

        // The steps of this beat; the accessibility primer carries `browsers`.
        std::vector<OnboardingStep> steps(const std::vector<OnboardingBrowser>& browsers) const;

        friend bool operator==(const Beat&, const Beat&) = default;

    private:
        Beat(Case c, std::int64_t story, std::string question)
            : kind_(c), story_(story), question_(std::move(question)) {}
        Case kind_;
        std::int64_t story_;
        std::string question_;
    };

    // Web-quiz age values to "age" option ids; "pulls" values that differ from their option ids.
    static const std::map<std::string, std::string, std::less<>>& ageAliases();
    static const std::map<std::string, std::string, std::less<>>& pullAliases();

    // The script of a new user.
    static std::vector<Beat> defaultScript(const std::vector<std::string>& questionIDs);
    // The script of a signed-in user: what the seed answers is not asked again.
    static std::vector<Beat> seededScript(const std::vector<std::string>& questionIDs, const AnswerSeed& seed);
    // The seed of a profile's answers, its goal and a name.
    static AnswerSeed webQuizSeed(const ProfileAnswerValues& values, const std::optional<std::string>& goal,
                                  const std::optional<std::string>& name);
    // The beats' steps, concatenated.
    static std::vector<OnboardingStep> expand(const std::vector<Beat>& beats,
                                              const std::vector<OnboardingBrowser>& browsers);
};

} // namespace corve

template <>
struct std::hash<corve::OnboardingStep> {
    std::size_t operator()(const corve::OnboardingStep& step) const noexcept;
};
