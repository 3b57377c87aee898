/*
 * Checks what the onboarding model derives from a step, a path and a set of answers: the visible
 * conversation lines with their opacity and copy, the bottom padding, the progress value, the sky
 * and the display name. The fixture starts from the default path and one fixed set of answers;
 * tests swap in another path or other answers where a case needs them. Lines, progress and sky are
 * asked for a step passed as an argument, so the model need not stand on that step. Padding and
 * the cold open's sky follow the model's own position and stage, so those tests move it first.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/tests/OnboardingWorld.hpp"

using namespace corve;
using namespace corve::testing;

namespace {

using Kind = ConversationLine::Kind;

// "id@opacity" per line, echo lines marked with "*".
std::vector<std::string> shape(const std::vector<ConversationLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        char opacity[16];
        // %g drops trailing zeros, so an opacity of 1.0 prints as "1" and 0.22 as "0.22", the form
        // the expected strings use.
        std::snprintf(opacity, sizeof opacity, "%g", line.opacity);
        out.push_back((line.kind == Kind::echo ? "*" : "") + line.id + "@" + opacity);
    }
    return out;
}

struct LinesTest : ::testing::Test {
    OnboardingWorld w;
    OnboardingAnswers answers;
    void SetUp() override {
        w.model->setPath(w.model->defaultPath());
        // The whitespace around the name and the goal is deliberate input: the checks below expect
        // "Hi, Ana.", "ship my app" and the display name "Ana", so a derivation that stops
        // trimming fails here.
        answers.name = "  Ana \n";
        answers.single = {{"matters", "time"}, {"describes", "founder"}, {"hours", "4-6"}, {"age", "25-34"}};
        // Night is neither first nor last in lostTime, so the checks can tell a ranking of the
        // moments from a plain "take the first one".
        answers.multi = {{"lostTime", {"dinner", "night", "morning"}}, {"pulls", {"shorts", "social", "chats"}}};
        answers.goal = " ship my app ";
        w.model->setAnswers(answers);
    }
    std::vector<ConversationLine> lines(const OnboardingStep& step) { return w.model->lines(step); }
    // A missing line records a failure and returns an empty string, so the test goes on to its
    // next check. An expected "" therefore passes only when the line exists and its copy is empty.
    std::string copy(const OnboardingStep& step, const std::string& id) {
        for (const auto& line : lines(step))
            if (line.id == id) return line.copy;
        ADD_FAILURE() << "no line " << id << " on " << step.description();
        return {};
    }
};

} // namespace

// Rows list the lines oldest first, dimmer the further back they are: story(2) gives 0.22, 0.4 and
// 1. On a reaction the echoed answer and the reaction both stand at 1 while the question drops to
// 0.4. An unknown question id gives no lines rather than an error, and so do hardNews and the
// primer.
TEST_F(LinesTest, LinesOfEachStep) {
    using S = OnboardingStep;
    struct Case {
        OnboardingStep step;
        std::vector<std::string> lines;
    };
    for (const Case& c :
         std::vector<Case>{{S::story(0), {"story.0@1"}},
                           {S::story(2), {"story.0@0.22", "story.1@0.4", "story.2@1"}},
                           {S::name(), {"story.1@0.22", "story.2@0.4", "q.name@1"}},
                           {S::hi(), {"q.name@0.22", "*echo.name@1", "intro@1"}},
                           {S::ask("matters"), {"*echo.name@0.22", "intro@0.4", "q.matters@1"}},
                           {S::ask("hours"), {"*echo.describes@0.22", "react.describes@0.4", "q.hours@1"}},
                           {S::react("age"), {"q.age@0.4", "*echo.age@1", "react.age@1"}},
                           {S::picker(), {"*echo.pulls@0.22", "found@1"}},
                           {S::pickerReact(), {"found@0.4", "*echo.picker@1", "react.picker@1"}},
                           {S::goal(), {"*echo.picker@0.22", "react.picker@0.4", "q.goal@1"}},
                           {S::goalReact(), {"q.goal@0.4", "*echo.goal@1", "react.goal@1"}},
                           {S::reviewing(), {"*echo.goal@0.22", "react.goal@0.4", "reviewing@1"}},
                           {S::summary(), {"reviewing@0.22", "summary@0.4", "help@1"}},
                           {S::ask("nope"), {}},
                           {S::react("nope"), {}},
                           {S::hardNews(), {}},
                           {S::primer(OnboardingPermission::notifications()), {}}}) {
        EXPECT_EQ(shape(lines(c.step)), c.lines) << c.step.description();
    }
    EXPECT_EQ(copy(S::story(1), "story.1"), "The feed never ends. Your day does.");
    EXPECT_EQ(copy(S::hi(), "echo.name"), "Hi, Ana.");
    EXPECT_EQ(copy(S::reviewing(), "reviewing"), "Reviewing your answers…");
    // The answer is stored as the id "4-6"; the echo shows the option's display text, with an en
    // dash and a unit.
    EXPECT_EQ(copy(S::react("hours"), "echo.hours"), "4–6 hr");
    EXPECT_EQ(copy(S::ask("pulls"), "react.lostTime"), "Nights it is.\nThat's where we'll start.");
    EXPECT_EQ(copy(S::picker(), "echo.pulls"), "Short videos, social feeds, group chats");
    EXPECT_EQ(copy(S::goalReact(), "echo.goal"), "ship my app");
    // Built from several answers: hours "4-6" gives the first sentence, night the second, morning
    // the third and the goal "ship my app" the last line. Dinner adds nothing.
    EXPECT_EQ(copy(S::summary(), "summary"),
              "4 to 6 hours a day. Mostly at night. Hard to start the day.\nAn app that's waiting to ship.");
    EXPECT_EQ(copy(S::summary(), "help"), "I can help with that, Ana.\nFirst, some honest numbers.");
}

TEST_F(LinesTest, LeadInsOfSeededPaths) {
    using S = OnboardingStep;
    // planActive first, no hi, no ask for matters or describes: led in by the planActive line.
    w.model->setPath({S::planActive(), S::ask("hours"), S::react("hours"), S::ask("age")});
    EXPECT_EQ(shape(lines(S::ask("hours"))), (std::vector<std::string>{"planActive@0.4", "q.hours@1"}));
    EXPECT_EQ(shape(lines(S::ask("age"))),
              (std::vector<std::string>{"*echo.hours@0.22", "react.hours@0.4", "q.age@1"}));
    // The name step is not on this path, yet its lines can be asked for, and planActive leads in
    // to it as well.
    EXPECT_EQ(shape(lines(S::name())), (std::vector<std::string>{"planActive@0.4", "q.name@1"}));
    // describes asked but not matters: its echo and reaction lead in.
    w.model->setPath({S::planActive(), S::ask("describes"), S::react("describes"), S::ask("hours")});
    EXPECT_EQ(shape(lines(S::ask("hours"))),
              (std::vector<std::string>{"*echo.describes@0.22", "react.describes@0.4", "q.hours@1"}));
}

TEST_F(LinesTest, ReactionsAndSummaries) {
    // The order of choosing does not decide the reaction: dinner wins over morning though morning
    // comes first, and morning wins over work. An empty list falls back to the night reaction.
    const std::vector<std::pair<std::vector<std::string>, const char*>> reactions{
        {{"morning", "dinner"}, "Evenings it is.\nThat's where we'll start."},
        {{"toilet"}, "Honest. We'll start\nwith the hours we can stillhold."},
        {{"work", "morning"}, "Mornings it is.\nThat's where we'll start."},
        {{}, "Nights it is.\nThat's where we'll start."}};
    for (const auto& [moments, reaction] : reactions) {
        auto a = answers;
        a.multi["lostTime"] = moments;
        w.model->setAnswers(a);
        EXPECT_EQ(copy(OnboardingStep::react("lostTime"), "react.lostTime"), reaction);
    }
    OnboardingAnswers bare;
    bare.goal = "My novel";
    bare.single["matters"] = "nope";
    w.model->setAnswers(bare);
    // With no hours and no moments the first line is empty, but its line break stays in front of
    // the goal.
    EXPECT_EQ(copy(OnboardingStep::summary(), "summary"), "\n“My novel”, still waiting.");
    // An option id the question does not know leaves both lines in place with empty copy.
    EXPECT_EQ(copy(OnboardingStep::react("matters"), "echo.matters"), "");
    EXPECT_EQ(copy(OnboardingStep::react("matters"), "react.matters"), "");
}

TEST_F(LinesTest, PaddingProgressAndSky) {
    using S = OnboardingStep;
    const std::vector<std::pair<OnboardingStep, double>> paddings{
        {S::ask("pulls"), 48}, {S::ask("age"), 64}, {S::react("age"), 250}, {S::name(), 168},
        {S::picker(), 28},     {S::goal(), 120},    {S::summary(), 168},    {S::hi(), 250},
        {S::reviewing(), 250}, {S::coldOpen(), 250}};
    for (const auto& [step, padding] : paddings) {
        // The padding takes no step argument, so the model has to move before each reading.
        w.jump(step);
        EXPECT_EQ(w.model->conversationBottomPadding(), padding) << step.description();
    }
    const std::vector<std::pair<OnboardingStep, double>> progress{
        {S::story(0), 0.06},        {S::story(2), 0.1},          {S::ask("matters"), 0.25}, {S::ask("pulls"), 0.5},
        {S::react("matters"), 0.3}, {S::react("lostTime"), 0.5}, {S::ask("nope"), 0.25},    {S::rise(), 0.04},
        {S::hardNews(), 0.3},       {S::roll(), 0.28},           {S::plan(), 0.92},         {S::welcomeBack(), 0.9}};
    // The question values fit 0.25 at position 2 plus 0.05 for each later position: pulls at 7
    // gives 0.25 + 5 * 0.05 = 0.5. A reaction adds one more 0.05, and an unknown id counts as
    // position 2. The comparison tolerates the rounding of such sums.
    for (const auto& [step, value] : progress) EXPECT_DOUBLE_EQ(w.model->progress(step), value) << step.description();
    EXPECT_EQ(w.model->questionPosition("pulls"), 7);
    EXPECT_EQ(w.model->questionPosition("nope"), 2);

    // Picks the fields that vary with the question. The vectors are compared exactly, so a change
    // in how the values are computed can fail by rounding alone.
    const auto row = [&](const OnboardingStep& step) {
        const SkyState s = w.model->sky(step);
        return std::vector<double>{s.sunSize, s.warmthWidth, s.warmthHeight, s.warmthAlpha, s.sunY, s.warmthY};
    };
    EXPECT_EQ(row(S::react("pulls")), (std::vector<double>{600, 0.86, 0.70, 0.322, 70, 0.08}));
    EXPECT_EQ(row(S::react("nope")), (std::vector<double>{520, 0.76, 0.62, 0.188, 70, 0.08}));
    EXPECT_EQ(row(S::ask("matters")), (std::vector<double>{480, 0.74, 0.60, 0.161, 70, 0.08}));
    const SkyState hard = w.model->sky(S::hardNews());
    EXPECT_EQ(hard, (SkyState{480, -50, 0.6, 0.45, 0.7, 0.4, 0, 0.05, 0, 0, 0, 1, 0}));
    EXPECT_EQ(w.model->sky(S::welcomeBack()), (SkyState{680, 70, 1, 0, 0.7, 0.55, 0.08, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(w.model->sky(S::allSet()).day, 1);
    EXPECT_EQ(w.model->sky(S::primer(OnboardingPermission::openAtLogin())).glow, 0.18);
}

TEST_F(LinesTest, ColdOpenSkyFollowsTheStage) {
    w.model->go(0);
    EXPECT_EQ(w.model->sky(OnboardingStep::coldOpen()).sunY, 477);
    EXPECT_EQ(w.model->sky(OnboardingStep::coldOpen()).sunOpacity, 0);
    // By 1.6 s both stage changes have passed, which takes the sun from 477 to 449 and from hidden
    // to fully opaque.
    w.world.advance(1.6);
    EXPECT_EQ(w.model->coldStage(), 2);
    EXPECT_EQ(w.model->sky(OnboardingStep::coldOpen()).sunY, 449);
    EXPECT_EQ(w.model->sky(OnboardingStep::coldOpen()).sunOpacity, 1);
}

TEST_F(LinesTest, DisplayName) {
    EXPECT_EQ(w.model->displayName(), "Ana");
    w.model->setAnswers({});
    EXPECT_EQ(w.model->displayName(), "") << "no answer and no account profile";
}
