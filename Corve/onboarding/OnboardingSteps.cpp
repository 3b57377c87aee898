/*
 * Decides which onboarding steps a user walks through. A new user gets the default script; for a
 * signed-in one, webQuizSeed first turns profile answers into a seed, and seededScript leaves out
 * the questions that seed answers. Both return beats, which expand turns into the flat list of
 * steps, with some beats becoming several steps. The functions share nothing but constant tables,
 * so a path depends on their arguments alone. Steps can also be described as text and hashed by
 * their kind and payload.
 */
#include "Corve/onboarding/OnboardingSteps.hpp"

#include "kit/foundation/Text.hpp"

namespace corve {

namespace {

constexpr std::string_view kPulls = "pulls";

// The running seed is shifted into each new value, so the order of the calls matters: the same
// values combined in another order generally give another hash.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Splits at single spaces, dropping empty pieces.
std::vector<std::string> spaceSeparated(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // For "a  b" with two spaces, the pieces end at 1, 2 and 4: "a" is kept, the empty piece at 2
    // is dropped, and "b" is kept. The last start is then 5, past the size of 4, which ends the
    // loop.
    while (start <= text.size()) {
        // A failed find returns npos, which the minimum turns into the end of the text, so the
        // last piece needs no special case.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Makes text that is blank after trimming count as absent, which is how the seed keeps its promise
// that a name or goal is never empty.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed = text::trimmed(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// Hours a day of the web quiz to the "hours" band.
std::string hoursBand(double hours) {
    // Each upper limit is exclusive, so a value on a limit goes to the higher band: 2 gives "2-4",
    // 7.5 gives "6-8" and 8 gives "8plus".
    if (hours < 2) return "under2";
    if (hours < 4) return "2-4";
    if (hours < 6) return "4-6";
    if (hours < 8) return "6-8";
    return "8plus";
}

} // namespace

std::string_view OnboardingStep::caseName(Case c) {
    switch (c) {
    case Case::coldOpen: return "coldOpen";
    case Case::planActive: return "planActive";
    case Case::rise: return "rise";
    case Case::story: return "story";
    case Case::name: return "name";
    case Case::hi: return "hi";
    case Case::ask: return "ask";
    case Case::react: return "react";
    case Case::picker: return "picker";
    case Case::pickerReact: return "pickerReact";
    case Case::goal: return "goal";
    case Case::goalReact: return "goalReact";
    case Case::reviewing: return "reviewing";
    case Case::summary: return "summary";
    case Case::hardNews: return "hardNews";
    case Case::roll: return "roll";
    case Case::goodNews: return "goodNews";
    case Case::primer: return "primer";
    case Case::plan: return "plan";
    case Case::closed: return "closed";
    case Case::allSet: return "allSet";
    case Case::welcomeBack: return "welcomeBack";
    }
    // Reached only by a value outside the enum, since the switch returns for every named case.
    return "coldOpen";
}

std::string OnboardingStep::description() const {
    std::string text(caseName(kind_));
    if (kind_ == Case::story) return text + ":" + std::to_string(storyIndex());
    if (kind_ == Case::ask || kind_ == Case::react) return text + ":" + questionID();
    // The payload itself is tested here, not the kind: only a primer step is built with a
    // permission.
    if (const auto* p = permission()) return text + ":" + std::string(p->id());
    return text;
}

// Trimming comes first so that blank names end early. After that only the space character
// separates words: "Ada Lovelace" gives "Ada", while a hyphenated name stays whole.
std::optional<std::string> firstWord(const std::optional<std::string>& name) {
    const auto trimmed = trimmedOrNone(name);
    if (!trimmed) return std::nullopt;
    auto words = spaceSeparated(*trimmed);
    if (words.empty()) return std::nullopt;
    return std::move(words.front());
}

// Two beats stand for several steps: reveals gives five and primers gives three. The others give
// one step each, and only the accessibility primer uses the browser list.
std::vector<OnboardingStep> OnboardingSetup::Beat::steps(const std::vector<OnboardingBrowser>& browsers) const {
    using S = OnboardingStep;
    switch (kind_) {
    case Case::story: return {S::story(story_)};
    case Case::ask: return {S::ask(question_)};
    case Case::react: return {S::react(question_)};
    case Case::coldOpen: return {S::coldOpen()};
    case Case::rise: return {S::rise()};
    case Case::planActive: return {S::planActive()};
    case Case::name: return {S::name()};
    case Case::hi: return {S::hi()};
    case Case::picker: return {S::picker()};
    case Case::pickerReact: return {S::pickerReact()};
    case Case::goal: return {S::goal()};
    case Case::goalReact: return {S::goalReact()};
    case Case::reveals: return {S::reviewing(), S::summary(), S::hardNews(), S::roll(), S::goodNews()};
    case Case::primers:
        return {S::primer(OnboardingPermission::accessibility(browsers)),
                S::primer(OnboardingPermission::notifications()), S::primer(OnboardingPermission::openAtLogin())};
    case Case::plan: return {S::plan()};
    case Case::closed: return {S::closed()};
    case Case::allSet: return {S::allSet()};
    }
    return {};
}

// This table is also a filter: webQuizSeed drops an age that is not a key here, so even values
// that stay the same, such as "18-24", need an entry.
const std::map<std::string, std::string, std::less<>>& OnboardingSetup::ageAliases() {
    static const std::map<std::string, std::string, std::less<>> table{{"under-18", "under18"}, {"18-24", "18-24"},
                                                                       {"25-34", "25-34"},      {"35-44", "35-44"},
                                                                       {"45-54", "45-54"},      {"55-plus", "55plus"}};
    return table;
}

// Lists only the values that change. A pull without an entry is passed on as it is, unlike an age.
const std::map<std::string, std::string, std::less<>>& OnboardingSetup::pullAliases() {
    static const std::map<std::string, std::string, std::less<>> table{{"short-videos", "shorts"}};
    return table;
}

// Each question is followed by its reaction, except "pulls", which is only asked. For the ids
// "age" and "pulls" the script has 7 opening beats, 3 question beats and 9 closing ones, 19 in
// all.
std::vector<OnboardingSetup::Beat> OnboardingSetup::defaultScript(const std::vector<std::string>& questionIDs) {
    using C = Beat::Case;
    std::vector<Beat> script{Beat::plain(C::coldOpen), Beat::plain(C::rise), Beat::story(0),    Beat::story(1),
                             Beat::story(2),           Beat::plain(C::name), Beat::plain(C::hi)};
    for (const auto& id : questionIDs) {
        script.push_back(Beat::ask(id));
        if (id != kPulls) script.push_back(Beat::react(id));
    }
    for (C c :
         {C::picker, C::pickerReact, C::goal, C::goalReact, C::reveals, C::primers, C::plan, C::closed, C::allSet})
        script.push_back(Beat::plain(c));
    return script;
}

// Starts with planActive in place of the cold open, rise and stories. The picker and everything
// from the reveals on are kept whatever the seed holds, so a seed that answers everything still
// leaves 8 beats.
std::vector<OnboardingSetup::Beat> OnboardingSetup::seededScript(const std::vector<std::string>& questionIDs,
                                                                 const AnswerSeed& seed) {
    using C = Beat::Case;
    std::vector<Beat> script{Beat::plain(C::planActive)};
    // The greeting goes with the name question, so a known name skips both; the goal and its
    // reaction are paired in the same way below.
    if (!seed.name) {
        script.push_back(Beat::plain(C::name));
        script.push_back(Beat::plain(C::hi));
    }
    for (const auto& id : questionIDs) {
        const auto multi = seed.multi.find(id);
        // A single answer counts by the presence of its key, even if its text is empty, whereas a
        // multi answer must hold at least one option.
        const bool answered = seed.single.contains(id) || (multi != seed.multi.end() && !multi->second.empty());
        if (answered) continue;
        script.push_back(Beat::ask(id));
        if (id != kPulls) script.push_back(Beat::react(id));
    }
    script.push_back(Beat::plain(C::picker));
    script.push_back(Beat::plain(C::pickerReact));
    if (!seed.goal) {
        script.push_back(Beat::plain(C::goal));
        script.push_back(Beat::plain(C::goalReact));
    }
    for (C c : {C::reveals, C::primers, C::plan, C::closed, C::allSet}) script.push_back(Beat::plain(c));
    return script;
}

AnswerSeed OnboardingSetup::webQuizSeed(const ProfileAnswerValues& values, const std::optional<std::string>& goal,
                                        const std::optional<std::string>& name) {
    AnswerSeed seed;
    seed.name = firstWord(name);
    const auto& strings = values.strings;
    const auto& lists = values.lists;
    const auto source = strings.find("source");
    // Quiz answers use their own keys and values and need translating. Any other source is taken
    // to use the question ids already and goes to the plain copy at the end.
    if (source != strings.end() && source->second == "web-quiz") {
        if (const auto age = strings.find("age"); age != strings.end()) {
            // An age without an alias leaves the seed unset, so the question is asked in the
            // conversation instead of being answered with an unknown option.
            if (const auto alias = ageAliases().find(age->second); alias != ageAliases().end())
                seed.single["age"] = alias->second;
        }
        if (const auto hours = values.numbers.find("hours"); hours != values.numbers.end())
            seed.single["hours"] = hoursBand(hours->second);
        if (const auto moments = lists.find("moments"); moments != lists.end() && !moments->second.empty())
            seed.multi["lostTime"] = moments->second;
        if (const auto pulls = lists.find("pulls"); pulls != lists.end() && !pulls->second.empty()) {
            // Mapping keeps the order and any repeats: "short-videos" becomes "shorts", and other
            // values go through unchanged.
            std::vector<std::string> mapped;
            for (const auto& value : pulls->second) {
                const auto alias = pullAliases().find(value);
                mapped.push_back(alias != pullAliases().end() ? alias->second : value);
            }
            seed.multi["pulls"] = std::move(mapped);
        }
        std::optional<std::string> quizGoal;
        if (const auto g = strings.find("goal"); g != strings.end()) quizGoal = trimmedOrNone(g->second);
        // The goal given in the quiz wins. A missing or blank one falls back to the profile's
        // goal, which may itself turn out to be blank and leave none.
        seed.goal = quizGoal ? quizGoal : trimmedOrNone(goal);
        return seed;
    }
    // Here "hours" is read as a string that already names a band; the quiz branch reads it as a
    // number and works the band out.
    for (const char* id : {"matters", "describes", "hours", "age"})
        if (const auto value = strings.find(id); value != strings.end()) seed.single[id] = value->second;
    for (const char* id : {"lostTime", "pulls"})
        if (const auto list = lists.find(id); list != lists.end() && !list->second.empty())
            seed.multi[id] = list->second;
    seed.goal = trimmedOrNone(goal);
    return seed;
}

std::vector<OnboardingStep> OnboardingSetup::expand(const std::vector<Beat>& beats,
                                                    const std::vector<OnboardingBrowser>& browsers) {
    std::vector<OnboardingStep> steps;
    for (const auto& beat : beats) {
        auto more = beat.steps(browsers);
        // The steps are moved, not copied, which is fine because the temporary vector ends with
        // this pass of the loop.
        steps.insert(steps.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return steps;
}

} // namespace corve

std::size_t std::hash<corve::OnboardingStep>::operator()(const corve::OnboardingStep& step) const noexcept {
    std::size_t seed = static_cast<std::size_t>(step.kind());
    // Steps without a payload have index 0 and an empty id, so both can be mixed in without
    // checking the kind, and equal steps still get equal hashes.
    corve::combine(seed, static_cast<std::size_t>(step.storyIndex()));
    corve::combine(seed, std::hash<std::string>{}(step.questionID()));
    if (const auto* p = step.permission()) corve::combine(seed, std::hash<corve::OnboardingPermission>{}(*p));
    return seed;
}
