// The number roll: the reel's rows at moments of the roll, the values it passes for small and large
// targets, and the view's start, landing (once, with one haptic), label and liveness on the
// simulation's virtual time.
#include "Corve/onboarding/NumberRoll.hpp"
#include "OnboardingSceneFixture.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace corve;

namespace {

struct RowCase {
    double t;
    std::vector<ReelRow> rows; // index, value, opacity, blur, scale, offset
};

void expectRows(const std::vector<ReelRow>& got, const std::vector<ReelRow>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(what + " row " + std::to_string(i));
        EXPECT_EQ(got[i].index, want[i].index);
        EXPECT_EQ(got[i].value, want[i].value);
        EXPECT_NEAR(got[i].opacity, want[i].opacity, 1e-5);
        EXPECT_NEAR(got[i].blur, want[i].blur, 1e-5);
        EXPECT_NEAR(got[i].scale, want[i].scale, 1e-5);
        EXPECT_NEAR(got[i].offset, want[i].offset, 1e-3);
    }
}

TEST(NumberRollReel, rowsOfTwelveThroughTheRoll) {
    const RowCase cases[] = {
        // At the start the reel moves at full speed: the value sits at the centre, the next one
        // waits faintly below, the one after is hidden.
        {0, {{0, 0, 0.85, 1.5, 1, 0}, {1, 1, 0.22, 3, 0.45, 113}, {2, 2, 0, 3, 0.45, 226}}},
        // Half-way the position is 10.5: four rows, the outer two out of reach.
        {0.5,
         {{9, 9, 0, 2.25, 0.45, -169.5},
          {10, 10, 0.535, 1.6875, 0.725, -56.5},
          {11, 11, 0.535, 1.6875, 0.725, 56.5},
          {12, 12, 0, 2.25, 0.45, 169.5}}},
        // Just before the last stretch: still blurred, at the 0.35 floor of the speed.
        {0.94,
         {{10, 10, 0, 1.05, 0.45, -225.7071},
          {11, 11, 0.221633, 1.048639, 0.451426, -112.7071},
          {12, 12, 0.848367, 0.526361, 0.998574, 0.2929}}},
        // In the last stretch the rows within 1.4 show fully and sharp.
        {0.95,
         {{10, 10, 0, 0, 0.45, -225.8305}, {11, 11, 1, 0, 0.450825, -112.8305}, {12, 12, 1, 0, 0.999175, 0.1695}}},
        {1, {{11, 11, 1, 0, 0.45, -113}, {12, 12, 1, 0, 1, 0}}},
        // Outside [0, 1] the fraction is held at its ends.
        {-3, {{0, 0, 0.85, 1.5, 1, 0}, {1, 1, 0.22, 3, 0.45, 113}, {2, 2, 0, 3, 0.45, 226}}},
        {7, {{11, 11, 1, 0, 0.45, -113}, {12, 12, 1, 0, 1, 0}}},
    };
    for (const RowCase& c : cases) expectRows(NumberRoll::reel(12, c.t), c.rows, "t = " + std::to_string(c.t));
}

TEST(NumberRollReel, valuesPassedForSmallAndLargeTargets) {
    struct Case {
        std::int64_t target;
        double t;
        std::vector<std::int64_t> values;
    };
    const Case cases[] = {
        {0, 0, {0}},
        {0, 0.5, {0}},
        {0, 1, {0}},    // a single row of 0
        {-3, 0.5, {0}}, // a negative target rolls on 0 alone
        {1, 0, {0, 1}},
        {1, 0.5, {0, 1}},
        {1, 1, {0, 1}}, // passes 0 and 1
        {24, 0.5, {20, 21, 22, 23}},
        {24, 1, {23, 24}}, // counts by one
        {30, 0.5, {25, 26, 28, 29}},
        {30, 1, {29, 30}}, // 25 evenly spread values
        {91, 0.5, {76, 80, 83, 87}},
        {91, 1, {87, 91}}, // steps of 3 or 4
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> got;
        for (const ReelRow& row : NumberRoll::reel(c.target, c.t)) got.push_back(row.value);
        EXPECT_EQ(got, c.values) << "target " << c.target << " at t = " << c.t;
    }
    // A lone row sits at the centre, unscaled.
    const auto lone = NumberRoll::reel(0, 0.3);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0].offset, 0);
    EXPECT_EQ(lone[0].scale, 1);
}

TEST(NumberRollReel, accessibilityLabelOnlyOnceLanded) {
    EXPECT_EQ(NumberRoll::accessibilityLabel(12, "years", false), "");
    EXPECT_EQ(NumberRoll::accessibilityLabel(12, "years", true), "12 years");
    EXPECT_EQ(NumberRoll::accessibilityLabel(-2, "years", true), "-2 years");
}

// A roll on the simulation, started and stopped from outside.
class RollView : public ::testing::Test {
protected:
    struct Inputs {
        bool running = false;
        bool shown = true;
        std::int64_t target = 12;
        int landings = 0;
    };
    struct Host {
        std::shared_ptr<Inputs> in;
        ui::View body(ui::Context&) const {
            if (!in->shown) return ui::EmptyView();
            auto inputs = in;
            return ui::View(NumberRoll{in->target, "years", ui::Color::white(), in->running,
                                       [inputs] { ++inputs->landings; }})
                .id("roll");
        }
    };

    void show(bool reduceMotion = false) {
        ui::Environment env;
        env.reduceMotion = reduceMotion;
        content =
            std::make_unique<ui::ViewWindowContent>(ui::View(Host{in}).environment<ui::PlatformKey>(&services), env);
        draw();
    }
    void draw() { content->draw({980, 680}, t += 0.01); }
    void change(const std::function<void(Inputs&)>& edit) {
        edit(*in);
        content->host().invalidate();
        draw();
    }
    void run(double seconds) {
        for (double done = 0; done < seconds - 1e-9; done += 0.05) {
            world.advance(0.05);
            t += 0.05;
            content->draw({980, 680}, t);
        }
    }
    int levelChanges() const {
        int n = 0;
        for (const auto p : world.haptics.performed) n += p == platform::HapticPattern::levelChange;
        return n;
    }
    std::string label() const { return corve::testing::firstLabel(*content); }

    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    std::shared_ptr<Inputs> in = std::make_shared<Inputs>();
    std::unique_ptr<ui::ViewWindowContent> content;
    double t = 0;
};

TEST_F(RollView, landsOnceAfterTheRollWithOneHaptic) {
    show();
    run(3);
    EXPECT_EQ(in->landings, 0) << "not running: nothing starts";
    EXPECT_EQ(label(), "");
    change([](Inputs& i) { i.running = true; });
    run(0.8);
    EXPECT_EQ(in->landings, 0);
    EXPECT_EQ(label(), "") << "no label while rolling";
    EXPECT_FALSE(content->host().displayList().empty()) << "the reel draws";
    run(0.85);
    EXPECT_EQ(in->landings, 1);
    EXPECT_EQ(levelChanges(), 1);
    EXPECT_EQ(label(), "12 years");
    // Running turning false then true again starts nothing more.
    change([](Inputs& i) { i.running = false; });
    change([](Inputs& i) { i.running = true; });
    run(3);
    EXPECT_EQ(in->landings, 1);
    EXPECT_EQ(levelChanges(), 1);
    EXPECT_EQ(label(), "12 years");
}

TEST_F(RollView, stoppingMidRollStopsNothing) {
    in->running = true; // already running when first shown: starts at once
    show();
    run(0.5);
    change([](Inputs& i) { i.running = false; });
    run(1.2);
    EXPECT_EQ(in->landings, 1);
    EXPECT_EQ(label(), "12 years");
}

TEST_F(RollView, reduceMotionLandsAtOnce) {
    in->running = true;
    in->target = 0;
    show(true);
    EXPECT_EQ(in->landings, 0) << "the first frame is drawn before the figure fades in";
    run(0.05);
    EXPECT_EQ(in->landings, 1);
    EXPECT_EQ(levelChanges(), 1);
    EXPECT_EQ(label(), "0 years");
    run(3);
    EXPECT_EQ(in->landings, 1);
    EXPECT_EQ(levelChanges(), 1);
}

TEST_F(RollView, aRemovedRollNeverLands) {
    in->running = true;
    show();
    run(0.5);
    change([](Inputs& i) { i.shown = false; });
    run(3);
    EXPECT_EQ(in->landings, 0);
    EXPECT_EQ(levelChanges(), 0);
}

} // namespace
