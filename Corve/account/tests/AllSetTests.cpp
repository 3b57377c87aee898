/*
 * Covers the two closing steps of onboarding: their wording, what starting a session at once
 * stores, the Return key, and a picture of each. Wording and card rows come from static functions
 * and are checked on plain values. The other tests combine separate simulated worlds, one for the
 * onboarding model, one for the application model or the window, and each has its own clock, so
 * advancing one leaves the others where they were.
 */
#include "Corve/account/AllSet.hpp"
#include "Corve/account/WelcomeBack.hpp"
#include "Corve/account/tests/AccountViewWorld.hpp"
#include "Corve/onboarding/tests/OnboardingWorld.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"

#include "Corve/onboarding/OnboardingPlan.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

using namespace corve;
using namespace corve::testing;

namespace {

OnboardingAnswers answers(std::string hours, std::vector<std::string> lostTime) {
    OnboardingAnswers a;
    // The keys name the onboarding questions: hours takes one answer and lostTime takes several,
    // so they go into different maps.
    a.single["hours"] = std::move(hours);
    a.multi["lostTime"] = std::move(lostTime);
    return a;
}

AccountProfile profileWith(std::optional<std::string> goal, std::map<std::string, JSONValue> plan) {
    AccountProfile p;
    p.goal = std::move(goal);
    p.plan = std::move(plan);
    return p;
}

} // namespace

TEST(AllSetStep, TitleAndFirstSessionLine) {
    EXPECT_EQ(AllSetView::title("Ann"), "You're all set, Ann.");
    // Without a name the comma goes too, not just the name.
    EXPECT_EQ(AllSetView::title(""), "You're all set.");

    struct Case {
        std::vector<std::string> lostTime;
        std::string lead, time;
    };
    // Losing dinner and night plans an evening from 21:00, and losing work plans deep work from
    // 09:00; the lead and the time must come from the same planned session.
    const Case cases[] = {{{"dinner", "night"}, "Your first evening starts at ", "21:00"},
                          {{"work"}, "Your first deep work starts at ", "09:00"}};
    for (const auto& c : cases) {
        const auto line =
            AllSetView::firstSessionLine(OnboardingPlan::make(answers("2-4", c.lostTime), {}, false, false));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->lead, c.lead);
        EXPECT_EQ(line->time, c.time);
        // The line breaks after the time.
        EXPECT_EQ(line->rest, ".\nUntil then, Stillwend waits in your system tray.");
        // Without a status area there is no tray to wait in: the window is the way in.
        const auto noTray =
            AllSetView::firstSessionLine(OnboardingPlan::make(answers("2-4", c.lostTime), {}, false, false), false);
        ASSERT_TRUE(noTray);
        EXPECT_EQ(noTray->rest,
                  ".\nUntil then, Stillwend keeps running.\nOpen it again from your apps to see its window.");
    }
    // A plan with no sessions has no first one to announce, so there is no line at all.
    EXPECT_FALSE(AllSetView::firstSessionLine(OnboardingPlan{}));
}

TEST(AllSetStep, StartASessionNowStoresTheFocusSessionThenFinishes) {
    OnboardingWorld ow;
    ow.model->setAnswers(answers("6-8", {"dinner", "night"}));
    ow.model->setPath({OnboardingStep::allSet()});
    // The path holds a single step, so index 0 makes the all-set step current.
    ow.model->go(0);
    // Copied before the start, as the pattern for the session: its difficulty and targets must
    // carry over, while name and length are the session's own.
    const Rule planned = ow.model->plan().rules().front();
    ASSERT_EQ(planned.difficulty, Difficulty::harder);

    ModelWorld mw;
    auto app = mw.runningModel();
    // Read before the start; the simulated clock doesn't move by itself, so the end can be
    // compared exactly.
    const Date now = app->now();
    // The effects land in two places: the rule and the remembered settings in the application
    // model, the finish and the stopped soundtrack in the onboarding world.
    AllSetView::startSessionNow(*ow.model, app.get(), &ow.world.haptics);

    const AppState& state = app->state();
    ASSERT_EQ(state.rules.size(), 1u);
    const Rule& focus = state.rules.front();
    EXPECT_EQ(focus.name, "Focus");
    EXPECT_EQ(focus.kind, RuleKind::session);
    EXPECT_EQ(focus.difficulty, Difficulty::harder);
    EXPECT_EQ(focus.targets, planned.targets);
    EXPECT_EQ(focus.allowOnly, planned.allowOnly);
    EXPECT_FALSE(focus.blockAdult);
    // 50 minutes are 3,000 seconds from the time read above.
    EXPECT_EQ(focus.endsAt, now.adding(50 * 60));
    EXPECT_EQ(app->status(focus).kind, RuleStatus::Kind::blocking);
    // The choices are also remembered as the last focus settings, including the absent soundscape
    // and the adult blocking left off.
    EXPECT_EQ(state.settings.lastFocusMinutes, 50);
    EXPECT_EQ(state.settings.lastFocusDifficulty, Difficulty::harder);
    EXPECT_EQ(state.settings.lastSoundscape, std::nullopt);
    EXPECT_EQ(state.settings.lastBlockAdult, false);
    EXPECT_EQ(state.settings.lastTargets, planned.targets);
    EXPECT_EQ(ow.finishes, 1);
    EXPECT_EQ(ow.soundtrack->stops, 1);

    // Without the application model nothing starts, and the onboarding still finishes.
    OnboardingWorld alone;
    alone.model->setPath({OnboardingStep::allSet()});
    alone.model->go(0);
    AllSetView::startSessionNow(*alone.model, nullptr, &alone.world.haptics);
    EXPECT_EQ(alone.finishes, 1);
    // With no application model, the rule must not end up in the onboarding world's own state
    // either.
    EXPECT_TRUE(alone.state().rules.empty());
}

TEST(AllSetStep, ReturnOpensTheAppThoughNothingIsFocused) {
    OnboardingWorld ow;
    // A model of its own, so that this test's finish callback doesn't replace the one behind
    // ow.finishes.
    const auto model = std::make_shared<OnboardingModel>(ow.environment());
    int finishes = 0;
    model->setOnFinish([&finishes] { ++finishes; });
    model->setPath({OnboardingStep::allSet()});
    model->go(0);
    AccountViewWorld w;
    w.show(ui::View(AllSetView{model}));
    w.frame();
    // Built as a press and then turned into a release, so the two events differ only in phase.
    ui::KeyEvent release = ui::KeyEvent::down(ui::Key::returnKey);
    release.phase = ui::KeyEvent::Phase::up;
    w.content->key(release);
    EXPECT_EQ(finishes, 0); // a release alone opens nothing
    // The view must also report the key as handled, though no element was clicked or focused
    // first.
    EXPECT_EQ(w.content->key(ui::KeyEvent::down(ui::Key::returnKey)), ui::KeyResult::handled);
    EXPECT_EQ(finishes, 1);
    ui::KeyEvent repeat = ui::KeyEvent::down(ui::Key::returnKey);
    repeat.isRepeat = true;
    w.content->key(repeat);
    EXPECT_EQ(finishes, 1); // a held key acts once
    w.content.reset();
}

TEST(WelcomeBackStep, CardRowsFromTheProfile) {
    using K = WelcomeBackView::Row::Kind;
    using Row = WelcomeBackView::Row;
    const auto text = JSONValue::string;
    const auto number = JSONValue::number;
    struct Case {
        const char* name;
        std::optional<AccountProfile> profile;
        std::vector<Row> rows;
    };
    // An entry counts only when its JSON kind is right: a start given as the number 21 drops the
    // whole session row even with a good name, and hours given as text drop the target. Below one
    // hour the target is in minutes, so 0.75 becomes 45 min, while 2 stays 2 hr. Zero and negative
    // hours give no row.
    const std::vector<Case> cases{
        {"no profile", std::nullopt, {}},
        {"goal only", profileWith("Write the book", {}), {{K::goal, "Your goal", "Write the book", {}}}},
        {"empty goal, empty plan", profileWith("", {}), {}},
        {"named session",
         profileWith(std::nullopt, {{"firstSessionStart", text("21:00")}, {"firstSessionName", text("Evenings")}}),
         {{K::firstSession, "Evenings stillwend from", "21:00", {}}}},
        {"no session name",
         profileWith(std::nullopt, {{"firstSessionStart", text("21:00")}}),
         {{K::firstSession, "Sessions stillwend from", "21:00", {}}}},
        {"wrong kinds count as missing",
         profileWith(std::nullopt, {{"firstSessionStart", number(21)},
                                    {"firstSessionName", text("Evenings")},
                                    {"hoursBackPerDay", text("2")}}),
         {}},
        {"45 minutes",
         profileWith(std::nullopt, {{"hoursBackPerDay", number(0.75)}}),
         {{K::target, "Your target", "", {{"45", "min"}}}}},
        {"2 hours",
         profileWith(std::nullopt, {{"hoursBackPerDay", number(2)}}),
         {{K::target, "Your target", "", {{"2", "hr"}}}}},
        {"zero", profileWith(std::nullopt, {{"hoursBackPerDay", number(0)}}), {}},
        {"negative", profileWith(std::nullopt, {{"hoursBackPerDay", number(-1)}}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(WelcomeBackView::rows(c.profile), c.rows) << c.name;
}

TEST(AccountSteps, Pictures) {
    OnboardingWorld ow;
    std::shared_ptr<OnboardingModel> model(std::make_shared<OnboardingModel>(ow.environment()));
    model->setAnswers(answers("6-8", {"dinner", "night"}));
    // The helper sets no name, so the answers are copied, given one and stored again.
    OnboardingAnswers named = model->answers();
    named.name = "Ann";
    model->setAnswers(named);
    model->setPath({OnboardingStep::allSet()});
    model->go(0);

    AccountViewWorld w;
    w.show(ui::View(AllSetView{model}));
    // The entrance starts from the first frame; the risen sun's picture arrives a turn later.
    w.frame();
    w.settle(3);
    w.settle();
    EXPECT_TRUE(ui::testing::matchesGolden(w.render(ui::Color::hex(0xF4F1EA)), "allset"));

    AccountProfile saved = profileWith("Finish my thesis", {{"firstSessionStart", JSONValue::string("21:00")},
                                                            {"firstSessionName", JSONValue::string("Evenings")},
                                                            {"hoursBackPerDay", JSONValue::number(2.5)}});
    saved.name = "Ann";
    // Saved and given time to settle before the view is built, since that step takes its card from
    // the store and not from the onboarding answers.
    w.store->updateProfile(saved);
    w.world.advance(2);
    // Replaces the first view while the frame time runs on, so this entrance has to count from its
    // own first frame and not from zero.
    w.show(ui::View(WelcomeBackView{model, w.store.get()}));
    w.frame();
    w.settle(3);
    EXPECT_TRUE(ui::testing::matchesGolden(w.render(ui::Color::hex(0xF4F1EA)), "welcomeback"));
}
