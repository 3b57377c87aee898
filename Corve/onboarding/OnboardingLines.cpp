/*
 * Computes what each onboarding step shows, derived on every call from the model's current state.
 * lines() builds the conversation from oldest to newest and dims what is carried over from earlier
 * steps, with helpers supplying the echoes, reactions and summaries. A carried line keeps the id
 * it had on its own step, which is how the model knows it has already been typed. sky() and
 * progress() are lookups by step that share questionPosition() for the questions. Nothing here
 * changes the model.
 */
#include "Corve/onboarding/OnboardingLines.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/onboarding/GoalPhrasing.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"

#include "kit/foundation/Text.hpp"

#include <algorithm>

namespace corve {

namespace {

using Step = OnboardingStep::Case;
using Kind = ConversationLine::Kind;

// Opacity grades a line by age. A step may hold several lines at kCurrent, as hi does with its
// echo and the intro.
constexpr double kCurrent = 1.0;
constexpr double kPrevious = 0.4;
constexpr double kOlder = 0.22;

ConversationLine line(std::string id, std::string copy, double opacity, Kind kind = Kind::corve) {
    return {std::move(id), std::move(copy), kind, opacity};
}

// The clamp keeps the index inside kStory: -1 gives the first line and 7 the third.
std::string story(std::int64_t index) {
    return std::string(OnboardingLines::kStory[static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, 2))]);
}

// The conversation's sky over the ask and react steps, by row: sun size and the warmth's width,
// height and alpha.
struct SkyRow {
    double sunSize, warmthWidth, warmthHeight, warmthAlpha;
};
// Indexed by questionPosition(), plus one on a react step, so the reaction to one question and the
// asking of the next share a row and the sky holds still between them. The first question asks on
// row 2 (alpha 0.161) and reacts on row 3 (0.188), where the second question asks.
constexpr std::array<SkyRow, 9> kQuestionSky{{{480, 0.70, 0.55, 0.09},
                                              {480, 0.72, 0.58, 0.122},
                                              {480, 0.74, 0.60, 0.161},
                                              {520, 0.76, 0.62, 0.188},
                                              {540, 0.78, 0.64, 0.22},
                                              {560, 0.80, 0.66, 0.251},
                                              {580, 0.82, 0.68, 0.278},
                                              {590, 0.84, 0.70, 0.302},
                                              {600, 0.86, 0.70, 0.322}}};

// The arguments follow SkyState's order. The last four default to 0, but a caller that needs only
// cold must still write the zeros for glow, day and snowfield.
SkyState sky(double sunSize, double sunY, double sunIntensity, double sunOpacity, double warmthWidth,
             double warmthHeight, double warmthY, double warmthAlpha, double glow = 0, double day = 0,
             double snowfield = 0, double cold = 0) {
    return {sunSize, sunY,      sunIntensity, sunOpacity, warmthWidth, warmthHeight, warmthY, warmthAlpha, glow,
            day,     snowfield, cold,         0};
}

} // namespace

// A typed name wins over the profile's, and one made of spaces counts as not typed. The profile's
// name is returned as stored, without trimming.
std::string OnboardingModel::displayName() const {
    std::string name = text::trimmed(answers_.name);
    if (!name.empty()) return name;
    if (const auto& profile = env_.account.profile(); profile && profile->name) return *profile->name;
    return {};
}

// Counts from 2: the first question in the catalogue is 2, the second 3. The catalogue decides and
// not the path, so a question keeps its sky and progress when others are skipped. An unknown id
// counts as the first question.
std::int64_t OnboardingModel::questionPosition(std::string_view questionID) const {
    const auto& ids = OnboardingQuestion::catalogueIDs();
    const auto found = std::find(ids.begin(), ids.end(), questionID);
    return (found == ids.end() ? 0 : found - ids.begin()) + 2;
}

bool OnboardingModel::pathBeginsWithPlanActive() const { return path_.front().is(Step::planActive); }

std::string OnboardingModel::echoCopy(const OnboardingQuestion& question) const {
    if (question.takesSeveral()) {
        std::vector<std::string> labels;
        for (const auto& option : question.selectedOptions(answers_.multi)) labels.push_back(option.label);
        return echoList(labels);
    }
    const auto answer = answers_.single.find(question.id);
    // No answer, or a stored option id the question does not have, gives an empty echo.
    if (answer == answers_.single.end()) return {};
    const auto* option = question.option(answer->second);
    return option ? option->label : std::string();
}

std::string OnboardingModel::reactionCopy(const OnboardingQuestion& question) const {
    // Several answers can be stored here but one reaction is shown, so the first id in the fixed
    // order below that the user picked decides. With work and dinner picked, in either order,
    // dinner wins. With none of the five picked, night stands in.
    if (question.id == "lostTime") {
        const auto stored = answers_.multi.find(question.id);
        std::string chosen = "night";
        if (stored != answers_.multi.end()) {
            for (const char* id : {"night", "dinner", "morning", "work", "toilet"}) {
                if (std::find(stored->second.begin(), stored->second.end(), id) != stored->second.end()) {
                    chosen = id;
                    break;
                }
            }
        }
        const auto* option = question.option(chosen);
        return option ? option->reaction : std::string();
    }
    const auto answer = answers_.single.find(question.id);
    if (answer == answers_.single.end()) return {};
    const auto* option = question.option(answer->second);
    return option ? option->reaction : std::string();
}

// Gathers the presets of the targeted feeds for pickerIntro(), in the order of the sites. Several
// sites with the same feed count once, and a feed without a preset is left out.
std::string OnboardingModel::foundLine() const {
    std::vector<FeedPreset> presets;
    std::vector<std::string> seen;
    for (const auto& site : targets_.sites) {
        if (!site.level.isFeed()) continue;
        const std::string& id = site.level.feedID();
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        if (const auto* preset = FeedPresets::preset(id)) presets.push_back(*preset);
    }
    return pickerIntro(foundApps_, presets);
}

std::string OnboardingModel::summaryLine() const {
    std::vector<std::string> parts;
    if (const auto* hours = OnboardingQuestion::find("hours")) {
        const auto answer = answers_.single.find("hours");
        if (answer != answers_.single.end())
            if (const auto* option = hours->option(answer->second)) parts.push_back(option->summary);
    }
    if (const auto* lostTime = OnboardingQuestion::find("lostTime")) {
        std::vector<std::string> given;
        for (const auto& option : lostTime->selectedOptions(answers_.multi)) {
            // Picks that share a summary have it said once. The comparison is among the lostTime
            // picks only, not against the hours summary.
            if (std::find(given.begin(), given.end(), option.summary) != given.end()) continue;
            given.push_back(option.summary);
            parts.push_back(option.summary);
        }
    }
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text + "\n" + goalLine(text::trimmed(answers_.goal));
}

// Finds what was said just before a question: the echo and reaction of the nearest earlier
// catalogue question that is on the path. With A, B and C in the catalogue and only A and C on the
// path, C opens with the answer to A.
std::vector<ConversationLine> OnboardingModel::leadIn(const OnboardingQuestion& question) const {
    const auto& catalogue = OnboardingQuestion::catalogue();
    const OnboardingQuestion* previous = nullptr;
    for (const auto& earlier : catalogue) {
        if (earlier.id == question.id) break;
        const bool asked = std::find(path_.begin(), path_.end(), OnboardingStep::ask(earlier.id)) != path_.end();
        if (asked) previous = &earlier;
    }
    if (previous) {
        return {line("echo." + previous->id, echoCopy(*previous), kOlder, Kind::echo),
                line("react." + previous->id, reactionCopy(*previous), kPrevious)};
    }
    // No earlier question is on the path, so the greeting leads in. A path that opens on
    // planActive and has no hi step does not include that greeting, and the plan line takes its
    // place.
    const bool hasHi = std::find(path_.begin(), path_.end(), OnboardingStep::hi()) != path_.end();
    if (pathBeginsWithPlanActive() && !hasHi) return {line("planActive", planActiveLine(displayName()), kPrevious)};
    return {line("echo.name", "Hi, " + text::trimmed(answers_.name) + ".", kOlder, Kind::echo),
            line("intro", std::string(OnboardingLines::kIntro), kPrevious)};
}

// pendingLineID() takes the first untyped line, so the order here is the order of typing. Ids must
// match from step to step: a carried line under a new id would be typed again and hold back
// readiness. A step with lines also needs an entry in hasLines(), otherwise go() marks it ready
// without waiting for the text.
std::vector<ConversationLine> OnboardingModel::lines(const OnboardingStep& step) const {
    using L = OnboardingLines;
    const std::string trimmedName = text::trimmed(answers_.name);
    const std::string trimmedGoal = text::trimmed(answers_.goal);
    const auto pullsEcho = [&] {
        const auto* pulls = OnboardingQuestion::find("pulls");
        return pulls ? echoCopy(*pulls) : std::string();
    };
    switch (step.kind()) {
    case Step::story: {
        std::vector<ConversationLine> out;
        const std::int64_t n = std::clamp<std::int64_t>(step.storyIndex(), 0, 2);
        // Earlier story lines stay and fade: at index 2 the three get 0.22, 0.4 and 1.0, at index
        // 0 the single line gets 1.0.
        for (std::int64_t i = 0; i <= n; ++i)
            out.push_back(line("story." + std::to_string(i), story(i),
                               i == n       ? kCurrent
                               : i == n - 1 ? kPrevious
                                            : kOlder));
        return out;
    }
    case Step::planActive: return {line("planActive", planActiveLine(displayName()), kCurrent)};
    case Step::name:
        if (pathBeginsWithPlanActive())
            return {line("planActive", planActiveLine(displayName()), kPrevious),
                    line("q.name", std::string(L::kNameQuestion), kCurrent)};
        return {line("story.1", story(1), kOlder), line("story.2", story(2), kPrevious),
                line("q.name", std::string(L::kNameQuestion), kCurrent)};
    case Step::hi:
        return {line("q.name", std::string(L::kNameQuestion), kOlder),
                line("echo.name", "Hi, " + trimmedName + ".", kCurrent, Kind::echo),
                line("intro", std::string(L::kIntro), kCurrent)};
    case Step::ask: {
        const auto* question = OnboardingQuestion::find(step.questionID());
        // An unknown question gives no lines, so nothing is left to type and the step becomes
        // ready at once.
        if (!question) return {};
        auto out = leadIn(*question);
        out.push_back(line("q." + question->id, question->prompt, kCurrent));
        return out;
    }
    case Step::react: {
        const auto* question = OnboardingQuestion::find(step.questionID());
        if (!question) return {};
        return {line("q." + question->id, question->prompt, kPrevious),
                line("echo." + question->id, echoCopy(*question), kCurrent, Kind::echo),
                line("react." + question->id, reactionCopy(*question), kCurrent)};
    }
    case Step::picker:
        return {line("echo.pulls", pullsEcho(), kOlder, Kind::echo), line("found", foundLine(), kCurrent)};
    case Step::pickerReact:
        return {line("found", foundLine(), kPrevious),
                line("echo.picker", targetCounts(targets_), kCurrent, Kind::echo),
                line("react.picker", std::string(L::kPickerReaction), kCurrent)};
    case Step::goal:
        return {line("echo.picker", targetCounts(targets_), kOlder, Kind::echo),
                line("react.picker", std::string(L::kPickerReaction), kPrevious),
                line("q.goal", std::string(L::kGoalQuestion), kCurrent)};
    case Step::goalReact:
        return {line("q.goal", std::string(L::kGoalQuestion), kPrevious),
                line("echo.goal", trimmedGoal, kCurrent, Kind::echo),
                line("react.goal", std::string(L::kGoalReaction), kCurrent)};
    case Step::reviewing:
        return {line("echo.goal", trimmedGoal, kOlder, Kind::echo),
                line("react.goal", std::string(L::kGoalReaction), kPrevious),
                line("reviewing", std::string(L::kReviewing), kCurrent)};
    case Step::summary:
        // displayName() also finds a name that is known only from the account profile.
        return {line("reviewing", std::string(L::kReviewing), kOlder), line("summary", summaryLine(), kPrevious),
                line("help", "I can help with that, " + displayName() + ".\nFirst, some honest numbers.", kCurrent)};
    default: return {};
    }
}

double OnboardingModel::conversationBottomPadding() const {
    const OnboardingStep& step = currentStep();
    switch (step.kind()) {
    case Step::ask: return step.questionID() == "pulls" ? 48 : 64;
    case Step::name: return 168;
    case Step::picker: return 28;
    case Step::goal: return 120;
    case Step::summary: return 168;
    default: return 250;
    }
}

// Fixed values by step, so skipping steps does not shift the others. The first question asks at
// 0.15 + 0.05 * 2 = 0.25 and reacts at 0.30, which is also where the second question asks.
// syncSoundtrack() passes the value on to the soundtrack.
double OnboardingModel::progress(const OnboardingStep& step) const {
    switch (step.kind()) {
    case Step::story: return 0.06 + 0.02 * static_cast<double>(step.storyIndex());
    case Step::ask: return 0.15 + 0.05 * static_cast<double>(questionPosition(step.questionID()));
    case Step::react: return 0.15 + 0.05 * static_cast<double>(questionPosition(step.questionID()) + 1);
    case Step::primer: return 0.8;
    case Step::coldOpen: return 0.0;
    case Step::planActive: return 0.1;
    case Step::rise: return 0.04;
    case Step::name: return 0.12;
    case Step::hi: return 0.14;
    case Step::picker:
    case Step::pickerReact: return 0.55;
    case Step::goal:
    case Step::goalReact: return 0.6;
    case Step::reviewing:
    case Step::summary: return 0.64;
    case Step::hardNews: return 0.3;
    case Step::roll: return 0.28;
    case Step::goodNews: return 0.75;
    case Step::plan: return 0.92;
    case Step::closed:
    case Step::allSet: return 1.0;
    case Step::welcomeBack: return 0.9;
    }
    return 0.0;
}

SkyState OnboardingModel::sky(const OnboardingStep& step) const {
    switch (step.kind()) {
    case Step::ask:
    case Step::react: {
        // The clamp keeps a longer catalogue within the nine rows: from position 8 on, asking and
        // reacting both use the last one.
        const std::int64_t row = questionPosition(step.questionID()) + (step.is(Step::react) ? 1 : 0);
        const SkyRow& r = kQuestionSky[static_cast<std::size_t>(std::clamp<std::int64_t>(row, 0, 8))];
        // Qualified because the member function of the same name hides the helper.
        return corve::sky(r.sunSize, 70, 1, 1, r.warmthWidth, r.warmthHeight, 0.08, r.warmthAlpha);
    }
    case Step::story:
    case Step::planActive: return corve::sky(480, 70, 1, 1, 0.7, 0.55, 0.08, 0.09);
    case Step::coldOpen:
        // Here the sky also depends on the model's state: before stage 2 the sun is fully
        // transparent at 477, from then on it is opaque at 449.
        return coldStage_ >= 2 ? corve::sky(520, 449, 0.85, 1, 0.4, 0.3, 0.62, 0.078)
                               : corve::sky(520, 477, 0.85, 0, 0.4, 0.3, 0.62, 0.078);
    case Step::rise: return corve::sky(480, 70, 1, 1, 0.6, 0.5, 0.18, 0.078);
    case Step::name:
    case Step::hi: return corve::sky(480, 70, 1, 1, 0.72, 0.58, 0.08, 0.122);
    case Step::picker:
    case Step::pickerReact: return corve::sky(600, 70, 1, 1, 0.86, 0.7, 0.08, 0.322);
    case Step::goal:
    case Step::goalReact: return corve::sky(600, 70, 1, 1, 0.84, 0.7, 0.08, 0.31);
    case Step::reviewing:
    case Step::summary: return corve::sky(620, 70, 1, 1, 0.86, 0.72, 0.08, 0.34);
    case Step::primer: return corve::sky(680, 56, 1.1, 1, 0.9, 0.72, 0.06, 0.36, 0.18);
    // The closing 1 is cold. On plan, closed and allSet the closing 1 is day, and on welcomeBack
    // it is snowfield.
    case Step::hardNews: return corve::sky(480, -50, 0.6, 0.45, 0.7, 0.4, 0, 0.05, 0, 0, 0, 1);
    case Step::roll: return corve::sky(480, -60, 0.6, 0.4, 0.7, 0.4, 0, 0.04, 0, 0, 0, 1);
    case Step::goodNews: return corve::sky(680, 70, 1.15, 1, 0.9, 0.72, 0.06, 0.4, 0.22);
    case Step::plan:
    case Step::closed:
    case Step::allSet: return corve::sky(680, 70, 1, 0, 0.7, 0.55, 0.08, 0, 0, 1);
    case Step::welcomeBack: return corve::sky(680, 70, 1, 0, 0.7, 0.55, 0.08, 0, 0, 0, 1);
    }
    return {};
}

} // namespace corve
