/*
 * Drives the onboarding model through virtual time and user actions, and checks which step it
 * reaches, whom it notifies and what it changes outside itself: soundtrack, haptics, the account
 * profile and the rules. Tests either call begin() and jump to the step they need, or set a short
 * path and enter it with go(). Delays are pinned by advancing the shared timeline to just before
 * and just after a deadline, such as 0.89 and 0.91 s for a 0.9 s wait. Many cases check that a
 * pending move is cancelled, happens once or waits for the sign-in sheet.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/tests/OnboardingWorld.hpp"

using namespace corve;
using namespace corve::testing;
using platform::HapticPattern;

namespace {

struct ModelTest : ::testing::Test {
    OnboardingWorld w;
    double start = 0;

    // Taken once the world exists, so test times count from here whatever the loop's clock reads
    // at that moment.
    void SetUp() override { start = w.world.timeline.loopTime(); }
    // Virtual seconds since the test began.
    double now() const { return w.world.timeline.loopTime() - start; }
    // Takes a time since the test began, not a duration: at 5.7, until(20) advances by 14.3 s. A
    // time already passed advances by zero, since the clock cannot go back.
    void until(double t) { w.world.advance(std::max(0.0, t - now())); }
    // The lookup result is dereferenced without a check, so the id must be one of the catalogue's
    // questions; option() has the same precondition for its option id.
    const OnboardingQuestion& question(const char* id) { return *OnboardingQuestion::find(id); }
    const OnboardingOption& option(const char* questionID, const char* id) { return *question(questionID).option(id); }
    // The sheet is dismissed first, so the model already finds it closed when signInChanged()
    // tells it to look.
    void closeSheet() {
        w.model->signIn().dismiss();
        w.model->signInChanged();
    }
};

} // namespace

TEST_F(ModelTest, TheUntouchedColdOpen) {
    w.begin();
    EXPECT_EQ(w.step(), "coldOpen");
    EXPECT_TRUE(w.model->ready());
    // Each change is bracketed by two rows: stage 1 at 0.4 s, stage 2 at 1.5 s, rise at 3.8 s and
    // story 0 at 5.6 s, which is 1.8 s after rise. Rows must stay in ascending time, because
    // until() never goes back.
    const std::vector<std::tuple<double, std::int64_t, const char*>> timeline{
        {0.39, 0, "coldOpen"}, {0.41, 1, "coldOpen"}, {1.49, 1, "coldOpen"}, {1.51, 2, "coldOpen"},
        {3.79, 2, "coldOpen"}, {3.81, 2, "rise"},     {5.59, 2, "rise"},     {5.61, 2, "story:0"}};
    for (const auto& [t, stage, step] : timeline) {
        until(t);
        EXPECT_EQ(w.model->coldStage(), stage) << t;
        EXPECT_EQ(w.step(), step) << t;
    }
    EXPECT_FALSE(w.model->ready()) << "story 0 waits for its line";
    until(30);
    EXPECT_EQ(w.step(), "story:0") << "story 0 waits for the user";
}

TEST_F(ModelTest, ReadinessFollowsTheTypedLines) {
    w.begin();
    w.jump(OnboardingStep::story(0));
    EXPECT_FALSE(w.model->ready());
    EXPECT_EQ(w.model->pendingLineID(), "story.0");
    int typedChanges = 0;
    const auto sub = w.model->observe(OnboardingModel::Property::typed, [&] { ++typedChanges; });
    w.model->markTyped("story.0");
    EXPECT_TRUE(w.model->ready());
    EXPECT_EQ(w.model->pendingLineID(), std::nullopt);
    w.model->markTyped("story.0");
    EXPECT_EQ(typedChanges, 1) << "marking a line again changes nothing";
    until(20);
    EXPECT_EQ(w.step(), "story:0") << "nothing is scheduled";
    // A click may advance here because the step is ready and has no advance of its own pending;
    // story 2 refuses clicks even when its lines are typed.
    EXPECT_TRUE(w.model->clickAdvances());
    w.model->advanceOnClick();
    EXPECT_EQ(w.step(), "story:1");
    EXPECT_FALSE(w.model->ready());
    EXPECT_EQ(w.model->pendingLineID(), "story.1") << "story 0 is typed already";
}

TEST_F(ModelTest, StoryTwoAdvancesUnlessTheUserMoves) {
    w.begin();
    w.jump(OnboardingStep::story(2));
    EXPECT_FALSE(w.model->clickAdvances());
    w.typeAll();
    EXPECT_FALSE(w.model->clickAdvances()) << "story 2 moves on by itself";
    // The 0.9 s count from the moment the last line is typed, not from entering the step, so the
    // reference time is taken after typeAll().
    const double ready = now();
    until(ready + 0.89);
    EXPECT_EQ(w.step(), "story:2");
    until(ready + 0.91);
    EXPECT_EQ(w.step(), "name");

    w.jump(OnboardingStep::story(2));
    // The lines are still typed from the first visit, so the step is ready on entry and the 0.9 s
    // start at the jump. Leaving after 0.5 s and waiting to 5 s gives a leftover timer every
    // chance to fire.
    const double again = now();
    until(again + 0.5);
    w.jump(OnboardingStep::story(1));
    until(again + 5);
    EXPECT_EQ(w.step(), "story:1") << "a move within the 0.9 s cancels the advance";
}

TEST_F(ModelTest, ReactionsAreReadyWhenTheirCorveLinesAreTyped) {
    w.begin();
    auto answers = w.model->answers();
    answers.single["age"] = "25-34";
    w.model->setAnswers(answers);
    w.jump(OnboardingStep::react("age"));
    EXPECT_TRUE(w.model->typed().contains("echo.age")) << "the echo counts as typed from entry";
    EXPECT_EQ(w.model->pendingLineID(), "q.age");
    // Cleared so that only the feedback given while the lines are typed is counted: one generic
    // tap, however many lines there are.
    w.world.haptics.performed.clear();
    w.typeAll();
    EXPECT_TRUE(w.model->ready());
    EXPECT_EQ(w.world.haptics.performed, (std::vector<HapticPattern>{HapticPattern::generic}));
    // Checks the upper side of the delay only: within 0.71 s of becoming ready the reaction has
    // moved on to the next question.
    until(now() + 0.71);
    EXPECT_EQ(w.step(), "ask:lostTime");
}

TEST_F(ModelTest, ChoosingTwiceAdvancesOnce) {
    w.begin();
    w.jump(OnboardingStep::ask("hours"));
    const auto askAt = w.model->index();
    const double t0 = now();
    w.model->choose(option("hours", "2-4"), question("hours"));
    until(t0 + 0.1);
    // The second choice replaces the answer but neither restarts the 0.3 s delay nor adds another:
    // the step moves at t0 + 0.3, not at t0 + 0.4. The later check at 5 s would show a second
    // advance.
    w.model->choose(option("hours", "6-8"), question("hours"));
    until(t0 + 0.29);
    EXPECT_EQ(w.model->index(), askAt);
    until(t0 + 0.31);
    EXPECT_EQ(w.model->index(), askAt + 1);
    EXPECT_EQ(w.model->answers().single.at("hours"), "6-8");
    until(t0 + 5);
    EXPECT_EQ(w.model->index(), askAt + 1) << "one advance (the reaction waits for its lines)";
}

TEST_F(ModelTest, MultiQuestions) {
    w.begin();
    w.jump(OnboardingStep::ask("lostTime"));
    const auto& lostTime = question("lostTime");
    w.model->choose(option("lostTime", "night"), lostTime);
    // Choosing a chosen option again removes it. The question's key stays with an empty list,
    // which is why at() below does not throw.
    w.model->choose(option("lostTime", "night"), lostTime);
    EXPECT_EQ(w.model->answers().multi.at("lostTime"), std::vector<std::string>{}) << "an empty list stays stored";
    // Continuing with nothing chosen is ignored, and the 5 s wait shows that no advance was
    // scheduled either.
    w.model->continueMulti(lostTime);
    until(now() + 5);
    EXPECT_EQ(w.step(), "ask:lostTime");
    w.model->choose(option("lostTime", "work"), lostTime);
    w.model->choose(option("lostTime", "night"), lostTime);
    // Choices are kept in the order they were made, not in the order of the catalogue.
    EXPECT_EQ(w.model->answers().multi.at("lostTime"), (std::vector<std::string>{"work", "night"}));
    // Unlike a single choice, continuing moves within the call itself, so no time has to pass
    // before the check.
    w.model->continueMulti(lostTime);
    EXPECT_EQ(w.step(), "react:lostTime");
}

TEST_F(ModelTest, NameAndGoal) {
    w.begin();
    w.jump(OnboardingStep::name());
    auto answers = w.model->answers();
    // Spaces and line breaks alone count as blank. A real name is stored with its whitespace, so
    // whoever reads the raw answer has to trim it, as displayName() does.
    answers.name = " \n";
    w.model->setAnswers(answers);
    w.model->submitName();
    EXPECT_EQ(w.step(), "name") << "a blank name is not submitted";
    answers.name = " Ana ";
    w.model->setAnswers(answers);
    w.model->submitName();
    EXPECT_EQ(w.step(), "hi");
    EXPECT_EQ(w.model->answers().name, " Ana ") << "stored as typed";
}

TEST_F(ModelTest, BackAndItsTargets) {
    w.begin();
    using S = OnboardingStep;
    // Each row holds a step, whether Back is offered and where it leads. A reaction goes back to
    // its own question, a question skips the reaction before it and lands on the previous
    // question, and the first question skips hi and lands on name.
    const std::vector<std::tuple<OnboardingStep, bool, const char*>> table{
        {S::coldOpen(), false, ""},
        {S::story(1), false, ""},
        {S::name(), false, ""},
        {S::hi(), true, "name"},
        {S::ask("matters"), true, "name"},
        {S::react("matters"), true, "ask:matters"},
        {S::ask("describes"), true, "ask:matters"},
        {S::picker(), true, "ask:pulls"},
        {S::pickerReact(), true, "picker"},
        {S::goalReact(), true, "goal"},
        {S::summary(), false, ""},
        {S::primer(OnboardingPermission::notifications()), false, ""}};
    for (const auto& [step, back, target] : table) {
        w.jump(step);
        EXPECT_EQ(w.model->canGoBack(), back) << step.description();
        // Called even where Back is not offered, to check that it then leaves the step alone.
        w.model->goBack();
        EXPECT_EQ(w.step(), back ? target : step.description()) << step.description();
    }
    // Going back must keep both the answer and the record of typed lines; otherwise the question
    // would type itself out again and not be ready.
    auto answers = w.model->answers();
    answers.single["matters"] = "time";
    w.model->setAnswers(answers);
    w.jump(S::ask("matters"));
    w.typeAll();
    w.jump(S::react("matters"));
    w.model->goBack();
    EXPECT_EQ(w.step(), "ask:matters");
    EXPECT_TRUE(w.model->ready()) << "its lines are still typed";
    EXPECT_EQ(w.model->answers().single.at("matters"), "time");

    w.model->setPath({S::welcomeBack(), S::primer(OnboardingPermission::notifications())});
    // At index 1 there is an earlier step, so being first on the path is not what rules Back out.
    w.model->go(1);
    EXPECT_FALSE(w.model->canGoBack()) << "no Back on the welcome-back path";
}

TEST_F(ModelTest, TheLastStepFinishesEveryTime) {
    w.model->setPath({OnboardingStep::plan(), OnboardingStep::allSet()});
    w.model->go(1);
    // The last step has nowhere to go, so each call finishes again: the index stays at 1, the
    // soundtrack is stopped twice and the callback runs twice. A finish handler therefore has to
    // cope with repeated calls.
    w.model->advance();
    w.model->advance();
    EXPECT_EQ(w.model->index(), 1u);
    EXPECT_EQ(w.finishes, 2);
    EXPECT_EQ(w.soundtrack->stops, 2);
}

TEST_F(ModelTest, FieldsNotifyOnlyOnChange) {
    int focusChanges = 0, readyChanges = 0, indexChanges = 0;
    const auto a = w.model->observe(OnboardingModel::Property::focus, [&] { ++focusChanges; });
    const auto b = w.model->observe(OnboardingModel::Property::ready, [&] { ++readyChanges; });
    const auto c = w.model->observe(OnboardingModel::Property::index, [&] { ++indexChanges; });
    w.model->setFocus(2);
    w.model->setFocus(2);
    w.model->setFocus(std::nullopt);
    // The two changes are none to 2 and 2 to none; setting 2 again is silent.
    EXPECT_EQ(focusChanges, 2);
    w.model->go(0); // the cold open: ready at once, same index
    w.model->go(0);
    EXPECT_EQ(indexChanges, 0);
    EXPECT_EQ(readyChanges, 3) << "ready set, cleared and set again by the second move";
}

TEST_F(ModelTest, MusicFollowsTheSteps) {
    w.begin();
    w.jump(OnboardingStep::hardNews());
    EXPECT_EQ(w.soundtrack->cues.back(), SoundtrackCue::hardNews());
    EXPECT_DOUBLE_EQ(w.soundtrack->progress.back(), 0.3);
    w.jump(OnboardingStep::goodNews());
    EXPECT_EQ(w.soundtrack->cues.back(), SoundtrackCue::lifted());
    // Remembers the number of cues so far: roll brings no cue of its own, so the lifted one goes
    // on playing.
    const auto cues = w.soundtrack->cues.size();
    w.jump(OnboardingStep::roll());
    EXPECT_EQ(w.soundtrack->cues.size(), cues);
    w.world.haptics.performed.clear();
    w.model->toggleSound();
    EXPECT_TRUE(w.soundtrack->muted);
    EXPECT_TRUE(w.model->soundMuted());
    EXPECT_EQ(w.world.haptics.performed, (std::vector<HapticPattern>{HapticPattern::alignment}));
}

TEST_F(ModelTest, SheetOpenedDuringTheColdOpenAndClosedLate) {
    w.begin();
    until(1.0);
    w.model->alreadyHaveAccount();
    EXPECT_TRUE(w.model->signIn().mode());
    EXPECT_EQ(w.model->path().size(), 33u) << "on the cold open the path stays";
    // The cold open's own end at 3.8 s passes while the sheet is open and must not move the step.
    // Once the sheet closes at 10 s, the step leaves 0.9 s later, at 10.9 s.
    until(10);
    EXPECT_EQ(w.step(), "coldOpen") << "the cold open waits while the sheet shows";
    closeSheet();
    until(10.89);
    EXPECT_EQ(w.step(), "coldOpen");
    until(10.91);
    EXPECT_EQ(w.step(), "rise");
}

TEST_F(ModelTest, SheetOpenedAndClosedEarly) {
    w.begin();
    until(0.5);
    w.model->alreadyHaveAccount();
    until(2.0);
    closeSheet();
    until(2.89);
    EXPECT_EQ(w.step(), "coldOpen");
    until(2.91);
    EXPECT_EQ(w.step(), "rise") << "0.9 s after the sheet closes, before the 3.8 s mark";
    // Rise keeps its full 1.8 s although it began early: 2.9 + 1.8 = 4.7 s.
    until(4.72);
    EXPECT_EQ(w.step(), "story:0");
}

TEST_F(ModelTest, TheReturningLinkLaterInTheConversation) {
    w.begin();
    until(5.7);
    ASSERT_EQ(w.step(), "story:0");
    auto answers = w.model->answers();
    answers.name = "Ana";
    w.model->setAnswers(answers);
    std::vector<std::string> seen;
    // Reads the step inside the notification. The new path has a single step, so the index has to
    // be back at 0 before observers are told, or this lookup would fall outside the path.
    const auto sub = w.model->observe(OnboardingModel::Property::path, [&] { seen.push_back(w.step()); });
    w.model->alreadyHaveAccount();
    EXPECT_EQ(seen, std::vector<std::string>{"coldOpen"}) << "observers of the path find the index inside it";
    EXPECT_EQ(w.model->path(), std::vector<OnboardingStep>{OnboardingStep::coldOpen()});
    EXPECT_EQ(w.model->signIn().mode(), SignInMode::returning);
    until(20);
    // Closing the sheet signed out has to bring back the full path before the cold open ends. On
    // the one-step path that advance would finish the onboarding, which the count of finishes
    // below would show.
    closeSheet();
    until(20.91);
    EXPECT_EQ(w.step(), "rise") << "signed out, the conversation comes back and goes on at rise";
    EXPECT_EQ(w.model->path().size(), 33u);
    EXPECT_EQ(w.model->answers().name, "Ana");
    EXPECT_EQ(w.finishes, 0);
}

TEST_F(ModelTest, TheReturningLinkOnRise) {
    w.begin();
    until(4.0);
    ASSERT_EQ(w.step(), "rise");
    w.model->alreadyHaveAccount();
    EXPECT_EQ(w.step(), "coldOpen");
    EXPECT_EQ(w.model->coldStage(), 0) << "the cold open starts again";
    until(4.5);
    closeSheet();
    // The cold open restarted at 4.0 s, so its own end is 4.0 + 3.8 = 7.8 s. Closing the sheet at
    // 4.5 s does not bring that forward to 5.4 s.
    until(7.79);
    EXPECT_EQ(w.step(), "coldOpen") << "closed before the cold open's own end: it leaves then";
    until(7.81);
    EXPECT_EQ(w.step(), "rise") << "not past the end of a one-step path";
    EXPECT_EQ(w.model->path().size(), 33u);
    until(9.61);
    EXPECT_EQ(w.step(), "story:0");
    EXPECT_EQ(w.finishes, 0);
}

TEST_F(ModelTest, ClosingTheDoor) {
    w.http.latency = 30; // the upload never answers within the test's steps
    w.begin();
    auto answers = w.model->answers();
    answers.name = "Ana";
    // The night answer shapes the plan: its first session is of kind evening, and the rule made
    // from it is called Evenings.
    answers.multi["lostTime"] = {"night"};
    w.model->setAnswers(answers);
    w.model->closeDoor(nullptr);
    EXPECT_EQ(w.step(), "coldOpen") << "only the plan step closes the door";
    EXPECT_TRUE(w.state().rules.empty());

    w.jump(OnboardingStep::plan());
    w.world.haptics.performed.clear();
    const double t0 = now();
    w.model->closeDoor(nullptr);
    EXPECT_EQ(w.step(), "closed");
    EXPECT_TRUE(w.model->flare());
    EXPECT_EQ(w.soundtrack->cues.back(), SoundtrackCue::resolved());
    EXPECT_EQ(w.world.haptics.performed, (std::vector<HapticPattern>{HapticPattern::levelChange}));
    // The rule is there as soon as closeDoor() returns, with no time advanced, so it depends on
    // neither the upload nor the step that follows.
    ASSERT_EQ(w.state().rules.size(), 1u);
    EXPECT_EQ(w.state().rules[0].name, "Evenings");
    // A second call while the door is closed must not add a second rule or push the 1.4 s deadline
    // back.
    w.model->closeDoor(nullptr);
    until(t0 + 1.39);
    EXPECT_EQ(w.step(), "closed") << "a second close changes nothing";
    EXPECT_EQ(w.state().rules.size(), 1u);
    // The upload is still unanswered here, so the profile must have been stored locally first.
    ASSERT_TRUE(w.account->profile());
    EXPECT_EQ(w.account->profile()->name, "Ana");
    EXPECT_EQ(w.account->profile()->plan.at("firstSessionKind"), JSONValue::string("evening"));
    until(t0 + 1.41);
    EXPECT_EQ(w.step(), "allSet") << "1.4 s after the commit, whatever the upload";
    EXPECT_FALSE(w.model->flare());
}

TEST_F(ModelTest, ApplyingTheSavedPlan) {
    w.model->setPath({OnboardingStep::welcomeBack(), OnboardingStep::primer(OnboardingPermission::notifications())});
    w.model->go(0);
    w.model->applySavedPlan(nullptr);
    EXPECT_EQ(w.step(), "primer:notifications") << "no restored profile: moves on only";
    EXPECT_TRUE(w.state().rules.empty());
}

TEST_F(ModelTest, LoadingTheAccount) {
    w.begin();
    w.jump(OnboardingStep::name());
    const auto path = w.model->path();
    // Loading without an account must leave both the step and the path untouched.
    w.model->load();
    w.world.advance(2);
    EXPECT_EQ(w.step(), "name") << "signed out, the conversation stays where it is";
    EXPECT_EQ(w.model->path(), path);

    // Signed in on the cold open: the account's profile becomes the path.
    w.serverProfile =
        R"({"profile":{"name":"Ana Lima","plan":{"sessions":[{"kind":"morning","start":"06:00","end":"09:00"}]}}})";
    w.auth.user = "u1";
    w.account->didSignIn(SignInProvider::google);
    w.world.advance(2);
    ASSERT_EQ(w.account->phase(), AccountPhase::active);
    // The same call as before, now with an active account: it restores the profile, and the saved
    // plan in it puts the model on welcomeBack.
    w.model->load();
    w.world.advance(2);
    ASSERT_TRUE(w.model->restored());
    EXPECT_EQ(w.model->answers().name, "Ana Lima") << "the profile's full name fills a blank name";
    EXPECT_EQ(w.step(), "welcomeBack");
    w.model->applySavedPlan(nullptr);
    EXPECT_EQ(w.step(), "primer:accessibility");
    // The saved morning session, 06:00 to 09:00, becomes one rule named Mornings.
    ASSERT_EQ(w.state().rules.size(), 1u);
    EXPECT_EQ(w.state().rules[0].name, "Mornings");
}

TEST_F(ModelTest, ASignedInStartSeedsThePath) {
    OnboardingWorld v(true);
    v.serverProfile = R"({"profile":{"name":"Ana Lima","goal":"Ship","answers":{"age":"25-34","pulls":["games"]}}})";
    // The profile has to arrive before begin(), which seeds the path and the answers from it. The
    // callback ignores its argument because the test reads the profile from the account instead.
    v.account->syncProfile([](std::optional<AccountProfile>) {});
    v.world.advance(2);
    ASSERT_TRUE(v.account->profile());
    v.begin();
    EXPECT_EQ(v.step(), "planActive");
    // Seeding at the start keeps only the first word of "Ana Lima", whereas load() fills a blank
    // name with the full one.
    EXPECT_EQ(v.model->answers().name, "Ana") << "the first word of the profile's name";
    EXPECT_EQ(v.model->answers().single.at("age"), "25-34");
    EXPECT_EQ(v.model->pickerSeededFor(), std::vector<std::string>{"games"});
    // Steps the profile already answers, here age and goal, are left out of the path. The picker
    // stays even though pulls is answered; that answer only seeds it.
    EXPECT_EQ(std::count(v.model->path().begin(), v.model->path().end(), OnboardingStep::ask("age")), 0);
    EXPECT_EQ(std::count(v.model->path().begin(), v.model->path().end(), OnboardingStep::goal()), 0);
    EXPECT_EQ(std::count(v.model->path().begin(), v.model->path().end(), OnboardingStep::picker()), 1);
}

TEST_F(ModelTest, WelcomeBackAppliesThePlanOfAnAccountSignedInBeforeTheOnboardingOpened) {
    OnboardingWorld v(true);
    v.serverProfile =
        R"({"profile":{"name":"Ana Lima","plan":{"sessions":[{"kind":"morning","start":"06:00","end":"09:00"}]}}})";
    v.account->syncProfile([](std::optional<AccountProfile>) {});
    v.world.advance(2);
    v.begin();
    ASSERT_EQ(v.step(), "welcomeBack");
    EXPECT_FALSE(v.model->restored()) << "nothing was signed in here";
    // With restored() false the plan has to come from the account's own profile; relying on a
    // sign-in made during the onboarding would leave the rules empty.
    v.model->applySavedPlan(nullptr);
    ASSERT_EQ(v.state().rules.size(), 1u);
    EXPECT_EQ(v.state().rules[0].name, "Mornings");
}

TEST_F(ModelTest, TasksOfADestroyedModelDoNothing) {
    w.begin();
    w.jump(OnboardingStep::story(2));
    w.typeAll();
    // Lives outside the block because the callback captures it by reference and it is read after
    // the other model is gone.
    int finishes = 0;
    {
        // Shares the first model's environment and therefore its timeline, so anything it leaves
        // scheduled would come due during the wait below.
        OnboardingModel other(w.environment());
        other.setOnFinish([&] { ++finishes; });
        other.go(0); // the cold open's chain
        // With a single step on the path, an advance that outlived the model would end in a
        // finish, and the counter would show it.
        other.setPath({OnboardingStep::hi()});
        other.go(0);
        for (const auto& line : other.lines(other.currentStep())) other.markTyped(line.id);
    }
    // Long enough for the delays of both models; the first one's 0.9 s wait on story 2 still has
    // to run.
    until(10);
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(w.step(), "name") << "the live model's own task still ran";
}
