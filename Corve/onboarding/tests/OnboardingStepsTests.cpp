/*
 * Checks how the onboarding path is put together, from the full default list to the shorter lists
 * left when answers are already known from a profile or the web quiz. Paths are turned into
 * description strings and compared with an expected head, often followed by the shared tail. Some
 * tests call OnboardingSetup's static functions, which work on their arguments alone. Others go
 * through the model of an OnboardingWorld, which keeps browsers, answers and picker seeding
 * between calls, so there the order of calls matters.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingSteps.hpp"
#include "Corve/onboarding/tests/OnboardingWorld.hpp"

using namespace corve;
using namespace corve::testing;

namespace {

// The text leaves out part of a step's payload: the accessibility primer reads
// "primer:accessibility" with or without browsers. A test that cares about the payload has to
// compare the steps themselves.
std::vector<std::string> descriptions(const std::vector<OnboardingStep>& steps) {
    std::vector<std::string> out;
    for (const auto& step : steps) out.push_back(step.description());
    return out;
}

// Works in two stages: seededScript goes through the catalogue's question ids and leaves out what
// the seed answers, then expand turns that script into steps.
std::vector<std::string> seededSteps(const AnswerSeed& seed) {
    return descriptions(
        OnboardingSetup::expand(OnboardingSetup::seededScript(OnboardingQuestion::catalogueIDs(), seed), {}));
}

// Eleven steps that end the default path and every planActive path compared in full here. The
// welcome-back path does not use them.
const std::vector<std::string> kTail{
    "reviewing",    "summary", "hardNews", "roll",  "goodNews", "primer:accessibility", "primer:notifications",
    "primer:login", "plan",    "closed",   "allSet"};

// Takes the head by value and appends to that copy, so kTail stays unchanged for the next
// comparison.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A missing name or goal stays nullopt, which is not the same as a blank string: seeding lets a
// blank profile name win over the fallback name.
AccountProfile profile(std::map<std::string, JSONValue> answers, std::optional<std::string> name = std::nullopt,
                       std::optional<std::string> goal = std::nullopt) {
    AccountProfile p;
    p.answers = std::move(answers);
    p.name = std::move(name);
    p.goal = std::move(goal);
    return p;
}

JSONValue strings(std::vector<std::string> values) {
    JSONValue::Array array;
    for (auto& v : values) array.push_back(JSONValue::string(std::move(v)));
    return JSONValue::array(std::move(array));
}

} // namespace

TEST(OnboardingSteps, DefaultPathIsTheThirtyThreeSteps) {
    OnboardingWorld w;
    const std::vector<OnboardingBrowser> browsers{{"org.mozilla.firefox", "Firefox"}};
    // Has to come before defaultPath(), because the accessibility primer takes its browser list
    // when the path is built.
    w.model->setBrowsers(browsers);
    const auto path = w.model->defaultPath();
    EXPECT_EQ(descriptions(path),
              concat({"coldOpen",    "rise",        "story:0",       "story:1",       "story:2",         "name",
                      "hi",          "ask:matters", "react:matters", "ask:describes", "react:describes", "ask:hours",
                      "react:hours", "ask:age",     "react:age",     "ask:lostTime",  "react:lostTime",  "ask:pulls",
                      "picker",      "pickerReact", "goal",          "goalReact"},
                     kTail));
    ASSERT_EQ(path.size(), 33u);
    // The head holds 22 steps and the accessibility primer is sixth in the tail, so its index is
    // 22 + 5 = 27. A step added before it moves this index.
    EXPECT_EQ(path[27], OnboardingStep::primer(OnboardingPermission::accessibility(browsers)))
        << "the accessibility primer carries the browsers known when the path was built";
    // Shows that equality looks at the browser list; without this the check above could pass for a
    // primer with no browsers.
    EXPECT_NE(path[27], OnboardingStep::primer(OnboardingPermission::accessibility({})));
}

TEST(OnboardingSteps, StepEqualityAndHashFollowThePayload) {
    const OnboardingBrowser a{"a", "A"}, b{"b", "B"};
    const auto p1 = OnboardingPermission::accessibility({a, b});
    EXPECT_EQ(p1, OnboardingPermission::accessibility({a, b}));
    // The order of the browsers counts, not only which ones they are.
    EXPECT_NE(p1, OnboardingPermission::accessibility({b, a}));
    EXPECT_NE(p1, OnboardingPermission::accessibility({}));
    EXPECT_EQ(p1.id(), "accessibility");
    EXPECT_EQ(OnboardingPermission::openAtLogin().id(), "login");
    // Both keys have the id "accessibility". If equality went by id alone, the second entry would
    // be dropped and the size would be 1.
    std::unordered_map<OnboardingPermission, int> byPermission{{p1, 1}, {OnboardingPermission::accessibility({}), 2}};
    EXPECT_EQ(byPermission.size(), 2u) << "another browser list is another key";
    EXPECT_EQ(byPermission.at(OnboardingPermission::accessibility({a, b})), 1);

    EXPECT_EQ(OnboardingStep::ask("age"), OnboardingStep::ask("age"));
    // Both steps carry the same question id, so the kind of step must take part in the comparison.
    EXPECT_NE(OnboardingStep::ask("age"), OnboardingStep::react("age"));
    EXPECT_NE(OnboardingStep::story(1), OnboardingStep::story(2));
    // Three steps go in and the repeated story(1) collapses, which needs equal steps to hash
    // equally.
    std::unordered_set<OnboardingStep> steps{OnboardingStep::story(1), OnboardingStep::story(1), OnboardingStep::hi()};
    EXPECT_EQ(steps.size(), 2u);
}

TEST(OnboardingSteps, SeededScripts) {
    // Answers every question and gives a name and a goal, so only the picker and its reaction stay
    // between planActive and the tail.
    AnswerSeed full;
    full.name = "Ana";
    full.goal = "Ship my app";
    full.single = {{"matters", "time"}, {"describes", "founder"}, {"hours", "4-6"}, {"age", "25-34"}};
    full.multi = {{"lostTime", {"night"}}, {"pulls", {"shorts"}}};
    EXPECT_EQ(seededSteps(full), concat({"planActive", "picker", "pickerReact"}, kTail));

    // With nothing known, planActive replaces the five opening steps (coldOpen, rise and three
    // stories) and the other 17 head steps stay as in the default path.
    EXPECT_EQ(seededSteps({}),
              concat({"planActive", "name", "hi", "ask:matters", "react:matters", "ask:describes", "react:describes",
                      "ask:hours", "react:hours", "ask:age", "react:age", "ask:lostTime", "react:lostTime", "ask:pulls",
                      "picker", "pickerReact", "goal", "goalReact"},
                     kTail));

    AnswerSeed emptyPulls = full;
    // The key stays in the map with an empty list, so testing for the key alone would wrongly skip
    // ask:pulls.
    emptyPulls.multi["pulls"] = {};
    EXPECT_EQ(seededSteps(emptyPulls), concat({"planActive", "ask:pulls", "picker", "pickerReact"}, kTail))
        << "an empty list counts as unanswered";
}

TEST(OnboardingSteps, WebQuizSeed) {
    const auto quiz = [](std::map<std::string, std::string> strings, std::map<std::string, double> numbers,
                         std::map<std::string, std::vector<std::string>> lists) {
        // The source value is what switches on the quiz's own rules: number bands, renamed options
        // and renamed lists.
        strings["source"] = "web-quiz";
        return ProfileAnswerValues{std::move(strings), std::move(numbers), std::move(lists)};
    };
    // A band includes its lower edge: 2 falls in "2-4" and 8 in "8plus", while 7.99 is still
    // "6-8".
    for (const auto& [hours, band] : std::vector<std::pair<double, const char*>>{
             {1.9, "under2"}, {2, "2-4"}, {5, "4-6"}, {7.99, "6-8"}, {8, "8plus"}, {12, "8plus"}}) {
        const auto seed = OnboardingSetup::webQuizSeed(quiz({}, {{"hours", hours}}, {}), std::nullopt, std::nullopt);
        EXPECT_EQ(seed.single.at("hours"), band) << hours;
    }
    for (const auto& [age, option] : std::vector<std::pair<const char*, const char*>>{
             {"under-18", "under18"}, {"35-44", "35-44"}, {"55-plus", "55plus"}}) {
        const auto seed = OnboardingSetup::webQuizSeed(quiz({{"age", age}}, {}, {}), std::nullopt, std::nullopt);
        EXPECT_EQ(seed.single.at("age"), option) << age;
    }
    // An age that matches no option leaves no key, rather than a nearest guess.
    EXPECT_FALSE(OnboardingSetup::webQuizSeed(quiz({{"age", "60"}}, {}, {}), {}, {}).single.contains("age"));

    // The two arguments after the quiz values are the profile's goal and then its name.
    const auto seed = OnboardingSetup::webQuizSeed(
        quiz({{"goal", "  "}, {"matters", "time"}}, {}, {{"pulls", {"short-videos", "games"}}, {"moments", {"night"}}}),
        std::string(" Read more \n"), std::string("  Ana  Lima "));
    // Quiz ids are translated one by one: "short-videos" becomes "shorts" and "games" passes
    // through.
    EXPECT_EQ(seed.multi.at("pulls"), (std::vector<std::string>{"shorts", "games"}));
    // The quiz's "moments" list arrives under the question id "lostTime".
    EXPECT_EQ(seed.multi.at("lostTime"), (std::vector<std::string>{"night"}));
    EXPECT_EQ(seed.goal, "Read more") << "a blank quiz goal falls back to the profile's";
    // Outer spaces are skipped and only the first word is kept.
    EXPECT_EQ(seed.name, "Ana");
    EXPECT_FALSE(seed.single.contains("matters")) << "the web quiz hands over no matters or describes";

    const auto plain = OnboardingSetup::webQuizSeed(
        {{{"matters", "time"}, {"source", "app"}}, {{"hours", 5}}, {{"pulls", {}}, {"lostTime", {"work"}}}},
        std::string("  "), std::string("   "));
    EXPECT_EQ(plain.single, (std::map<std::string, std::string>{{"matters", "time"}}))
        << "without the web-quiz source a number is not taken over";
    // The empty pulls list leaves no entry at all, and lostTime is read under its own key.
    EXPECT_EQ(plain.multi, (std::map<std::string, std::vector<std::string>>{{"lostTime", {"work"}}}));
    EXPECT_EQ(plain.goal, std::nullopt);
    EXPECT_EQ(plain.name, std::nullopt);

    EXPECT_EQ(firstWord(std::string("Ana")), "Ana");
    EXPECT_EQ(firstWord(std::string("\t")), std::nullopt);
    EXPECT_EQ(firstWord(std::nullopt), std::nullopt);
}

TEST(OnboardingSteps, SeedingAnswersFromAProfile) {
    OnboardingWorld w;
    // Kinds of values: a number without the quiz source is dropped; ids that are not options too.
    const auto p = profile({{"hours", JSONValue::number(5)},
                            {"age", JSONValue::string("60")},
                            {"matters", JSONValue::string("time")},
                            {"pulls", strings({"shorts", "nope", "chats"})},
                            {"lostTime", strings({"nope"})},
                            {"describes", JSONValue::boolean(true)}},
                           std::string("  "), std::string("Ship my app"));
    // Returns the seed and also writes it into the model, which the checks on answers() and
    // pickerSeededFor() rely on.
    const auto seed = w.model->seedAnswers(p, std::string("Fallback"));
    EXPECT_EQ(seed.single, (std::map<std::string, std::string>{{"matters", "time"}}));
    // Unknown ids are filtered out and the order kept. lostTime has no id left after that, so it
    // gets no entry.
    EXPECT_EQ(seed.multi, (std::map<std::string, std::vector<std::string>>{{"pulls", {"shorts", "chats"}}}));
    EXPECT_EQ(seed.name, std::nullopt) << "the profile's blank name wins over the fallback";
    EXPECT_EQ(w.model->answers().multi.at("pulls"), (std::vector<std::string>{"shorts", "chats"}));
    EXPECT_EQ(w.model->pickerSeededFor(), (std::vector<std::string>{"shorts", "chats"}))
        << "a profile that answers pulls seeds the picker";
    // The name is still asked because the blank one gave nothing; matters is answered, so
    // describes is the first open question.
    const auto path = descriptions(w.model->seededPath(p, std::string("Fallback")));
    EXPECT_EQ(std::vector<std::string>(path.begin(), path.begin() + 4),
              (std::vector<std::string>{"planActive", "name", "hi", "ask:describes"}));
    EXPECT_NE(std::find(path.begin(), path.end(), "ask:age"), path.end()) << "an age of 60 as text gives no age";

    // Never overwrites what the model holds.
    OnboardingWorld v;
    OnboardingAnswers held;
    held.single["age"] = "18-24";
    held.name = "Bo";
    held.goal = "Run";
    v.model->setAnswers(held);
    // Each answer is merged on its own: the held age stays, while the missing hours are filled in.
    v.model->seedAnswers(profile({{"age", JSONValue::string("55plus")}, {"hours", JSONValue::string("2-4")}},
                                 std::string("Ana"), std::string("Ship")),
                         std::nullopt);
    EXPECT_EQ(v.model->answers().single.at("age"), "18-24");
    EXPECT_EQ(v.model->answers().single.at("hours"), "2-4");
    EXPECT_EQ(v.model->answers().name, "Bo");
    EXPECT_EQ(v.model->answers().goal, "Run");
    EXPECT_EQ(v.model->pickerSeededFor(), std::nullopt);
}

TEST(OnboardingSteps, SeededPathOfASavedPlan) {
    OnboardingWorld w;
    w.model->setBrowsers({{"b", "B"}});
    AccountProfile p = profile({{"age", JSONValue::string("18-24")}}, std::string("Ana"));
    // One session with a kind, a start and an end is enough for the plan to count as saved.
    p.plan["sessions"] = JSONValue::array({JSONValue::object({{"kind", JSONValue::string("work")},
                                                              {"start", JSONValue::string("09:00")},
                                                              {"end", JSONValue::string("12:00")}})});
    EXPECT_EQ(
        descriptions(w.model->seededPath(p, std::nullopt)),
        (std::vector<std::string>{"welcomeBack", "primer:accessibility", "primer:notifications", "primer:login"}));
    EXPECT_TRUE(w.model->answers().single.empty()) << "nothing is seeded for the welcome back";

    // The list is not empty, but its one entry is a string and gives no session.
    p.plan["sessions"] = JSONValue::array({JSONValue::string("nope")});
    EXPECT_EQ(w.model->seededPath(p, std::nullopt).front(), OnboardingStep::planActive())
        << "a saved plan without a usable session is seeded like any profile";
    // This age comes from the second seededPath call; the first one seeded nothing.
    EXPECT_EQ(w.model->answers().single.at("age"), "18-24");
}
