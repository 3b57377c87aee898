// The onboarding's scenes: the cold open's arch, the sky's glows, the night looks and check marks,
// the icons, the conversation's controls, and reference pictures of the flow on a few steps.
#include "Corve/onboarding/ColdOpen.hpp"
#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/onboarding/OnboardingIcons.hpp"
#include "Corve/onboarding/OnboardingSky.hpp"

#include "OnboardingSceneFixture.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace corve;
using Step = OnboardingStep;

namespace {

TEST(ColdOpenArch, drawsBothLegsFromTheFeet) {
    const ui::Rect r{0, 0, 132, 216};
    EXPECT_TRUE(ColdOpenArch{0}.path(r).isEmpty());
    EXPECT_TRUE(ColdOpenArch{-0.5}.path(r).isEmpty());
    // Each half: a 146-point leg and a quarter circle of radius 54.
    const double half = 146 + 54 * std::numbers::pi / 2;
    const ui::Path full = ColdOpenArch{1}.path(r);
    EXPECT_NEAR(full.length(), 2 * half, 0.5);
    const ui::Rect b = full.bounds();
    EXPECT_NEAR(b.minY(), 12, 0.01);  // the apex
    EXPECT_NEAR(b.maxY(), 212, 0.01); // the feet, 4 points above the frame's bottom
    EXPECT_NEAR(b.minX(), 12, 0.01);
    EXPECT_NEAR(b.maxX(), 120, 0.01);
    const ui::Path mid = ColdOpenArch{0.5}.path(r);
    EXPECT_NEAR(mid.length(), half, 0.5);
    EXPECT_NEAR(mid.bounds().maxY(), 212, 0.01);
    EXPECT_NEAR(mid.bounds().minY(), 212 - half / 2, 0.5); // both legs the same height, not met yet
    // Mapped into another rectangle by scaling the design space.
    EXPECT_NEAR(ColdOpenArch{1}.path({10, 20, 264, 432}).bounds().minY(), 20 + 24, 0.01);
}

TEST(Sky, glowsAreOneRadialFillWithRadiiHeldAboveZero) {
    ui::DisplayList list;
    drawGlow(list, {980, 680}, 0, 0, 0.5, OnboardingPalette::ember(), 0.4);
    ASSERT_EQ(list.size(), 1u);
    const auto& fill = std::get<ui::FillPath>(list.commands[0].variant());
    const auto& g = std::get<ui::RadialGradient>(fill.paint);
    EXPECT_NEAR(g.endRadius, 0.001, 1e-12); // 0.001 points, not 0
    EXPECT_TRUE(std::isfinite(g.transform.d));
    EXPECT_NEAR(g.transform.ty, 340, 1e-9);
    EXPECT_EQ(g.stops.front().color, OnboardingPalette::ember().withAlpha(0.4));
    EXPECT_EQ(g.stops.back().color.alpha, 0);
    ui::DisplayList none;
    drawGlow(none, {980, 680}, 0.5, 0.5, 0.5, OnboardingPalette::ember(), 0);
    EXPECT_TRUE(none.empty()); // a glow at 0 draws nothing
}

TEST(Sky, companionSunFollowsTheSky) {
    SkyState s;
    s.sunSize = 480;
    s.sunIntensity = 1;
    s.progress = 0;
    EXPECT_NEAR(CompanionSun::size(s), 0.117, 0.001);
    EXPECT_DOUBLE_EQ(CompanionSun::rise(s), 0.7);
    s.sunSize = 680;
    s.progress = 1;
    EXPECT_NEAR(CompanionSun::size(s), 0.165, 0.001);
    EXPECT_DOUBLE_EQ(CompanionSun::rise(s), 1.0);
    EXPECT_DOUBLE_EQ(CompanionSun::intensity(s, true), 1.12);
    EXPECT_DOUBLE_EQ(CompanionSun::intensity(s, false), 1.0);
}

TEST(NightLooks, choiceByPrecedence) {
    using C = NightLookChoice;
    EXPECT_EQ(C::keycap(false, true, true), nullptr); // disabled: flat, also when pressed and hovered
    EXPECT_EQ(C::keycap(true, true, true), &NightLooks::snowPressed());
    EXPECT_EQ(C::keycap(true, false, true), &NightLooks::snowHover());
    EXPECT_EQ(C::keycap(true, false, false), &NightLooks::snowRest());
    EXPECT_EQ(&C::tile(true, true), &NightLooks::tileSelected());
    EXPECT_EQ(&C::tile(false, true), &NightLooks::tileHover());
    EXPECT_EQ(&C::tile(false, false), &NightLooks::tileRest());
    EXPECT_EQ(&C::chip(true), &NightLooks::tileHover());
    EXPECT_EQ(&C::chip(false), &NightLooks::chipRest());
    EXPECT_EQ(&C::field(true), &NightLooks::fieldFocused());
    EXPECT_EQ(&C::field(false), &NightLooks::fieldRest());
    // Parsed once: the hover lifts by its last shadow; the focus ring is a 3-point spread.
    EXPECT_EQ(NightLooks::snowRest().shadows.size(), 3u);
    EXPECT_EQ(NightLooks::snowHover().shadows[2].y, 6);
    EXPECT_TRUE(NightLooks::snowPressed().shadows[0].inset);
    EXPECT_EQ(NightLooks::fieldFocused().shadows[1].spread, 3);
    EXPECT_EQ(NightLooks::tileSelected().rimWidth, 1.5);
}

TEST(NightCheck, markWidthBySize) {
    EXPECT_NEAR(NightCheck::markLineWidth(18), 1.62, 1e-12);
    EXPECT_NEAR(NightCheck::markLineWidth(16), 1.6, 1e-12);
    EXPECT_NEAR(NightCheck::markLineWidth(14), 1.54, 1e-12);
    EXPECT_NEAR(NightCheck::markLineWidth(17.9), 2.0 * 17.9 / 20, 1e-12);
}

TEST(OnboardingIcons, strokesExceptTheFilledDots) {
    for (const OnboardingIcon icon : allOnboardingIcons)
        for (const GlyphLayer& layer : layers(icon)) {
            const bool filled = layer.style.kind == GlyphLayer::Style::Kind::fill;
            if (filled)
                EXPECT_TRUE(icon == OnboardingIcon::dots || icon == OnboardingIcon::door) << rawValue(icon);
            else
                EXPECT_EQ(layer.style, GlyphLayer::Style::stroke(1.5)) << rawValue(icon);
        }
    EXPECT_EQ(layers(OnboardingIcon::dots).size(), 3u);
    EXPECT_EQ(layers(OnboardingIcon::door)[1].style.kind, GlyphLayer::Style::Kind::fill);
    EXPECT_EQ(&OnboardingIconSets::sunLayers(), &OnboardingIconSets::sunLayers()); // built once
    EXPECT_EQ(OnboardingIconSets::clockLayers(), layers(OnboardingIcon::clock));
    EXPECT_EQ(OnboardingIconSets::briefcaseLayers(), layers(OnboardingIcon::briefcase));
    EXPECT_EQ(layers(OnboardingIcon::clock)[0].d, svgCircle(9, 9, 7));
}

// The flow on a step of the default path, with the model's own timed moves held so the step stays
// while the views run.
class SceneTest : public corve::testing::OnboardingScene {
protected:
    void show(const Step& step, bool typed = true) {
        open();
        const auto at = indexOf(step);
        if (!at) FAIL() << "no step " << step.description();
        model->go(*at);
        if (typed)
            for (const auto& line : model->lines(model->currentStep())) model->markTyped(line.id);
        run(2);
    }
};

TEST_F(SceneTest, singleAnswerDimsTheOthersAndMultiNever) {
    OnboardingAnswers a;
    a.single["hours"] = OnboardingQuestion::find("hours")->options[2].id;
    model->setAnswers(a);
    show(Step::ask("hours"));
    const auto* hours = OnboardingQuestion::find("hours");
    const ui::AccessibilityElement tree = content->accessibility();
    for (std::size_t i = 0; i < hours->options.size(); ++i) {
        const auto* e = tree.find(hours->options[i].label);
        ASSERT_NE(e, nullptr) << hours->options[i].label;
        EXPECT_EQ(e->traits.has(ui::AccessibilityTraits::selected), i == 2);
    }
}

TEST_F(SceneTest, multiContinueWaitsForAChoice) {
    show(Step::ask("lostTime"));
    const ui::AccessibilityElement tree = content->accessibility();
    const auto* key = tree.find("Continue");
    ASSERT_NE(key, nullptr);
    key->perform(); // disabled until a choice is made
    EXPECT_EQ(model->currentStep().description(), "ask:lostTime");
}

TEST_F(SceneTest, chipFillsTheGoalAndStays) {
    show(Step::goal());
    const ui::AccessibilityElement tree = content->accessibility();
    const auto* chip = tree.find("Finish my book");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->perform());
    EXPECT_EQ(model->answers().goal, "Finish my book");
    EXPECT_EQ(model->currentStep().description(), "goal");
}

TEST_F(SceneTest, blankNameCannotBeSubmitted) {
    OnboardingAnswers a;
    a.name = "   ";
    model->setAnswers(a);
    show(Step::name());
    const ui::AccessibilityElement tree = content->accessibility();
    const auto* key = tree.find("Continue");
    ASSERT_NE(key, nullptr);
    key->perform();
    EXPECT_EQ(model->currentStep().description(), "name");
}

// Reference pictures (scale 1); looked at against the scenes' descriptions.
struct GoldenCase {
    const char* name;
    Step step;
    std::function<void(OnboardingModel&)> before;
    std::function<void(OnboardingModel&, platform::sim::SimRunLoop&)> after;
    // Seconds more on the model's held loop after the views have run: its timed steps wait for the
    // clock as well, which moves only while the views run.
    double heldAfterRun = 0;
};

TEST_F(SceneTest, referencePictures) {
    CorveFonts::registerFonts();
    const GoldenCase cases[] = {
        // Stage 2: the sun stands on the horizon, its upper half showing.
        {"onboarding-cold-stage2",
         Step::coldOpen(),
         {},
         [](OnboardingModel&, platform::sim::SimRunLoop& loop) { loop.advance(1.6); },
         1.2},
        {"onboarding-story2", Step::story(2), {}, {}},
        {"onboarding-ask-hours", Step::ask("hours"),
         [](OnboardingModel& m) {
             OnboardingAnswers a = m.answers();
             a.single["hours"] = OnboardingQuestion::find("hours")->options[1].id;
             m.setAnswers(a);
         },
         [](OnboardingModel& m, platform::sim::SimRunLoop&) { m.setFocus(3); }},
        {"onboarding-goal",
         Step::goal(),
         [](OnboardingModel& m) {
             OnboardingAnswers a = m.answers();
             a.name = "Sam";
             a.goal = "Finish my book";
             m.setAnswers(a);
         },
         {}},
        {"onboarding-reviewing", Step::reviewing(), {}, {}},
    };
    for (const GoldenCase& c : cases) {
        model = std::make_shared<OnboardingModel>(OnboardingModel::Environment{
            held, w.world.clocks, w.world.haptics, *w.account, w.store, &w.auth, nullptr, w.soundtrack, {}});
        if (c.before) c.before(*model);
        show(c.step);
        if (c.after) c.after(*model, held);
        run(3);
        if (c.heldAfterRun > 0) {
            held.advance(c.heldAfterRun);
            run(3);
        }
        if (c.step == Step::coldOpen()) {
            EXPECT_EQ(model->coldStage(), 2);
        }
        EXPECT_TRUE(ui::testing::matchesGolden(picture(), c.name, 8, 0.01)) << c.name;
    }
}

} // namespace
