#include "ui/motion/Presentation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace ui;

namespace {

constexpr std::uint64_t card = 11, knobA = 21, knobB = 22;

Transaction animated(Animation a) { return {a, false}; }

TEST(PresentationByIdentity, ChangesMoveUnderTheirTransactionAndJumpWithout) {
    Presentation p;
    const Rect a(0, 0, 100, 50), b(100, 0, 200, 50);
    p.beginUpdate(0, {});
    EXPECT_EQ(p.present(card, Presentation::frame, a), a);
    p.endUpdate();

    p.beginUpdate(1, animated(Animation::linear(1)));
    EXPECT_EQ(p.present(card, Presentation::frame, b), a); // starts where it was
    EXPECT_EQ(p.present(card, Presentation::opacity, 1.0), 1.0);
    p.endUpdate();
    EXPECT_TRUE(p.isAnimating(1.5));
    p.setFrameTime(1.5);
    EXPECT_EQ(p.present(card, Presentation::frame, b), Rect(50, 0, 150, 50));

    // Interrupted half way by a change without animation: it jumps to the new value.
    p.beginUpdate(1.5, {});
    EXPECT_EQ(p.present(card, Presentation::frame, a), a);
    p.endUpdate();
    EXPECT_FALSE(p.isAnimating(1.5));

    // Interrupted by an animated change: it continues from what is on screen.
    p.beginUpdate(2, animated(Animation::linear(1)));
    p.present(card, Presentation::frame, b);
    p.endUpdate();
    p.setFrameTime(2.5);
    p.present(card, Presentation::frame, b);
    p.beginUpdate(2.5, animated(Animation::linear(1)));
    EXPECT_EQ(p.present(card, Presentation::frame, a), Rect(50, 0, 150, 50));
    p.endUpdate();
    p.setFrameTime(3.0);
    EXPECT_EQ(p.present(card, Presentation::frame, a), Rect(25, 0, 125, 50));
}

TEST(PresentationByIdentity, ViewAnimationsWinUnlessSwitchedOffAndGoneViewsAreForgotten) {
    Presentation p;
    p.beginUpdate(0, {});
    p.present(card, Presentation::opacity, 0.0);
    p.present(knobA, Presentation::opacity, 0.0);
    p.endUpdate();
    EXPECT_EQ(p.entryCount(), 2u);

    // `.animation(curve, value)` on a plain change.
    p.beginUpdate(1, {});
    p.pushImplicitAnimation(Animation::linear(2));
    p.present(card, Presentation::opacity, 1.0);
    p.popImplicitAnimation();
    p.endUpdate(); // knobA was not drawn: it left the tree
    EXPECT_EQ(p.entryCount(), 1u);
    p.setFrameTime(2);
    EXPECT_DOUBLE_EQ(p.present(card, Presentation::opacity, 1.0), 0.5);

    // withoutAnimation switches the view's own animation off too.
    p.beginUpdate(3, {std::nullopt, true});
    p.pushImplicitAnimation(Animation::linear(2));
    EXPECT_EQ(p.present(card, Presentation::opacity, 0.0), 0.0);
    p.popImplicitAnimation();
    p.endUpdate();
}

// Whether anything shown is moving, update after update and at any time asked, later or earlier:
// values that start moving, jump, start again, stop being drawn while they move, or are drawn as
// another type under the same property.
TEST(PresentationByIdentity, IsAnimatingWhileAnyValueShownMoves) {
    const Rect a(0, 0, 100, 50), b(100, 0, 200, 50);
    struct Step {
        const char* name;
        double at;
        std::optional<Animation> animation;
        std::function<void(Presentation&)> draw;
        std::vector<std::pair<double, bool>> asked; // a time, and whether it is animating then
    };
    const auto knobs = [](double opacity) {
        return [opacity](Presentation& p) {
            p.present(knobA, Presentation::opacity, opacity);
            p.present(knobB, Presentation::custom, 0.0);
        };
    };
    // The card at `frame`, the knobs as they first were.
    const auto cardAt = [&](const Rect& frame) {
        return [&, frame](Presentation& p) {
            p.present(card, Presentation::frame, frame);
            knobs(0)(p);
        };
    };
    const std::vector<Step> steps{
        {"first drawing", 0, {}, cardAt(a), {{0, false}, {5, false}}},
        {"the card moves", 1, Animation::linear(1), cardAt(b), {{1.5, true}, {1.2, true}, {2, false}, {2.5, false}}},
        {"the card jumps back", 2.2, {}, cardAt(a), {{2.3, false}}},
        {"the card moves again", 3, Animation::linear(2), cardAt(b), {{3.5, true}}},
        {"the card goes while it moves, a knob fades in",
         4,
         Animation::linear(0.25),
         knobs(1),
         {{4.1, true}, {4.5, false}}},
        {"the other knob's value moves",
         5,
         Animation::linear(2),
         [](Presentation& p) {
             p.present(knobA, Presentation::opacity, 1.0);
             p.present(knobB, Presentation::custom, 1.0);
         },
         {{5.5, true}}},
        {"that value drawn as another type",
         5.5,
         Animation::linear(2),
         [&](Presentation& p) {
             p.present(knobA, Presentation::opacity, 1.0);
             p.present(knobB, Presentation::custom, a);
         },
         {{5.6, false}}},
        {"which then moves",
         6,
         Animation::linear(1),
         [&](Presentation& p) {
             p.present(knobA, Presentation::opacity, 1.0);
             p.present(knobB, Presentation::custom, b);
         },
         {{6.5, true}, {7, false}}},
    };
    Presentation p;
    for (const Step& step : steps) {
        p.beginUpdate(step.at, step.animation ? animated(*step.animation) : Transaction{});
        step.draw(p);
        p.endUpdate();
        for (const auto& [time, moving] : step.asked)
            EXPECT_EQ(p.isAnimating(time), moving) << step.name << " at " << time;
    }
}

TEST(PresentationTransitions, InsertionAndRemovalWithGhostsAndReduceMotion) {
    const Rect container(0, 0, 400, 300), frame(100, 100, 100, 50);
    DisplayList drawing;
    drawing.fill(Path::rect(frame), Color::black());
    Presentation p;
    // The first tree appears as it is.
    p.beginUpdate(0, animated(Animation::linear(1)));
    EXPECT_EQ(p.presentTransition(card, Transition::opacity(), frame, container, drawing), TransitionEffect{});
    p.endUpdate();

    // A view inserted under an animated change comes in from its insertion look.
    const auto fromBottom = Transition::move(MoveEdge::bottom).combined(Transition::opacity());
    p.beginUpdate(1, animated(Animation::linear(1)));
    p.presentTransition(card, Transition::opacity(), frame, container, drawing);
    const auto start = p.presentTransition(knobA, fromBottom, frame, container, drawing);
    EXPECT_EQ(start.opacity, 0);
    EXPECT_EQ(start.offset, (Point{0, 200})); // just below the container
    p.endUpdate();
    p.setFrameTime(1.5);
    const auto mid = p.presentTransition(knobA, fromBottom, frame, container, drawing);
    EXPECT_DOUBLE_EQ(mid.opacity, 0.5);
    EXPECT_DOUBLE_EQ(mid.offset.y, 100);

    // Removed under an animation: it stays on screen as a ghost while it fades.
    p.setFrameTime(2);
    p.beginUpdate(2, animated(Animation::linear(1)));
    p.presentTransition(card, Transition::opacity(), frame, container, drawing);
    p.presentTransition(knobA, fromBottom, frame, container, drawing);
    p.endUpdate();
    p.beginUpdate(3, animated(Animation::linear(1)));
    p.endUpdate(); // neither view drawn any more
    p.setFrameTime(3.25);
    auto ghosts = p.ghosts();
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(ghosts[0].identity, card);
    EXPECT_DOUBLE_EQ(ghosts[0].effect.opacity, 0.75);
    EXPECT_EQ(ghosts[1].drawing, drawing);
    EXPECT_DOUBLE_EQ(ghosts[1].effect.offset.y, 50);
    p.setFrameTime(4.1);
    EXPECT_TRUE(p.ghosts().empty());
    EXPECT_FALSE(p.isAnimating(4.1));

    // Under reduce motion the move becomes a 0.15 s cross-fade.
    p.beginUpdate(5, animated(Animation::spring(0.5, 1)), true);
    const auto reduced = p.presentTransition(knobB, fromBottom, frame, container, drawing);
    p.endUpdate();
    EXPECT_EQ(reduced.offset, (Point{0, 0}));
    EXPECT_EQ(reduced.opacity, 0);
    EXPECT_TRUE(p.isAnimating(5.14));
    EXPECT_FALSE(p.isAnimating(5.15));

    // Removed without animation: gone at once.
    p.beginUpdate(6, {});
    p.endUpdate();
    EXPECT_TRUE(p.ghosts().empty());
}

// A cross-fade inside a view with its own animation, made by a change that carries a long one: the
// view that leaves fades out under the scope's animation, as the one that comes in fades in, and is
// gone when that ends. A scope that did not change leaves the change's animation in force.
TEST(PresentationTransitions, ARemovedViewLeavesUnderItsScopesAnimation) {
    const Rect container(0, 0, 400, 300), frame(100, 100, 100, 50);
    DisplayList drawing;
    drawing.fill(Path::rect(frame), Color::black());
    constexpr std::uint64_t scope = 5;
    Presentation p;
    auto draw = [&](std::uint64_t view, bool changed) {
        p.enterAnimationScope(scope, changed, Animation::easeOut(0.16));
        if (changed) p.pushImplicitAnimation(Animation::easeOut(0.16));
        const auto effect = p.presentTransition(view, Transition::opacity(), frame, container, drawing);
        if (changed) p.popImplicitAnimation();
        p.leaveAnimationScope();
        return effect;
    };
    p.beginUpdate(0, {});
    draw(knobA, false);
    p.endUpdate();

    p.beginUpdate(1, animated(Animation::linear(1.2)));
    EXPECT_EQ(draw(knobB, true).opacity, 0);
    p.endUpdate(); // knobA left
    p.setFrameTime(1.1);
    ASSERT_EQ(p.ghosts().size(), 1u);
    EXPECT_LT(p.ghosts()[0].effect.opacity, 0.2);
    EXPECT_GT(draw(knobB, true).opacity, 0.8);
    p.setFrameTime(1.17);
    EXPECT_TRUE(p.ghosts().empty()) << "still fading with the change's 1.2 s";

    // The scope's value unchanged: the view goes under the change's animation.
    p.beginUpdate(2, {});
    draw(knobA, false);
    p.endUpdate();
    p.beginUpdate(3, animated(Animation::linear(1.2)));
    p.endUpdate();
    p.setFrameTime(3.6);
    ASSERT_EQ(p.ghosts().size(), 1u);
    EXPECT_DOUBLE_EQ(p.ghosts()[0].effect.opacity, 0.5);
}

TEST(PresentationMatchedGeometry, TheKnobGlidesAndResizesToTheNewCell) {
    Presentation p;
    const Rect day(3, 3, 60, 26), month(130, 3, 80, 26);
    p.beginUpdate(0, {});
    EXPECT_EQ(p.presentMatched(1, "knob", knobA, day), day);
    p.endUpdate();
    p.beginUpdate(1, animated(Animation::easeInOut(0.15)));
    EXPECT_EQ(p.presentMatched(1, "knob", knobB, month), day);
    p.endUpdate();
    p.setFrameTime(1.075); // half way in time, and an ease-in-out is half way there too
    const Rect mid = p.presentMatched(1, "knob", knobB, month);
    EXPECT_NEAR(mid.minX(), 66.5, 1e-6);
    EXPECT_NEAR(mid.width(), 70, 1e-6);
    p.setFrameTime(1.2);
    EXPECT_EQ(p.presentMatched(1, "knob", knobB, month), month);
    // Another space with the same id is its own element.
    EXPECT_EQ(p.presentMatched(2, "knob", knobA, day), day);
}

TEST(PresentationDrawing, NodesReadThroughTheCurrentPresentation) {
    EXPECT_EQ(presented(card, Presentation::opacity, 0.3), 0.3); // none in force: as it is
    Presentation p;
    p.beginUpdate(0, {});
    {
        PresentationScope scope(&p);
        presented(card, Presentation::opacity, 0.0);
    }
    p.endUpdate();
    p.beginUpdate(1, animated(Animation::linear(1)));
    {
        PresentationScope scope(&p);
        EXPECT_EQ(presented(card, Presentation::opacity, 1.0), 0.0);
    }
    p.endUpdate();
    EXPECT_EQ(currentPresentation(), nullptr);
}

TEST(PresentationDrawing, TransitionLookAndMatchedTransform) {
    const Rect frame(10, 20, 100, 50);
    DisplayList d;
    d.fill(Path::rect(frame), Color::black());
    EXPECT_EQ(applyTransitionEffect(d, frame, {}), d);
    const auto faded = applyTransitionEffect(d, frame, {0.25, 0.5, {0.5, 0.5}, {0, 10}});
    ASSERT_EQ(faded.size(), 1u);
    const auto& layer = std::get<Layer>(faded.commands[0].variant());
    EXPECT_EQ(layer.opacity, 0.25);
    // Scaled about the centre (60, 45), then moved down 10.
    EXPECT_EQ(layer.transform.apply(Point{10, 20}), (Point{35, 42.5}));
    EXPECT_EQ(layer.transform.apply(Point{60, 45}), (Point{60, 55}));

    const auto t = transformBetween({0, 0, 10, 10}, {100, 50, 20, 5});
    EXPECT_EQ(t.apply(Point{10, 10}), (Point{120, 55}));
}

} // namespace
