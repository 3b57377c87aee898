// The onboarding flow: the step groups (scene identity, transition, inset, colour scheme), and the
// flow on the simulation (its path, the hint, the corner link, the finish, the keys it installs,
// the window it holds at 980 × 680 and gives back).
#include "Corve/onboarding/OnboardingFlow.hpp"

#include "OnboardingWorld.hpp"

#include "Corve/shell/MacModel.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/input/KeyMonitors.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace corve;
using Step = OnboardingStep;

namespace {

const OnboardingPermission kLogin = OnboardingPermission::openAtLogin();

// Steps with the same scene ID also agree on inset and colour scheme in this table. Just the
// conversation steps have an inset, and the light scheme begins with the plan.
TEST(OnboardingFlow, stepGroups) {
    struct Case {
        Step step;
        std::string scene;
        double inset;
        ui::ColorScheme scheme;
    };
    const auto dark = ui::ColorScheme::dark, light = ui::ColorScheme::light;
    const Case cases[] = {
        {Step::coldOpen(), "cold", 0, dark},
        {Step::rise(), "cold", 0, dark},
        {Step::story(0), "conversation", 52, dark},
        {Step::planActive(), "conversation", 52, dark},
        {Step::ask("hours"), "conversation", 52, dark},
        {Step::picker(), "conversation", 52, dark},
        {Step::summary(), "conversation", 52, dark},
        {Step::hardNews(), "hardNews", 0, dark},
        {Step::roll(), "roll", 0, dark},
        {Step::goodNews(), "goodNews", 0, dark},
        {Step::primer(OnboardingPermission::accessibility({})), "primer.accessibility", 0, dark},
        {Step::primer(OnboardingPermission::notifications()), "primer.notifications", 0, dark},
        {Step::primer(kLogin), "primer.login", 0, dark},
        {Step::plan(), "plan", 0, light},
        {Step::closed(), "plan", 0, light},
        {Step::allSet(), "allSet", 0, light},
        {Step::welcomeBack(), "welcomeBack", 0, light},
    };
    // The step's description is added to each check, since a failing row in the loop could not be
    // told apart otherwise.
    for (const Case& c : cases) {
        EXPECT_EQ(OnboardingFlow::sceneID(c.step), c.scene) << c.step.description();
        EXPECT_EQ(OnboardingFlow::sceneInset(c.step), c.inset) << c.step.description();
        EXPECT_EQ(OnboardingFlow::colorScheme(c.step), c.scheme) << c.step.description();
    }
}

TEST(OnboardingFlow, sceneTransitions) {
    using T = ui::Transition;
    // Each pair gives the entering half first and the leaving half second, so a scene leaves in
    // the opposite direction from the one it came in by.
    const T rises = T::asymmetric(T::offset(0, 8).combined(T::opacity()), T::offset(0, -24).combined(T::opacity()));
    const T slides = T::asymmetric(T::offset(40, 0).combined(T::opacity()), T::offset(-40, 0).combined(T::opacity()));
    EXPECT_EQ(OnboardingFlow::sceneTransition(Step::story(0), false), rises);
    EXPECT_EQ(OnboardingFlow::sceneTransition(Step::plan(), false), rises);
    EXPECT_EQ(OnboardingFlow::sceneTransition(Step::primer(kLogin), false), slides);
    // With the flag set the movement goes and just the fade remains, both for a step that
    // otherwise slides and for another kind of step.
    EXPECT_EQ(OnboardingFlow::sceneTransition(Step::primer(kLogin), true), T::opacity());
    EXPECT_EQ(OnboardingFlow::sceneTransition(Step::hardNews(), true), T::opacity());
}

// A window that records what the flow asks of it.
class FakeWindow final : public ui::HostingWindow {
public:
    double titleBarHeight() const override { return title; }
    bool isResizable() const override { return resizable; }
    void setResizable(bool r) override { resizable = r; }
    bool isMovableByBackground() const override { return movable; }
    void setMovableByBackground(bool m) override { movable = m; }
    void beginMove() override { ++moves; }
    void setContentSize(ui::Size s) override { size = s; }
    void center() override { centred = true; }
    bool isDecorated() const override { return decorated; }
    void setDecorated(bool d) override { decorated = d; }
    void performClose() override { ++closes; }

    // The starting values are the opposite of what the flow asks for, so a change it makes can be
    // told from one it never made.
    double title = 0;
    bool resizable = true, movable = false, centred = false, decorated = true;
    int moves = 0, closes = 0;
    ui::Size size{1280, 800};
};

class FlowTest : public ::testing::Test {
protected:
    // The flow while `shown`, as the root shows it until the onboarding is complete.
    struct Root {
        // Reads the flag each time the body is built; an empty view in place of the flow takes the
        // flow off the screen.
        FlowTest* test;
        ui::View body(ui::Context&) const { return *test->shown ? ui::View(OnboardingFlow{test->model}) : ui::View(); }
    };
    // Changing the plain bool notifies nobody, so the host has to be invalidated before the draw
    // for the body to be built again.
    void remove() {
        *shown = false;
        content->host().invalidate();
        draw();
    }
    // Must come before the helpers that draw, click or read labels, because content is null until
    // then. A second call replaces the content but keeps the model, with its path and answers. The
    // closures capture the fixture, so the content must not outlive it.
    void show(bool withWindow = true) {
        ui::View root = ui::View(Root{this}).environment([this, withWindow](ui::Environment& e) {
            e.set<ui::PlatformKey>(&services);
            if (withWindow) e.set<ui::HostingWindowKey>(&window);
        });
        content = std::make_shared<ui::ViewWindowContent>(root);
        draw();
    }
    // Moves frame time on by 0.01, so no two draws share a time. The world's clock stays where it
    // is.
    void draw() { content->draw({980, 680}, t += 0.01); }
    // Moves the world's clock and the frame time together in steps of 0.05, the world first, so
    // that what falls due in a step is seen by that step's frame.
    void advance(double seconds) {
        // The small margin absorbs rounding in the repeated sum, which could otherwise end just
        // short of the target and run one step too many.
        for (double done = 0; done < seconds - 1e-9; done += 0.05) {
            w.world.advance(0.05);
            t += 0.05;
            content->draw({980, 680}, t);
        }
        draw();
    }
    // Jumps to the first place in the path that holds the step. Its lines are marked as typed
    // unless the caller wants to test the step while text is still appearing. The path has to
    // exist already, which show() takes care of.
    void at(const Step& step, bool typed = true) {
        const auto& path = model->path();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i] == step) {
                // Has to precede the marking below, which reads the lines of the current step.
                model->go(i);
                if (typed)
                    for (const auto& line : model->lines(model->currentStep())) model->markTyped(line.id);
                // Two frames, so that whatever the first one changes is drawn by the second.
                draw();
                draw();
                return;
            }
        // Reached only when no step matched. It ends this helper, not the calling test, which goes
        // on at its old step.
        FAIL() << "no step " << step.description();
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // Held in a local because the loop walks pointers to its elements.
        const ui::AccessibilityElement tree = content->accessibility();
        for (const auto* e : tree.all())
            if (!e->isContainer && !e->label.empty()) out.push_back(e->label);
        return out;
    }
    // Matches a whole label, so part of a longer text does not count.
    bool shows(const std::string& label) const {
        const auto l = labels();
        return std::find(l.begin(), l.end(), label) != l.end();
    }
    std::string step() const { return model->currentStep().description(); }
    // Press and release share one point and one time, which makes a click without movement; the
    // draw afterwards brings its effect to the screen.
    void click(ui::Point at) {
        content->pointer({ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, t});
        content->pointer({ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, t});
        draw();
    }

    // Declared first because the services and the model below are built from it, and members are
    // initialised in order of declaration.
    corve::testing::OnboardingWorld w;
    platform::Platform services = w.world.platform();
    std::shared_ptr<OnboardingModel> model = std::make_shared<OnboardingModel>(w.environment());
    FakeWindow window;
    std::shared_ptr<bool> shown = std::make_shared<bool>(true);
    std::shared_ptr<ui::ViewWindowContent> content;
    double t = 0;
};

TEST_F(FlowTest, comingOnScreenBuildsThePathAndEntersTheColdOpen) {
    show();
    // The fixture never sets a path itself, so this one comes from the flow appearing.
    EXPECT_EQ(model->path(), model->defaultPath());
    EXPECT_EQ(step(), "coldOpen");
    advance(4); // the cold open's stages, then the sun rises
    EXPECT_EQ(step(), "rise");
    EXPECT_TRUE(shows("I already have Stillwend"));
    advance(2);
    EXPECT_EQ(step(), "story:0");
}

TEST_F(FlowTest, aClickMovesOnlyWhereTheStepAllows) {
    show();
    at(Step::story(0), false);
    // The middle of the 980 × 680 canvas, away from the corner controls.
    click({490, 340}); // the line has not typed yet
    EXPECT_EQ(step(), "story:0");
    at(Step::story(0));
    click({490, 340});
    EXPECT_EQ(step(), "story:1");
    // Story 2 has its line typed as well and still ignores the click, so typing alone does not
    // decide.
    at(Step::story(2));
    click({490, 340});
    EXPECT_EQ(step(), "story:2");
}

TEST_F(FlowTest, cornerLinkFollowsTheStep) {
    show();
    at(Step::react("matters"));
    EXPECT_TRUE(shows("Back"));
    at(Step::name());
    EXPECT_FALSE(shows("Back"));
    at(Step::story(1));
    EXPECT_FALSE(shows("Back"));
    EXPECT_FALSE(shows("I already have Stillwend"));
}

TEST_F(FlowTest, finishingMarksTheOnboardingComplete) {
    show();
    at(Step::allSet());
    // Checked before the last advance so that the key is known to be written by it and not by
    // reaching the step.
    EXPECT_FALSE(w.world.defaults.boolValue(MacModel::kOnboardedKey).value_or(false));
    model->advance();
    EXPECT_TRUE(w.world.defaults.boolValue(MacModel::kOnboardedKey).value_or(false));
}

TEST_F(FlowTest, keysReachTheModelWhileTheFlowShows) {
    // The monitors are shared by the whole process, so the test compares with the count from
    // before and not with a fixed number.
    const std::size_t before = ui::KeyMonitors::shared().count();
    show();
    EXPECT_EQ(ui::KeyMonitors::shared().count(), before + 1);
    at(Step::story(0));
    EXPECT_EQ(content->key(ui::KeyEvent::down(ui::Key::returnKey)), ui::KeyResult::handled);
    EXPECT_EQ(step(), "story:1");
    remove(); // the flow goes: its monitor with it
    EXPECT_EQ(ui::KeyMonitors::shared().count(), before);
    EXPECT_EQ(w.soundtrack->stops, 1); // and its music stops
}

TEST_F(FlowTest, windowHeldAtTheCanvasSizeAndGivenBack) {
    // The title bar's height does not enter the requested size, which is still exactly 980 × 680
    // below.
    window.title = 22;
    show();
    EXPECT_TRUE(window.resizable); // set up on the next turn
    // Lets the queued turn run without moving the clock; the size and centring are checked after a
    // second such turn.
    w.world.advance(0);
    draw();
    EXPECT_FALSE(window.resizable);
    EXPECT_TRUE(window.movable);
    EXPECT_FALSE(window.decorated) << "the flow is borderless";
    w.world.advance(0);
    EXPECT_EQ(window.size, (ui::Size{980, 680}));
    EXPECT_TRUE(window.centred);
    remove();
    EXPECT_TRUE(window.resizable);
    EXPECT_FALSE(window.movable);
    EXPECT_TRUE(window.decorated) << "the window manager's frame comes back";
}

// The borderless flow's own close control: where the desktop's button layout puts close, drawn
// on the night and on the day steps, and closing the window as the frame's button would.
TEST_F(FlowTest, closeControlSitsWhereTheDesktopPutsCloseAndClosesTheWindow) {
    // Renders the whole frame into a bitmap just 64 high, which cuts off everything below the top
    // strip. The scheme's own background is filled in first, since night and day steps are
    // compared on different colours.
    const auto strip = [this](ui::ColorScheme scheme) {
        ui::DisplayList list = content->draw({980, 680}, t += 0.01);
        ui::Bitmap bitmap(980, 64);
        bitmap.fill(CorvePalette::bg.resolve(scheme).color());
        ui::RasterRenderer().render(list, bitmap, 1);
        return bitmap;
    };
    struct Case {
        const char* name;
        Step step;
        bool leading;
    };
    for (const Case& c :
         {Case{"onboarding-close-night", Step::story(0), false}, Case{"onboarding-close-day", Step::allSet(), false},
          Case{"onboarding-close-leading", Step::story(0), true}}) {
        SCOPED_TRACE(c.name);
        ui::DesktopSettings settings;
        settings.closeOnLeading = c.leading;
        // This setting is global, so it is put back to the default after the loop.
        ui::DesktopSettings::setCurrent(settings);
        // A fresh window for each row starts the close count at 0, so the expected 1 holds every
        // time.
        window = FakeWindow{};
        show();
        at(c.step);
        advance(1.5);
        const ui::AccessibilityElement tree = content->accessibility();
        const ui::AccessibilityElement* close = tree.find("Close");
        ASSERT_NE(close, nullptr);
        // The two limits mirror each other: 60 from the left edge, and 980 − 60 = 920 on the other
        // side.
        if (c.leading)
            EXPECT_LT(close->frame.maxX(), 60);
        else
            EXPECT_GT(close->frame.minX(), 920);
        EXPECT_TRUE(ui::testing::matchesGolden(strip(OnboardingFlow::colorScheme(c.step)), c.name, 8, 0.01));
        click({close->frame.midX(), close->frame.midY()});
        EXPECT_EQ(window.closes, 1);
        // On story 0 the typed line would let an ordinary click move to story 1, so an unchanged
        // step shows that the control kept the click to itself.
        EXPECT_EQ(step(), c.step.description()) << "the click closed, it did not move the conversation";
    }
    ui::DesktopSettings::setCurrent({});
    // Without a window there is nothing to close.
    show(false);
    EXPECT_EQ(content->accessibility().find("Close"), nullptr);
}

// The flow has to give back the value it found; simply turning resizing on at the end would fail
// here.
TEST_F(FlowTest, aWindowThatWasFixedStaysFixed) {
    window.resizable = false;
    show();
    w.world.advance(0);
    w.world.advance(0);
    remove();
    EXPECT_FALSE(window.resizable);
}

TEST_F(FlowTest, withoutAWindowNothingIsSetUp) {
    show(false);
    w.world.advance(1);
    draw();
    EXPECT_EQ(step(), "coldOpen");
    // Still the fake window's starting size, so nothing reached it.
    EXPECT_EQ(window.size, (ui::Size{1280, 800}));
}

} // namespace
