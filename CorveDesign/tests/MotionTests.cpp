// Motion: the named motions and their stored exits, the choice under reduce motion, and the
// ways views and plain code animate with them.
#include "CorveDesign/CorveMotion.hpp"

#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace corve;
using ui::Animation;

namespace {

// Checks the motion table and the choice between enter, exit and reduced animations, then how that
// choice reaches plain code and views. This class swaps the process-wide desktop settings for one
// scope and puts the old ones back on the way out, even when a test leaves early. View tests set
// reduce motion through the window environment instead. They draw once so that the view's body
// stores its trigger, call the trigger, and draw again at chosen times.
class DesktopSettingsScope {
public:
    explicit DesktopSettingsScope(ui::DesktopSettings s) : saved_(ui::DesktopSettings::current()) {
        ui::DesktopSettings::setCurrent(s);
    }
    ~DesktopSettingsScope() { ui::DesktopSettings::setCurrent(saved_); }

private:
    ui::DesktopSettings saved_;
};

TEST(CorveMotion, valuesAndStoredExits) {
    struct Row {
        CorveMotion motion;
        Animation enter, exit;
    } rows[] = {
        {CorveMotion::press, Animation::easeOut(0.12), Animation::easeOut(0.084)},
        {CorveMotion::quick, Animation::spring(0.22, 1.0, 0), Animation::spring(0.154, 1.0, 0)},
        {CorveMotion::settle, Animation::spring(0.42, 0.92, 0), Animation::spring(0.294, 0.92, 0)},
        {CorveMotion::stillhold, Animation::spring(0.9, 1.0, 0), Animation::spring(0.63, 1.0, 0)},
        {CorveMotion::sunrise, Animation::timingCurve(0.45, 0, 0.2, 1, 1.2),
         Animation::timingCurve(0.45, 0, 0.2, 1, 0.84)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.motion.rawValue());
        EXPECT_EQ(r.motion.animation(), r.enter);
        // An exit keeps its curve or spring shape and shortens only the time: settle goes from
        // 0.42 to 0.294 with 0.92 unchanged.
        EXPECT_EQ(r.motion.exitAnimation(), r.exit);
        // Near, not equal, because multiplying by the ratio can differ from the stored exit time
        // in the last bits.
        EXPECT_NEAR(r.motion.exitDuration(), r.motion.duration() * CorveMotion::exitRatio, 1e-12);
    }
    EXPECT_EQ(CorveMotion(CorveMotion::press).exitDuration(), 0.084);
    EXPECT_EQ(CorveMotion(CorveMotion::settle).exitDuration(), 0.294);
    EXPECT_EQ(CorveMotion::fromRawValue("settle"), CorveMotion(CorveMotion::settle));
    EXPECT_EQ(CorveMotion::fromRawValue("Press"), std::nullopt);
}

TEST(CorveMotion, reduceMotionWinsThenExitOrEnter) {
    const Animation reduced = Animation::easeInOut(0.15);
    // The first case sets both flags, which shows that reduce motion is decided before exit and
    // that the reduced animation has no shorter exit form.
    struct Case {
        CorveMotion motion;
        bool reduce, exit;
        Animation expected;
    } cases[] = {
        {CorveMotion::stillhold, true, true, reduced},
        {CorveMotion::sunrise, true, false, reduced},
        {CorveMotion::sunrise, false, true, Animation::timingCurve(0.45, 0, 0.2, 1, 0.84)},
        {CorveMotion::quick, false, false, Animation::spring(0.22, 1.0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.motion.animation(c.reduce, c.exit), c.expected) << c.motion.rawValue();
    EXPECT_EQ(CorveMotion::reduced(), reduced);
    EXPECT_EQ(CorveDepthMotion::press(), Animation::timingCurve(0.23, 1, 0.32, 1, 0.12));
    // Release runs longer than press, 0.16 against 0.12.
    EXPECT_EQ(CorveDepthMotion::release().duration(), 0.16);
}

TEST(CorveMotion, withCorveAnimationReadsTheDesktopAtTheCall) {
    {
        // Lives only to the end of this block, so the earlier settings are back before the second
        // scope below saves them.
        DesktopSettingsScope desktop({.reduceMotion = true, .textScale = 1});
        EXPECT_TRUE(CorveMotion::systemReduceMotion());
        // The callable runs inside the call, while the chosen animation is in the current
        // transaction, and its result is passed back to the caller.
        const int got = withCorveAnimation(CorveMotion::settle, false, [] {
            EXPECT_EQ(ui::currentTransaction().animation, Animation::easeInOut(0.15));
            return 42;
        });
        EXPECT_EQ(got, 42);
    }
    DesktopSettingsScope desktop({.reduceMotion = false, .textScale = 1});
    withCorveAnimation(CorveMotion::settle, true,
                       [] { EXPECT_EQ(ui::currentTransaction().animation, Animation::spring(0.294, 0.92, 0)); });
    // A throw passes on, and the transaction in force before is back afterwards.
    EXPECT_THROW(withCorveAnimation(CorveMotion::quick, false, []() -> int { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(ui::currentTransaction().animation, std::nullopt);
}

// A badge that appears under an animation, coming in through corveTransition.
struct Badge {
    // Shared with the test, which has no other way to reach the view's state. It is empty until
    // body has run, and calling an empty std::function throws, so a draw must come first.
    std::shared_ptr<std::function<void()>> show;
    ui::View body(ui::Context& ctx) const {
        auto on = ctx.state<bool>(false);
        *show = [on] { ui::withAnimation(Animation::linear(1), [&] { on.set(true); }); };
        return ui::ZStack(
            {*on ? corveTransition(ui::Rectangle().frame(20, 20), ui::Transition::move(ui::MoveEdge::bottom))
                 : ui::EmptyView()});
    }
};

// A square whose opacity follows a value through corveAnimation.
struct Bar {
    std::shared_ptr<std::function<void()>> grow;
    ui::View body(ui::Context& ctx) const {
        // The trigger changes this state without any animation of its own; corveAnimation supplies
        // one when the value given as its last argument changes.
        auto wide = ctx.state<bool>(false);
        *grow = [wide] { wide.set(true); };
        return corveAnimation(ui::Rectangle().frame(40, 40).opacity(*wide ? 1.0 : 0.2), CorveMotion::settle, *wide);
    }
};

TEST(CorveMotion, underReduceMotionAnInsertionCrossFades) {
    for (bool reduce : {false, true}) {
        auto show = std::make_shared<std::function<void()>>();
        ui::ViewWindowContent content(Badge{show});
        ui::WindowEnvironment env;
        env.reduceMotion = reduce;
        // Set before the first draw, so the body is already built with the right reduce-motion
        // value.
        content.environmentChanged(env);
        content.draw({100, 100}, 0);
        (*show)();
        // First draw after the change, so the transition is at its very start and the layer shows
        // where the badge comes in from.
        const ui::DisplayList start = content.draw({100, 100}, 1);
        ASSERT_EQ(start.size(), 1u);
        const auto& layer = std::get<ui::Layer>(start.commands[0].variant());
        // Mapping the origin through the transform leaves just the shift, here its vertical part.
        const double dy = layer.transform.apply(ui::Point{0, 0}).y;
        if (reduce) {
            // The move to the bottom edge is replaced by a fade: no shift, and nothing visible
            // yet.
            EXPECT_EQ(layer.opacity, 0);
            EXPECT_EQ(dy, 0);
        } else {
            EXPECT_GT(dy, 20); // starts below the container's bottom edge, fully drawn
            EXPECT_EQ(layer.opacity, 1);
        }
    }
}

TEST(CorveMotion, underReduceMotionAValueChangeTakesTheShortEaseInOut) {
    for (bool reduce : {false, true}) {
        auto grow = std::make_shared<std::function<void()>>();
        ui::ViewWindowContent content(Bar{grow});
        ui::WindowEnvironment env;
        env.reduceMotion = reduce;
        content.environmentChanged(env);
        content.draw({100, 100}, 0);
        (*grow)();
        // This draw picks up the change and starts the clock at 1. At 1.2 the reduced ease of 0.15
        // s is over, while the settle spring is still moving.
        content.draw({100, 100}, 1);
        // The settle spring takes well over 0.15 s to come to rest.
        EXPECT_EQ(content.isAnimating(1.2), !reduce);
        // Only 0.1 s in, so both variants still run. This shows that the reduced case animates
        // briefly and does not jump. It is asked after the later time, so asking must not advance
        // the animation.
        EXPECT_TRUE(content.isAnimating(1.1));
    }
}

} // namespace
