/*
 * Follows an onboarding plan both ways: from the answers to sessions, rules, stored state and a
 * JSON profile, and from a saved JSON plan back to rules. The helpers at the top build answers and
 * JSON sessions and turn sessions into short text, so that the tables stay readable. The
 * committing and applying tests write through a store and read the state back, often twice in a
 * row, to show that repeating adds nothing. Many of the inputs are malformed, to pin down what is
 * dropped, what falls back to a default and what rejects the plan.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/tests/OnboardingWorld.hpp"

using namespace corve;
using namespace corve::testing;

namespace {

// Gives text such as "evening 20:00-07:00 daily". Days 2 to 6 are named weekdays, and any set
// other than those or every day becomes "other", which would fail the comparison.
std::string sessionText(const PlanSession& s) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %02lld:%02lld-%02lld:%02lld %s", PlanSession::rawValue(s.kind).data(),
                  static_cast<long long>(s.start.hour), static_cast<long long>(s.start.minute),
                  static_cast<long long>(s.end.hour), static_cast<long long>(s.end.minute),
                  s.days == Schedule::everyDay()                    ? "daily"
                  : s.days == std::set<std::int64_t>{2, 3, 4, 5, 6} ? "weekdays"
                                                                    : "other");
    return text;
}

std::vector<std::string> sessions(const std::vector<std::string>& lostTime) {
    std::vector<std::string> out;
    for (const auto& s : planSessions(lostTime)) out.push_back(sessionText(s));
    return out;
}

// Empty hours leave the key out, which stands for a question not answered. The lostTime list is
// set even when empty.
OnboardingAnswers answers(std::string hours, std::vector<std::string> lostTime, std::string goal = "") {
    OnboardingAnswers a;
    if (!hours.empty()) a.single["hours"] = std::move(hours);
    a.multi["lostTime"] = std::move(lostTime);
    a.goal = std::move(goal);
    return a;
}

// Without days the key is missing altogether, which is not the same input as an empty list; both
// forms are used below.
JSONValue session(const char* kind, const char* start, const char* end, std::optional<JSONValue> days = {}) {
    JSONValue::Object o{
        {"kind", JSONValue::string(kind)}, {"start", JSONValue::string(start)}, {"end", JSONValue::string(end)}};
    if (days) o["days"] = *days;
    return JSONValue::object(std::move(o));
}

JSONValue numbers(std::vector<double> values) {
    JSONValue::Array a;
    for (double v : values) a.push_back(JSONValue::number(v));
    return JSONValue::array(std::move(a));
}

std::map<std::string, JSONValue> saved(std::vector<JSONValue> list) {
    return {{"sessions", JSONValue::array(std::move(list))}};
}

} // namespace

// Moments merge into at most one evening session, whose end may lie on the next day.
TEST(OnboardingPlan, SessionsFromTheLostTimeAnswers) {
    using V = std::vector<std::string>;
    // Dinner alone starts at 20:00 and night alone at 22:00, but both together start at 21:00.
    // Morning beside dinner adds no session of its own and moves the evening's end from 07:00 to
    // 09:00. A repeated moment counts once, and no moment or an unrecognised one gives the default
    // evening from 21:00.
    const std::vector<std::pair<V, V>> table{
        {{"dinner"}, {"evening 20:00-07:00 daily"}},
        {{"night"}, {"evening 22:00-07:00 daily"}},
        {{"dinner", "night"}, {"evening 21:00-07:00 daily"}},
        {{"morning", "dinner"}, {"evening 20:00-09:00 daily"}},
        {{"morning"}, {"morning 06:00-09:00 daily"}},
        {{"work"}, {"work 09:00-12:00 weekdays"}},
        {{"work", "night", "night"}, {"evening 22:00-07:00 daily", "work 09:00-12:00 weekdays"}},
        {{"morning", "work"}, {"morning 06:00-09:00 daily", "work 09:00-12:00 weekdays"}},
        {{}, {"evening 21:00-07:00 daily"}},
        {{"toilet"}, {"evening 21:00-07:00 daily"}}};
    for (const auto& [moments, expected] : table)
        EXPECT_EQ(sessions(moments), expected) << ::testing::PrintToString(moments);
}

// A range counts by its lower bound, so "6-8" gives 6. Missing and unrecognised answers count as 4
// hours and easy, and without an age answer the age is 34.
TEST(OnboardingPlan, FiguresAndDifficultyFromTheAnswers) {
    struct Case {
        const char* hours;
        double perDay;
        Difficulty difficulty;
    };
    for (const Case& c : std::vector<Case>{{"6-8", 6, Difficulty::harder},
                                           {"8plus", 8, Difficulty::harder},
                                           {"4-6", 4, Difficulty::easy},
                                           {"unknown", 4, Difficulty::easy},
                                           {"", 4, Difficulty::easy},
                                           {"nope", 4, Difficulty::easy}}) {
        const auto plan = OnboardingPlan::make(answers(c.hours, {}), {}, false, false);
        EXPECT_EQ(plan.hoursPerDay, c.perDay) << c.hours;
        EXPECT_EQ(plan.difficulty, c.difficulty) << c.hours;
        EXPECT_EQ(plan.age, 34);
    }
    auto a = answers("2-4", {"work"}, "  Ship my app\n");
    a.single["age"] = "under18";
    // The two flags are blockAdult and then allowOnly; both are true here, and the profile test
    // tells them apart.
    const auto plan = OnboardingPlan::make(a, {}, true, true);
    EXPECT_EQ(plan.age, 17);
    EXPECT_EQ(plan.goal, "Ship my app");
    const auto rules = plan.rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].name, "Deep work");
    EXPECT_EQ(rules[0].kind, RuleKind::session);
    EXPECT_TRUE(rules[0].blockAdult);
    EXPECT_TRUE(rules[0].allowOnly);
    EXPECT_EQ(rules[0].schedule, (Schedule{{2, 3, 4, 5, 6}, {9, 0}, {12, 0}}));
    // These limits are filled in although the rule is a session and no answer set them.
    EXPECT_EQ(std::make_tuple(rules[0].dailyMinutes, rules[0].opensPerDay, rules[0].minutesPerOpen),
              std::make_tuple(30, 3, 5));
    EXPECT_NE(plan.rules()[0].id, rules[0].id) << "every call makes new ids";
}

// Each plan makes rules with new ids, so the second commit can find its duplicates only by
// comparing something other than the id.
TEST(OnboardingPlan, CommitMergesWithoutDuplicates) {
    OnboardingWorld w;
    AppState before;
    before.settings.goal = "Old goal";
    w.store.save(before);
    BlockTargets targets;
    targets.apps.push_back({"com.example.game", AppRule::Level::block});

    // The goal is two spaces, which trim to nothing, so it counts as empty and the old goal stays.
    OnboardingPlan::make(answers("6-8", {"night", "work"}, "  "), targets, false, false).commit(w.store);
    OnboardingPlan::make(answers("6-8", {"night", "work"}, "  "), targets, false, false).commit(w.store);
    auto state = w.state();
    ASSERT_EQ(state.rules.size(), 2u) << "committing twice adds no duplicates";
    EXPECT_EQ(state.rules[0].name, "Evenings");
    EXPECT_EQ(state.rules[0].difficulty, Difficulty::harder);
    EXPECT_EQ(state.rules[1].name, "Deep work");
    EXPECT_EQ(state.settings.lastTargets, targets);
    EXPECT_EQ(state.settings.goal, "Old goal") << "an empty goal leaves the setting";

    // Dinner starts at 20:00 where the stored evening starts at 22:00, so this is a new rule and
    // not a duplicate. A goal with text does replace the stored one.
    OnboardingPlan::make(answers("", {"dinner"}, "Read"), {}, false, false).commit(w.store);
    state = w.state();
    ASSERT_EQ(state.rules.size(), 3u) << "another window beside the old rules";
    EXPECT_EQ(state.rules[2].schedule->start, (TimeOfDay{20, 0}));
    EXPECT_EQ(state.settings.goal, "Read");
}

TEST(OnboardingPlan, Profile) {
    auto a = answers("4-6", {"work"}, " Ship ");
    a.name = " Ana ";
    // The same question is answered in both maps on purpose, to show which of them reaches the
    // profile.
    a.single["lostTime"] = "night";
    a.multi["pulls"] = {"games", "shorts"};
    BlockTargets targets;
    targets.sites.push_back(SiteRule::wholeSite("example.org"));
    const auto profile = OnboardingPlan::make(a, targets, true, false).profile(a);
    EXPECT_EQ(profile.name, "Ana");
    EXPECT_EQ(profile.goal, "Ship");
    EXPECT_EQ(profile.answers.at("hours"), JSONValue::string("4-6"));
    EXPECT_EQ(profile.answers.at("lostTime"), JSONValue::array({JSONValue::string("work")})) << "the multi answer wins";
    EXPECT_EQ(profile.answers.at("pulls"), JSONValue::array({JSONValue::string("games"), JSONValue::string("shorts")}));
    const auto& plan = profile.plan;
    // The twelve keys are the ones checked below, so a key added to the plan fails here until it
    // is covered too.
    EXPECT_EQ(plan.size(), 12u);
    EXPECT_EQ(plan.at("hoursBackPerDay"), JSONValue::number(1.5));
    EXPECT_EQ(plan.at("hoursPerDay"), JSONValue::number(4));
    EXPECT_EQ(plan.at("yearsBack"), JSONValue::number(4));
    EXPECT_EQ(plan.at("daysBackPerYear"), JSONValue::number(22));
    EXPECT_EQ(plan.at("firstSessionStart"), JSONValue::string("09:00"));
    EXPECT_EQ(plan.at("firstSessionName"), JSONValue::string("Deep work"));
    EXPECT_EQ(plan.at("firstSessionKind"), JSONValue::string("work"));
    EXPECT_EQ(plan.at("difficulty"), JSONValue::string("easy"));
    EXPECT_EQ(plan.at("blockAdult"), JSONValue::boolean(true));
    EXPECT_EQ(plan.at("allowOnly"), JSONValue::boolean(false));
    // The saved form writes hours and minutes with two digits and days as numbers, the same shape
    // that savedPlanRules reads.
    EXPECT_EQ(plan.at("sessions"), JSONValue::array({session("work", "09:00", "12:00", numbers({2, 3, 4, 5, 6}))}));
    EXPECT_EQ(blockTargets(plan.at("targets")), targets) << "targets go out and come back in their own form";
}

TEST(OnboardingPlan, ReadingTimesOfDay) {
    // The text is split at colons, pieces that are empty or not numbers are dropped, and exactly
    // two numbers must remain: "21:xx:30" gives 21 and 30, while "21:00:00" leaves three and
    // fails. Signs are accepted and the range is not checked here, so "+7:-5" gives minute -5. A
    // number too large is held at the largest 64-bit value.
    const std::vector<std::pair<const char*, std::optional<TimeOfDay>>> table{
        {"21:00", TimeOfDay{21, 0}},
        {"7:5", TimeOfDay{7, 5}},
        {"+7:-5", TimeOfDay{7, -5}},
        {"::21::30:", TimeOfDay{21, 30}},
        {"21:xx:30", TimeOfDay{21, 30}},
        {"21", std::nullopt},
        {"21:00:00", std::nullopt},
        {"", std::nullopt},
        {"-:5", std::nullopt},
        {"99999999999999999999:1", TimeOfDay{std::numeric_limits<std::int64_t>::max(), 1}}};
    for (const auto& [text, time] : table) EXPECT_EQ(timeOfDay(text), time) << text;
}

// Nothing is returned when no usable session remains. Kinds are matched by case, so "Evening" is
// not known, and hours and minutes are checked against the day here, which timeOfDay does not do.
TEST(OnboardingPlan, SavedPlansFromTheServer) {
    EXPECT_EQ(savedPlanRules({}), std::nullopt);
    EXPECT_EQ(savedPlanRules({{"sessions", JSONValue::string("x")}}), std::nullopt);
    EXPECT_EQ(savedPlanRules(saved({session("evening", "9", "07:00")})), std::nullopt) << "a start without a minute";
    EXPECT_EQ(savedPlanRules(saved({session("evening", "-5:99", "07:00")})), std::nullopt) << "out of a day's range";
    EXPECT_EQ(savedPlanRules(saved({session("Evening", "21:00", "07:00")})), std::nullopt);

    // The bare number in the list is skipped and does not spoil the three sessions after it. Of
    // the first session's days only 2 and 3 remain, with 2.9 adding no day of its own. Values such
    // as 1e300 and NaN have no integer form, so they must be ruled out before any conversion.
    auto plan = saved({JSONValue::number(3), session("evening", "21:00", "07:00", numbers({2, 3, 1e300, -4, 9, 2.9})),
                       session("morning", "06:00", "09:00", numbers({})),
                       session("work", "09:00", "12:00", numbers({std::nan(""), 1e300}))});
    // Values of the wrong case or type fall back instead of rejecting the plan: "HARDER" reads as
    // easy, and the text "yes" is not a boolean, so adult blocking stays off.
    plan["difficulty"] = JSONValue::string("HARDER");
    plan["blockAdult"] = JSONValue::string("yes");
    plan["allowOnly"] = JSONValue::boolean(true);
    plan["targets"] = JSONValue::object({{"bundleIDs", JSONValue::array({JSONValue::string("com.example.a")})}});
    const auto rules = savedPlanRules(plan);
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 3u);
    EXPECT_EQ((*rules)[0].schedule->days, (std::set<std::int64_t>{2, 3})) << "days outside 1-7 are dropped";
    EXPECT_EQ((*rules)[1].schedule->days, Schedule::everyDay()) << "an empty list is every day";
    EXPECT_EQ((*rules)[2].schedule->days, Schedule::everyDay()) << "none left is every day";
    EXPECT_EQ((*rules)[0].difficulty, Difficulty::easy);
    EXPECT_FALSE((*rules)[0].blockAdult);
    EXPECT_TRUE((*rules)[0].allowOnly);
    EXPECT_EQ((*rules)[0].targets.bundleIDs(), (std::vector<std::string>{"com.example.a"}))
        << "legacy target keys are read";
    EXPECT_EQ((*rules)[2].name, "Deep work");

    plan = saved({session("evening", "21:00", "07:00")});
    plan["difficulty"] = JSONValue::string("hardcore");
    // Targets that are not an object read as empty, and the rules are still made.
    plan["targets"] = JSONValue::number(4);
    const auto kept = savedPlanRules(plan);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)[0].difficulty, Difficulty::hardcore) << "a saved plan keeps hardcore";
    EXPECT_TRUE((*kept)[0].targets.isEmpty());
}

// Unlike commit, which replaces the goal, applying a saved plan sets it only when no goal was
// stored before. The second call adds no second rule.
TEST(OnboardingPlan, ApplyingASavedPlan) {
    OnboardingWorld w;
    AppState before;
    before.settings.goal = "";
    w.store.save(before);
    auto plan = saved({session("evening", "21:00", "07:00")});
    applySavedPlan(plan, std::string("Ship"), w.store);
    applySavedPlan(plan, std::string("Ship"), w.store);
    auto state = w.state();
    EXPECT_EQ(state.rules.size(), 1u);
    EXPECT_EQ(state.settings.goal, "") << "an existing goal, even empty, is kept";

    // No state has been saved in this world and the plan's session list is empty, so the goal is
    // the only thing to write.
    OnboardingWorld v;
    applySavedPlan(saved({}), std::string("Ship"), v.store);
    state = v.state();
    EXPECT_TRUE(state.rules.empty());
    EXPECT_EQ(state.settings.goal, "Ship") << "the state is saved with the goal also without rules";
}
