// State changed by actions that run while the window content updates (onChange), and views'
// own animations of values that move frames: sampled at fixed frame times.
#include "DrawnCommands.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;
using ui::testing::firstFill;
using ui::testing::firstLayer;

namespace {

double opacity(const DisplayList& l) { return firstLayer(l) ? firstLayer(l)->opacity : -1.0; }
double left(const DisplayList& l) { return firstFill(l) ? firstFill(l)->path.bounds().minX() : -1.0; }
double between(double from, double to, double fraction) { return from + (to - from) * fraction; }

struct Handles {
    std::function<void()> trigger;          // changes the watched value, without animation
    std::function<void(double)> setOpacity; // without animation
};

// A square whose opacity an onChange action sets under a linear animation when `trigger` changes.
struct FadedByAction {
    std::shared_ptr<Handles> handles;
    View body(Context& ctx) const {
        auto trigger = ctx.state<int>(0);
        auto level = ctx.state<double>(0.2);
        handles->trigger = [trigger] { trigger.set(trigger.get() + 1); };
        handles->setOpacity = [level](double v) { level.set(v); };
        return Rectangle().frame(40, 40).opacity(*level).onChange<int>(*trigger, [level](const int&, const int&) {
            withAnimation(Animation::linear(1), [&] { level.set(1.0); });
        });
    }
};

TEST(ActionAnimation, OnChangeUnderAnimationMovesFromTheScreenAndLeavesLaterChangesAlone) {
    const Size size{100, 100};
    auto handles = std::make_shared<Handles>();
    ViewWindowContent content(FadedByAction{handles});
    EXPECT_NEAR(opacity(content.draw(size, 0)), 0.2, 1e-3);

    handles->trigger();
    // The action's change starts from what was drawn, as if made between this frame and the next.
    EXPECT_NEAR(opacity(content.draw(size, 1)), 0.2, 1e-3);
    const double start = opacity(content.draw(size, 1.01));
    EXPECT_NEAR(start, 0.2, 0.02);
    EXPECT_NEAR(opacity(content.draw(size, 1.51)), between(0.2, 1.0, 0.5), 0.02);
    EXPECT_NEAR(opacity(content.draw(size, 2.1)), 1.0, 1e-3);
    EXPECT_FALSE(content.isAnimating(2.1));

    // A later change made without animation shows at once: the action's animation was used up.
    handles->setOpacity(0.5);
    EXPECT_NEAR(opacity(content.draw(size, 3)), 0.5, 1e-3);
    EXPECT_NEAR(opacity(content.draw(size, 3.2)), 0.5, 1e-3);
    EXPECT_FALSE(content.isAnimating(3.2));
}

// Triggered under the very animation the action uses, the action's change moves with the change
// that ran it, from the same frame.
TEST(ActionAnimation, OnChangeUnderTheTriggersOwnAnimationMovesInTheSameFrame) {
    const Size size{100, 100};
    auto handles = std::make_shared<Handles>();
    ViewWindowContent content(FadedByAction{handles});
    content.draw(size, 0);
    withAnimation(Animation::linear(1), [&] { handles->trigger(); });
    EXPECT_NEAR(opacity(content.draw(size, 1)), 0.2, 1e-3);
    EXPECT_NEAR(opacity(content.draw(size, 1.5)), between(0.2, 1.0, 0.5), 1e-3);
    EXPECT_NEAR(opacity(content.draw(size, 2.1)), 1.0, 1e-3);
}

// The same action, and a change without animation made before the next frame after it.
TEST(ActionAnimation, ChangeRightAfterTheActionsAnimationEndsStillShowsAtOnce) {
    const Size size{100, 100};
    auto handles = std::make_shared<Handles>();
    ViewWindowContent content(FadedByAction{handles});
    content.draw(size, 0);
    handles->trigger();
    for (double t = 1; t < 2.2; t += 0.1) content.draw(size, t);
    handles->setOpacity(0.3);
    EXPECT_NEAR(opacity(content.draw(size, 2.25)), 0.3, 1e-3);
}

// What an appear action sets under an animation is part of the first frame; its animation must not
// carry over to the next change.
struct ShownByAppear {
    std::shared_ptr<Handles> handles;
    View body(Context& ctx) const {
        auto level = ctx.state<double>(0.2);
        handles->setOpacity = [level](double v) { level.set(v); };
        return Rectangle().frame(40, 40).opacity(*level).onAppear(
            [level] { withAnimation(Animation::linear(1), [&] { level.set(1.0); }); });
    }
};

TEST(ActionAnimation, AppearActionsAnimationDoesNotReachALaterChange) {
    const Size size{100, 100};
    auto handles = std::make_shared<Handles>();
    ViewWindowContent content(ShownByAppear{handles});
    EXPECT_NEAR(opacity(content.draw(size, 0)), 1.0, 1e-3);
    handles->setOpacity(0.5);
    EXPECT_NEAR(opacity(content.draw(size, 1)), 0.5, 1e-3);
    EXPECT_FALSE(content.isAnimating(1));
}

struct Slider {
    std::shared_ptr<std::function<void()>> flip;
    View body(Context& ctx) const {
        auto on = ctx.state<bool>(false);
        *flip = [on] { on.set(!on.get()); };
        return Rectangle().frame(40, 40).offset(*on ? 50 : 0, 0).animation(Animation::linear(1), *on);
    }
};

// Frames are presented before the tree is drawn; a view's own animation must reach them too.
TEST(ActionAnimation, ViewAnimationMovesAnOffset) {
    const Size size{200, 100};
    auto flip = std::make_shared<std::function<void()>>();
    ViewWindowContent content(Slider{flip});
    const double from = left(content.draw(size, 0));
    (*flip)();
    EXPECT_NEAR(left(content.draw(size, 1)), from, 1e-3);
    EXPECT_NEAR(left(content.draw(size, 1.5)), from + 25, 1e-3);
    EXPECT_NEAR(left(content.draw(size, 2.1)), from + 50, 1e-3);
    // Changed back under no animation of its own but the view's, the same.
    (*flip)();
    content.draw(size, 3);
    EXPECT_NEAR(left(content.draw(size, 3.25)), from + 50 - 12.5, 1e-3);
}

} // namespace
