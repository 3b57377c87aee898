// The hard news and the reveals: the figures, closing lines and footnotes from the answers; the
// stages run on virtual time through the flow (pauses, the landing, the footnote and the button,
// Return only once the button shows, reduce motion); a removed reveal never lands; reference
// pictures of the roll mid-reel and of the good reveal.
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/onboarding/RevealViews.hpp"

#include "OnboardingSceneFixture.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace corve;
using Step = OnboardingStep;
using Kind = RevealView::Kind;

namespace {

OnboardingAnswers answered(std::optional<std::string> hours, std::optional<std::string> age, std::string goal = "") {
    OnboardingAnswers a;
    if (hours) a.single["hours"] = *hours;
    if (age) a.single["age"] = *age;
    a.goal = std::move(goal);
    return a;
}

TEST(RevealFigures, daysAndYearsFromTheAnswers) {
    struct Case {
        std::optional<std::string> hours, age;
        std::int64_t days, hardYears, goodYears;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 60, 12, 4}, // 4 h at 34: 11.5 rounds up
        {"8plus", "under18", 121, 32, 10},       // 8 h at 17
        {"6-8", "35-44", 91, 14, 5},             // 6 h at 44: 13.5 rounds away from zero
        {"under2", "55plus", 15, 1, 1},          // 1 h at 60
        {"nonsense", "nonsense", 60, 12, 4},     // ids no option has: the defaults
    };
    corve::testing::OnboardingWorld w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours.value_or("no hours"));
        w.model->setAnswers(answered(c.hours, c.age));
        const OnboardingPlan plan = w.model->plan();
        EXPECT_EQ(RevealView::daysOnScreens(plan.hoursPerDay), c.days);
        EXPECT_EQ(RevealView::years(Kind::hard, plan), c.hardYears);
        EXPECT_EQ(RevealView::years(Kind::good, plan), c.goodYears);
        EXPECT_EQ(RevealView::openingLine(Kind::hard, plan),
                  "At your pace, you'll spend **" + std::to_string(c.days) + " days** on screens a year.");
    }
    // From 80 on there are no years left.
    EXPECT_EQ(RevealView::hardYears(4, 80), 0);
    EXPECT_EQ(RevealView::hardYears(8, 95), 0);
    EXPECT_EQ(RevealView::openingLine(Kind::good, OnboardingPlan{}), "The good news: Stillwend can help you take back");
}

TEST(RevealFigures, closingLinesAndFootnotes) {
    EXPECT_EQ(RevealView::closingLine(Kind::hard, answered("6-8", "35-44", "Ship my app")),
              "of your waking life, before you turn 80. Yes, really.");
    EXPECT_EQ(RevealView::closingLine(Kind::good, answered({}, {}, "  Ship my app \n")),
              "for shipping your app, and whatever comes after it.");
    EXPECT_EQ(RevealView::closingLine(Kind::good, answered({}, {}, "")), "for “”, and whatever comes after it.");

    EXPECT_EQ(RevealView::footnote(Kind::hard, answered("6-8", "35-44")),
              "6 hours a day ÷ 16 waking hours × 36 years (age 44 to 80) = 14 years.\n"
              "From your answers: 6–8 hr a day (we used 6) and age 35–44 (we used 44).");
    // No answers: empty labels with the values 4 and 34.
    EXPECT_EQ(RevealView::footnote(Kind::hard, answered({}, {})),
              "4 hours a day ÷ 16 waking hours × 46 years (age 34 to 80) = 12 years.\n"
              "From your answers:  a day (we used 4) and age  (we used 34).");
    EXPECT_EQ(RevealView::footnote(Kind::good, answered("6-8", "35-44")),
              "Cut 2 of your 6 hours a day: 2 ÷ 16 waking hours × 36 years = 5 years.\n"
              "A target we set together, not a promise.");
    EXPECT_EQ(RevealView::buttonTitle(Kind::hard), "Fix this");
    EXPECT_EQ(RevealView::buttonTitle(Kind::good), "Get my years back");
}

TEST(RevealFigures, linePhasesByStage) {
    using P = TypedLine::Phase;
    const P opening[] = {P::typing, P::done, P::done, P::done, P::done};
    const P second[] = {P::waiting, P::typing, P::done, P::done, P::done};
    const P closing[] = {P::waiting, P::waiting, P::waiting, P::typing, P::done};
    for (int stage = 0; stage <= 4; ++stage) {
        EXPECT_EQ(RevealView::openingPhase(stage), opening[stage]) << stage;
        EXPECT_EQ(RevealView::secondPhase(stage), second[stage]) << stage;
        EXPECT_EQ(RevealView::closingPhase(stage), closing[stage]) << stage;
    }
}

// The flow on a reveal step; the model's own timed moves are held, the views' timers run.
class Reveals : public corve::testing::OnboardingScene {
protected:
    void show(const Step& step, bool reduceMotion = false) {
        ui::Environment env;
        env.reduceMotion = reduceMotion;
        open(env);
        const auto at = indexOf(step);
        ASSERT_TRUE(at.has_value()) << step.description();
        model->go(*at);
        draw();
    }
    // Runs until a reader finds `label`; the seconds it took, or none within `limit`.
    std::optional<double> runUntil(const std::string& label, double limit) {
        for (double ran = 0; ran <= limit; ran += 0.05) {
            if (content->accessibility().find(label)) return ran;
            advance(0.05);
        }
        return std::nullopt;
    }
    bool reads(const std::string& label) const { return content->accessibility().find(label) != nullptr; }
    int haptics(platform::HapticPattern pattern) const {
        const auto& p = w.world.haptics.performed;
        return static_cast<int>(std::count(p.begin(), p.end(), pattern));
    }
    void pressReturn() {
        content->key(ui::KeyEvent::down(ui::Key::returnKey));
        draw();
    }
    ui::Bitmap picture() {
        redraw();
        return OnboardingScene::picture();
    }
};

TEST_F(Reveals, hardNewsReportsItsLineTyped) {
    show(Step::hardNews());
    EXPECT_FALSE(model->typed().contains("hardNews"));
    advance(2);
    EXPECT_TRUE(model->typed().contains("hardNews"));
    EXPECT_TRUE(reads("Some hard news, and some good news."));
}

TEST_F(Reveals, hardRevealRunsItsStagesAndTakesReturnOnlyOnceTheButtonShows) {
    show(Step::roll());
    advance(0.3);
    EXPECT_FALSE(reads("Fix this")) << "the button is closed until it rises";
    pressReturn();
    EXPECT_EQ(model->currentStep(), Step::roll());
    // Line A, a 0.4-s pause, line B, then 1.6 s of rolling.
    const auto landed = runUntil("12 years", 6);
    ASSERT_TRUE(landed);
    EXPECT_GT(*landed, 2.6);
    EXPECT_LT(*landed, 4.0);
    EXPECT_EQ(haptics(platform::HapticPattern::levelChange), 1);
    EXPECT_FALSE(reads("Fix this"));
    pressReturn();
    EXPECT_EQ(model->currentStep(), Step::roll()) << "Return before the button shows does nothing";
    content->key(ui::KeyEvent::down(ui::Key::tab));
    content->key(ui::KeyEvent::down(ui::Key::space));
    draw();
    EXPECT_EQ(model->currentStep(), Step::roll()) << "nor can Tab and Space reach it";
    // The closing line types, then the footnote and, 0.3 s later, the button.
    const auto button = runUntil("Fix this", 3);
    ASSERT_TRUE(button);
    EXPECT_GT(*button, 0.6);
    EXPECT_TRUE(reads(RevealView::footnote(Kind::hard, model->answers())));
    EXPECT_EQ(haptics(platform::HapticPattern::generic), 0);
    pressReturn();
    EXPECT_EQ(model->currentStep(), Step::goodNews());
    EXPECT_EQ(haptics(platform::HapticPattern::generic), 1);
    EXPECT_EQ(haptics(platform::HapticPattern::levelChange), 1) << "the roll landed once";
}

TEST_F(Reveals, reduceMotionSkipsTheGoodPauseButKeepsTheHardOneAndTheDelays) {
    model->setAnswers(answered("6-8", "35-44", "Ship my app"));
    show(Step::goodNews(), true);
    // The opening line appears over 0.15 s and the figure lands at once after it.
    const auto good = runUntil("5 years", 1);
    ASSERT_TRUE(good);
    EXPECT_LT(*good, 0.5);
    // The closing line types over 0.15 s; the button still waits 0.6 s after it.
    const auto button = runUntil("Get my years back", 2);
    ASSERT_TRUE(button);
    EXPECT_GT(*button, 0.5);

    show(Step::roll(), true);
    const auto hard = runUntil("14 years", 2);
    ASSERT_TRUE(hard);
    EXPECT_GT(*hard, 0.4) << "the hard reveal keeps its pause";
    EXPECT_LT(*hard, 1.2);
}

TEST_F(Reveals, aRevealLeftMidRollNeverLands) {
    show(Step::roll());
    advance(2.4); // rolling
    EXPECT_FALSE(reads("12 years"));
    model->advance();
    advance(1.6); // the hard roll would have landed; the good one has not started rolling yet
    EXPECT_EQ(haptics(platform::HapticPattern::levelChange), 0);
    EXPECT_EQ(model->currentStep(), Step::goodNews());
}

// Reference pictures (scale 1); looked at against the scenes' descriptions.
TEST_F(Reveals, referencePictures) {
    CorveFonts::registerFonts();
    model->setAnswers(answered("8plus", "under18", "Ship my app"));
    show(Step::roll());
    advance(2.2); // a little into the roll of 32
    EXPECT_TRUE(ui::testing::matchesGolden(picture(), "onboarding-roll-midreel", 8, 0.01));

    show(Step::goodNews());
    advance(6);
    EXPECT_TRUE(reads("10 years"));
    // The opening line starts below the companion sun's disc (centre 70, radius 0.16 of its
    // 640-pt frame at its size 680 × 0.066 × 0.7071 / 192), and the button ends inside the window.
    const auto tree = content->accessibility();
    const auto* opening = tree.find("The good news: Stillwend can help you take back");
    const auto* button = tree.find("Get my years back");
    ASSERT_TRUE(opening && button);
    EXPECT_GE(opening->frame.minY(), 70 + 0.16 * 640 * 680 * 0.066 * 0.7071 / 192);
    EXPECT_LE(button->frame.maxY(), 680 - 8);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(), "onboarding-good-reveal", 8, 0.01));
}

} // namespace
