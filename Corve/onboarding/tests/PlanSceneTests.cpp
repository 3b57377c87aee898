// The plan scene: its cards for each first window, the hold and its hint, the commit made once, the
// count-up of the days figure, and reference pictures of the plan and closed steps.
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/onboarding/OnboardingIcons.hpp"
#include "Corve/onboarding/PlanView.hpp"

#include "OnboardingSceneFixture.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace corve;
using Step = OnboardingStep;

namespace {

OnboardingAnswers answers(const std::string& hours, std::vector<std::string> lostTime, const std::string& goal = "") {
    OnboardingAnswers a;
    a.name = "Sam";
    a.single["hours"] = hours;
    a.single["age"] = "25-34";
    a.multi["lostTime"] = std::move(lostTime);
    a.goal = goal;
    return a;
}

// The flow on the plan step of the default path; the model's own timed moves run on `held`, which
// only the test advances.
class PlanSceneTest : public corve::testing::OnboardingScene {
protected:
    void show(const OnboardingAnswers& a, ui::Environment environment = {}) {
        model->setAnswers(a);
        open(std::move(environment));
        const auto at = indexOf(Step::plan());
        ASSERT_TRUE(at.has_value());
        model->go(*at);
        run(3); // the headline types, the cards rise and the days figure counts up
    }
    // What a reader hears, without the line breaks of the drawn text.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        const ui::AccessibilityElement tree = content->accessibility();
        for (const auto* e : tree.all()) {
            if (e->isContainer || e->label.empty()) continue;
            std::string label = e->label;
            std::erase(label, '\n');
            out.push_back(label);
        }
        return out;
    }
    long count(const std::string& label) const {
        const auto all = labels();
        return std::count(all.begin(), all.end(), label);
    }
    bool shows(const std::string& label) const { return count(label) > 0; }
    std::string allLabels() const {
        std::string out;
        for (const auto& l : labels()) out += "[" + l + "] ";
        return out;
    }
    void hold(bool down) {
        model->setSpaceHeld(down);
        draw();
    }
    std::vector<Rule> planRules() const {
        std::vector<Rule> out;
        for (const Rule& r : w.state().rules)
            if (r.name == "Evenings" || r.name == "Mornings" || r.name == "Deep work") out.push_back(r);
        return out;
    }
};

TEST_F(PlanSceneTest, cardsFollowThePlansFirstWindow) {
    struct Case {
        const char* name;
        OnboardingAnswers answers;
        std::vector<std::string> texts;
        std::string closed;
    };
    const Case cases[] = {
        {"evening",
         answers("4-6", {"dinner"}, "Ship my app"),
         {"Sam, here's how Stillwend gets you back 4 years.", "1\u00A0hr 30\u00A0min less on screens a day",
          "From 4\u00A0hr to 2\u00A0hr 30\u00A0min, starting with evenings.", "20:00", "the door closes every evening",
          "22", "days back a year", "For shipping your app. 1.5\u00A0hr\u00A0\u00D7\u00A0365\u00A0\u00F7\u00A024."},
         "Door closed. Your first evening starts at 20:00."},
        {"morning",
         answers("8plus", {"morning"}, "Finish my book"),
         {"2\u00A0hr 30\u00A0min less on screens a day",
          "From 8\u00A0hr to 5\u00A0hr 30\u00A0min, starting with mornings.", "06:00",
          "the door stays shut each morning", "38",
          "For finishing your book. 2.5\u00A0hr\u00A0\u00D7\u00A0365\u00A0\u00F7\u00A024."},
         "Door closed. Your first morning starts at 06:00."},
        // Hours 1: no hour part, 7 days; an empty goal still reads from the goal's phrase.
        {"work",
         answers("under2", {"work"}),
         {"30\u00A0min less on screens a day", "From 1\u00A0hr to 30\u00A0min, starting with work hours.", "09:00",
          "the door closes for deep work", "7",
          "For \u201C\u201D. 0.5\u00A0hr\u00A0\u00D7\u00A0365\u00A0\u00F7\u00A024."},
         "Door closed. Your first deep work starts at 09:00."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = std::make_shared<OnboardingModel>(OnboardingModel::Environment{
            held, w.world.clocks, w.world.haptics, *w.account, w.store, &w.auth, nullptr, w.soundtrack, {}});
        show(c.answers);
        for (const std::string& text : c.texts) EXPECT_TRUE(shows(text)) << text << "\n" << allLabels();
        EXPECT_TRUE(shows(keepOutSummary(model->plan().targets, model->plan().blockAdult)));
        EXPECT_EQ(count("Press and hold to close the door"), 1); // the key's label: the line under it is not read again
        EXPECT_TRUE(shows("Or hold Space"));
        EXPECT_FALSE(shows(c.closed));
        model->closeDoor(nullptr);
        run(0.5);
        EXPECT_TRUE(shows(c.closed)) << allLabels();
        EXPECT_FALSE(shows("Or hold Space"));
    }
    // The window's icons.
    EXPECT_EQ(&PlanView::windowIcon(PlanSession::Kind::evening), &planMoonLayers());
    EXPECT_EQ(&PlanView::windowIcon(PlanSession::Kind::morning), &OnboardingIconSets::sunLayers());
    EXPECT_EQ(&PlanView::windowIcon(PlanSession::Kind::work), &OnboardingIconSets::briefcaseLayers());
}

TEST_F(PlanSceneTest, hintStaysThreeSecondsAfterTheLastEarlyRelease) {
    show(answers("4-6", {"dinner"}));
    hold(true);
    run(0.3);
    EXPECT_TRUE(shows("Keep holding\u2026")) << allLabels();
    hold(false);
    run(0.1);
    EXPECT_TRUE(shows("Keep pressing until the ring closes.")) << allLabels();
    EXPECT_EQ(w.soundtrack->cues.back(), SoundtrackCue::hold(0)); // the released hold reports 0
    run(1.5);
    hold(true);
    run(0.3);
    hold(false); // 1.9 s after the first release
    run(2.5);    // the first release's reset (at 3 s) is cancelled
    EXPECT_TRUE(shows("Keep pressing until the ring closes.")) << allLabels();
    run(0.6);
    // The key's own label, not again for the line under it.
    EXPECT_EQ(count("Press and hold to close the door"), 1) << allLabels();
    EXPECT_FALSE(shows("Keep pressing until the ring closes."));
    EXPECT_TRUE(planRules().empty());
    EXPECT_EQ(model->currentStep(), Step::plan());
}

TEST_F(PlanSceneTest, holdingSpaceCommitsThePlanOnce) {
    show(answers("4-6", {"dinner", "work"}));
    const std::size_t haptics = w.world.haptics.performed.size();
    hold(true);
    run(1.4);
    EXPECT_EQ(model->currentStep(), Step::closed());
    const auto rules = planRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].name, "Evenings");
    EXPECT_EQ(rules[1].name, "Deep work");
    // The soundtrack followed the hold up to its end, then resolved.
    ASSERT_GE(w.soundtrack->cues.size(), 2u);
    EXPECT_EQ(w.soundtrack->cues.back(), SoundtrackCue::resolved());
    EXPECT_EQ(w.soundtrack->cues[w.soundtrack->cues.size() - 2], SoundtrackCue::hold(1));

    // A second completion (the key's own action, then the model's closing again) commits nothing
    // more: no cue, no haptic, no rule.
    const std::size_t cues = w.soundtrack->cues.size();
    const ui::AccessibilityElement tree = content->accessibility();
    const auto* key = tree.find("Door closed");
    ASSERT_NE(key, nullptr) << allLabels();
    key->perform();
    model->closeDoor(nullptr);
    run(0.2);
    EXPECT_EQ(w.soundtrack->cues.size(), cues);
    EXPECT_EQ(w.world.haptics.performed.size(), haptics + 1);
    EXPECT_EQ(planRules().size(), 2u);
    EXPECT_EQ(model->currentStep(), Step::closed());
}

TEST_F(PlanSceneTest, sceneStaysLightInTheDarkAndMatchesItsPictures) {
    CorveFonts::registerFonts();
    ui::Environment dark;
    dark.colorScheme = ui::ColorScheme::dark;
    show(answers("4-6", {"dinner"}, "Ship my app"), dark);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(), "onboarding-plan", 8, 0.01));
    model->closeDoor(nullptr);
    run(2);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(), "onboarding-closed", 8, 0.01));
}

// A CountUp on its own, shown while `shown` holds.
struct CountUpHost {
    std::shared_ptr<bool> shown;
    std::shared_ptr<bool> running;
    std::int64_t target;
    ui::View body(ui::Context&) const {
        if (!*shown) return ui::EmptyView();
        return ui::View(CountUp(target, *running, [](std::int64_t n) { return ui::Text(std::to_string(n)); }));
    }
};

class CountUpTest : public ::testing::Test {
protected:
    void show(std::int64_t target, bool runs, ui::Environment environment = {}) {
        *running = runs;
        content = std::make_shared<ui::ViewWindowContent>(
            ui::View(CountUpHost{shown, running, target}).environment<ui::PlatformKey>(&services), environment);
        draw();
    }
    void draw() {
        content->host().invalidate();
        list = content->draw({200, 100}, t += 0.001);
    }
    void run(double seconds) {
        world.advance(seconds);
        draw();
    }
    std::string shownNumber() const { return corve::testing::firstLabel(*content); }

    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    std::shared_ptr<bool> shown = std::make_shared<bool>(true);
    std::shared_ptr<bool> running = std::make_shared<bool>(false);
    std::shared_ptr<ui::ViewWindowContent> content;
    ui::DisplayList list;
    double t = 0;
};

TEST(CountUpValues, easeOutCubicOverOnePointTwoSeconds) {
    struct Case {
        double elapsed;
        std::int64_t target, value;
    };
    for (const Case& c : std::vector<Case>{{0, 22, 0},
                                           {-1, 22, 0},
                                           {0.6, 22, 19}, // 0.875 × 22 = 19.25
                                           {0.6, 4, 4},   // 3.5: a half rounds away from zero
                                           {0.12, 100, 27},
                                           {1.2, 22, 22},
                                           {5, 22, 22},
                                           {0.6, 0, 0}}) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(CountUp::valueAt(c.elapsed, c.target), c.value);
    }
}

TEST_F(CountUpTest, countsOnceRunningAndLandsOnTheTarget) {
    show(22, false);
    run(1);
    EXPECT_EQ(shownNumber(), "0");
    *running = true;
    draw();
    run(0.6);
    const int mid = std::stoi(shownNumber());
    EXPECT_GE(mid, 18);
    EXPECT_LE(mid, 20);
    run(0.7);
    EXPECT_EQ(shownNumber(), "22");
    run(0.1);
    EXPECT_EQ(world.runLoop.pendingCount(), 0u); // landed: no more steps
}

TEST_F(CountUpTest, startsWhenShownRunningAndJumpsUnderReduceMotion) {
    show(38, true);
    run(0.3);
    EXPECT_GT(std::stoi(shownNumber()), 0);
    EXPECT_LT(std::stoi(shownNumber()), 38);

    ui::Environment reduced;
    reduced.reduceMotion = true;
    show(38, true, reduced);
    EXPECT_EQ(shownNumber(), "38");
}

TEST_F(CountUpTest, aRemovedCounterStopsStepping) {
    show(500, true);
    run(0.3);
    EXPECT_GT(world.runLoop.pendingCount(), 0u);
    *shown = false;
    draw();
    run(0.05); // the pending step finds the view gone and schedules none
    EXPECT_EQ(world.runLoop.pendingCount(), 0u);
}

} // namespace
namespace {

// The opacity each drawn run of `text` is shown with (through the layers around it).
void drawnOpacities(const ui::DisplayList& l, const std::string& text, double opacity, std::vector<double>& out) {
    for (const auto& c : l.commands) {
        if (const auto* run = std::get_if<ui::TextRun>(&c.variant()); run && run->text == text)
            out.push_back(opacity * run->color.alpha);
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
            drawnOpacities(layer->content, text, opacity * layer->opacity, out);
    }
}

// Pressing the ring cross-fades the label in the label's own 0.16 s: half way both show, faded, and
// then only the new one (the hold's own long animation does not keep the old one on screen).
TEST_F(PlanSceneTest, theHoldLabelsCrossFadeAndTheOldOneGoes) {
    CorveFonts::registerFonts();
    show(answers("4-6", {"dinner"}, "Ship my app"));
    const std::string before = "Press and hold to close the door", after = "Keep holding\u2026";
    auto shown = [this](const std::string& text) {
        std::vector<double> out;
        drawnOpacities(list, text, 1, out);
        return out;
    };
    hold(true);
    advance(0.1); // the press shows in the first frame; the fade runs from there
    ASSERT_EQ(shown(before).size(), 1u);
    ASSERT_EQ(shown(after).size(), 1u);
    EXPECT_LT(shown(before)[0], 0.8);
    EXPECT_LT(shown(after)[0], 0.8);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(), "onboarding-plan-crossfade", 8, 0.01));
    advance(0.25);
    EXPECT_TRUE(shown(before).empty()) << "the old label still drawn at " << shown(before)[0];
    ASSERT_EQ(shown(after).size(), 1u);
    EXPECT_DOUBLE_EQ(shown(after)[0], 1);
}

} // namespace
