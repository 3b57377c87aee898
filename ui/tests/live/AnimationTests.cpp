#include "ui/motion/Animatable.hpp"
#include "ui/motion/Animation.hpp"
#include "ui/motion/FrameClock.hpp"
#include "ui/motion/Transition.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ui;

namespace {

// The cubic Bézier of a timing curve at parameter s, written out on its own.
Point bezierAt(Point c1, Point c2, double s) {
    const double u = 1 - s;
    auto axis = [&](double p1, double p2) { return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s; };
    return {axis(c1.x, c2.x), axis(c1.y, c2.y)};
}

TEST(AnimationCurves, SampledAtFixedTimesFollowTheirBezier) {
    struct Case {
        Animation animation;
        Point c1, c2;
    };
    const Case cases[] = {
        {Animation::easeIn(0.3), {0.42, 0}, {1, 1}},
        {Animation::easeOut(0.12), {0, 0}, {0.58, 1}},
        {Animation::easeInOut(0.15), {0.42, 0}, {0.58, 1}},
        {Animation::timingCurve(0.45, 0, 0.2, 1, 1.2), {0.45, 0}, {0.2, 1}},
        {Animation::timingCurve(0.23, 1, 0.32, 1, 0.16), {0.23, 1}, {0.32, 1}},
    };
    for (const auto& c : cases) {
        for (double s : {0.1, 0.25, 0.5, 0.8, 0.95}) {
            const Point p = bezierAt(c.c1, c.c2, s);
            EXPECT_NEAR(c.animation.fraction(p.x * c.animation.duration()), p.y, 1e-6)
                << "curve " << c.c1.x << "," << c.c1.y << " s=" << s;
        }
        EXPECT_EQ(c.animation.fraction(0), 0);
        EXPECT_EQ(c.animation.fraction(c.animation.duration()), 1);
        EXPECT_EQ(c.animation.fraction(c.animation.duration() * 3), 1);
    }
    const auto linear = Animation::linear(2);
    EXPECT_DOUBLE_EQ(linear.fraction(0.5), 0.25);
    EXPECT_DOUBLE_EQ(linear.fractionVelocity(1), 0.5);
}

TEST(AnimationCurves, ZeroAndNonsenseDurationsFinishAtOnce) {
    for (const auto& a :
         {Animation::linear(0), Animation::easeInOut(-1), Animation::spring(0, 1), Animation::easeOut(std::nan(""))}) {
        EXPECT_EQ(a.fraction(0.001), 1);
        EXPECT_EQ(a.settlingDuration(), 0);
    }
}

TEST(AnimationSprings, CriticallyDampedFollowsItsFormulaAndSettlesWithoutOvershoot) {
    const auto quick = Animation::spring(0.22, 1.0);
    const double w = 2 * std::numbers::pi / 0.22;
    for (double t : {0.01, 0.05, 0.1, 0.2}) EXPECT_NEAR(quick.fraction(t), 1 - std::exp(-w * t) * (1 + w * t), 1e-9);
    // (1 + wt) e^{-wt} = 1e-3 at wt ≈ 9.233.
    EXPECT_NEAR(quick.settlingDuration(), 9.233 / w, 0.005);
    double highest = 0;
    for (double t = 0; t < 1; t += 0.001) highest = std::max(highest, quick.fraction(t));
    EXPECT_LE(highest, 1.0);
    EXPECT_EQ(quick.fraction(quick.settlingDuration()), 1);
}

TEST(AnimationSprings, UnderdampedOvershootsThenSettles) {
    const auto settle = Animation::spring(0.42, 0.92);
    double highest = 0;
    for (double t = 0; t < settle.settlingDuration(); t += 0.001) highest = std::max(highest, settle.fraction(t));
    EXPECT_GT(highest, 1.0);
    EXPECT_LT(highest, 1.01); // "slight"
    EXPECT_LT(settle.settlingDuration(), 1.0);
    const auto loose = Animation::spring(0.5, 0.3);
    highest = 0;
    for (double t = 0; t < 2; t += 0.001) highest = std::max(highest, loose.fraction(t));
    EXPECT_GT(highest, 1.3);
    // Overdamped: slower than critical, never past the target.
    const auto stiff = Animation::spring(0.3, 2.0);
    for (double t = 0.01; t < 1; t += 0.01) {
        EXPECT_LE(stiff.fraction(t), 1.0);
        EXPECT_LE(stiff.fraction(t), Animation::spring(0.3, 1.0).fraction(t) + 1e-12);
    }
}

TEST(AnimationReduceMotion, EveryMotionBecomesOneShortEaseInOutAndEveryTransitionACrossFade) {
    for (const auto& a :
         {Animation::spring(0.9, 1), Animation::timingCurve(0.45, 0, 0.2, 1, 1.2), Animation::linear(3)}) {
        EXPECT_EQ(a.forReduceMotion(true), Animation::easeInOut(0.15));
        EXPECT_EQ(a.forReduceMotion(false), a);
    }
    const auto move = Transition::move(MoveEdge::bottom).combined(Transition::scale(0.5));
    EXPECT_EQ(move.forReduceMotion(true), Transition::opacity());
    EXPECT_EQ(move.forReduceMotion(false), move);
}

TEST(AnimatedValues, InterruptedCurveContinuesFromTheValueOnScreen) {
    AnimatedValue<double> v(0);
    v.set(100, Animation::linear(1), 10);
    EXPECT_DOUBLE_EQ(v.value(10.5), 50);
    v.set(0, Animation::linear(1), 10.5);
    EXPECT_DOUBLE_EQ(v.value(10.5), 50);
    EXPECT_DOUBLE_EQ(v.value(11.0), 25);
    EXPECT_DOUBLE_EQ(v.value(11.5), 0);
    EXPECT_FALSE(v.isAnimating(11.5));
    // Without an animation the value jumps.
    v.set(7, std::nullopt, 12);
    EXPECT_EQ(v.value(12), 7);
}

TEST(AnimatedValues, InterruptedSpringKeepsItsPositionAndVelocity) {
    AnimatedValue<Point> p({0, 0});
    const auto spring = Animation::spring(0.42, 0.92);
    p.set({100, 0}, spring, 0);
    const Point at = p.value(0.08);
    const double vx = p.velocityAt(0.08)[0];
    EXPECT_GT(vx, 100);
    p.set({100, 200}, spring, 0.08);
    EXPECT_NEAR(p.value(0.08).x, at.x, 1e-9);
    EXPECT_NEAR(p.velocityAt(0.08)[0], vx, 1e-6);
    EXPECT_NEAR(p.velocityAt(0.08)[1], 0, 1e-9);
    // It still settles on the new target.
    EXPECT_FALSE(p.isAnimating(5));
    EXPECT_EQ(p.value(5), (Point{100, 200}));
}

struct TestShadow {
    Color color;
    double radius = 0;
    Point offset;
    friend bool operator==(const TestShadow&, const TestShadow&) = default;
};

} // namespace

template <>
struct ui::Animatable<TestShadow> {
    static void write(const TestShadow& s, AnimatableData& out) {
        Animatable<Color>::write(s.color, out);
        out.insert(out.end(), {s.radius, s.offset.x, s.offset.y});
    }
    static TestShadow read(const TestShadow& like, const double*& p) {
        TestShadow s;
        s.color = Animatable<Color>::read(like.color, p);
        s.radius = p[0];
        s.offset = {p[1], p[2]};
        p += 3;
        return s;
    }
    static TestShadow faded(TestShadow s) {
        s.color = s.color.withAlpha(0);
        return s;
    }
};

namespace {

TEST(AnimatableInterpolation, ShadowListsPairByPositionAndSurplusLayersFade) {
    const TestShadow a{Color::rgb(0, 0, 0, 0.5), 2, {0, 1}};
    const TestShadow b{Color::rgb(0, 0, 0, 0.3), 10, {0, 6}};
    const TestShadow ring{Color::rgb(0, 1, 0, 0.8), 4, {0, 0}};
    const std::vector<TestShadow> one{a}, two{b, ring};

    const auto mid = interpolate(one, two, 0.5);
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_NEAR(mid[0].radius, 6, 1e-12);
    EXPECT_NEAR(mid[0].color.alpha, 0.4, 1e-12);
    // The new layer comes in where it will be, only fainter, in its own colour.
    EXPECT_NEAR(mid[1].radius, 4, 1e-12);
    EXPECT_NEAR(mid[1].color.alpha, 0.4, 1e-12);
    EXPECT_NEAR(mid[1].color.green, 1, 1e-12);
    EXPECT_EQ(interpolate(one, two, 1), two);

    const auto leaving = interpolate(two, one, 0.75);
    ASSERT_EQ(leaving.size(), 2u);
    EXPECT_NEAR(leaving[1].color.alpha, 0.2, 1e-12);
    EXPECT_EQ(interpolate(two, one, 1), one); // the surplus is gone at the end

    // The same through an animated value that is interrupted half way.
    AnimatedValue<std::vector<TestShadow>> shadows(one);
    shadows.set(two, Animation::linear(1), 0);
    EXPECT_EQ(shadows.value(0.5).size(), 2u);
    shadows.set(one, Animation::linear(1), 0.5);
    EXPECT_NEAR(shadows.value(0.5)[1].color.alpha, 0.4, 1e-12);
    EXPECT_EQ(shadows.value(2), one);
}

TEST(AnimatableInterpolation, ColoursGradientsAndGeometry) {
    // Premultiplied: red to clear stays red while it fades.
    const Color half = interpolate(Color::rgb(1, 0, 0, 1), Color::clear(), 0.5);
    EXPECT_NEAR(half.red, 1, 1e-12);
    EXPECT_NEAR(half.alpha, 0.5, 1e-12);
    EXPECT_EQ(interpolate(Color::hex(0x1E5B43), Color::hex(0x7FC8A2), 0), Color::hex(0x1E5B43));

    // Stops pair by position; the shorter list repeats its last stop.
    const std::vector<GradientStop> two{{Color::black(), 0}, {Color::white(), 1}};
    const std::vector<GradientStop> three{{Color::black(), 0}, {Color::rgb(1, 0, 0), 0.5}, {Color::black(), 1}};
    const auto g = interpolate(two, three, 0.5);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_NEAR(g[1].location, 0.75, 1e-12);
    EXPECT_NEAR(g[2].color.red, 0.5, 1e-12);
    EXPECT_EQ(interpolate(two, three, 1), three);

    EXPECT_EQ(interpolate(Rect(0, 0, 10, 10), Rect(10, 20, 30, 40), 0.5), Rect(5, 10, 20, 25));
    EXPECT_EQ(interpolate(Size{0, 10}, Size{10, 0}, 0.3), (Size{3, 7}));
    EXPECT_NEAR(interpolate(Angle::degrees(0), Angle::degrees(90), 0.5).toDegrees(), 45, 1e-12);
}

struct ArchLike {
    double drawn = 0;
    double rise = 0;
    AnimatableData animatableData() const { return {drawn, rise}; }
    void setAnimatableData(const AnimatableData& d) {
        drawn = d[0];
        rise = d[1];
    }
};

TEST(AnimatableInterpolation, CustomAnimatableDataOfShapes) {
    AnimatedValue<ArchLike> mark(ArchLike{0.53, 1});
    mark.set(ArchLike{1, 1}, Animation::linear(1.2), 0);
    EXPECT_NEAR(mark.value(0.6).drawn, 0.765, 1e-12);
    EXPECT_EQ(mark.value(0.6).rise, 1);
}

TEST(Transitions, EffectsAtTheOuterEnd) {
    const Rect container(0, 0, 400, 300);
    const Rect frame(100, 200, 50, 40);
    using P = Transition::Phase;
    struct Case {
        Transition transition;
        P phase;
        TransitionEffect expected;
    };
    const Case cases[] = {
        {Transition::identity(), P::insertion, {}},
        {Transition::opacity(), P::removal, {0, 1, {0.5, 0.5}, {}}},
        {Transition::move(MoveEdge::bottom), P::insertion, {1, 1, {0.5, 0.5}, {0, 100}}},
        {Transition::move(MoveEdge::top), P::removal, {1, 1, {0.5, 0.5}, {0, -240}}},
        {Transition::move(MoveEdge::leading), P::insertion, {1, 1, {0.5, 0.5}, {-150, 0}}},
        {Transition::slide(), P::removal, {1, 1, {0.5, 0.5}, {300, 0}}},
        {Transition::scale(0.3, {0, 1}).combined(Transition::opacity()), P::insertion, {0, 0.3, {0, 1}, {}}},
        {Transition::asymmetric(Transition::opacity(), Transition::offset(5, 6)),
         P::removal,
         {1, 1, {0.5, 0.5}, {5, 6}}},
        {Transition::asymmetric(Transition::opacity(), Transition::offset(5, 6)), P::insertion, {0, 1, {0.5, 0.5}, {}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].transition.effect(cases[i].phase, frame, container), cases[i].expected) << "case " << i;
}

TEST(FrameClocks, TickOnTheRunLoopOnlyWhileFramesAreWanted) {
    platform::sim::SimTimeline timeline;
    platform::sim::SimRunLoop loop(timeline);
    FrameClock clock(
        loop, [&] { return timeline.loopTime(); }, 0.01);
    std::vector<double> frames;
    int more = 3;
    auto sub = clock.onFrame([&](double t) {
        frames.push_back(t);
        if (--more > 0) clock.requestFrame();
    });
    clock.requestFrame();
    loop.advance(0.1);
    ASSERT_EQ(frames.size(), 3u);
    // The first at once (no frame came an interval before it), then one an interval apart.
    EXPECT_NEAR(frames[0], 0, 1e-9);
    EXPECT_NEAR(frames[2], 0.02, 1e-9);
    // Idle: the timer is gone, nothing waits on the loop.
    EXPECT_EQ(loop.pendingCount(), 0u);

    // Paused while hidden: the request waits for the window to show again.
    clock.setPaused(true);
    clock.requestFrame();
    loop.advance(0.1);
    EXPECT_EQ(frames.size(), 3u);
    clock.setPaused(false);
    loop.advance(0.015);
    EXPECT_EQ(frames.size(), 4u);

    // A dropped subscription hears nothing more.
    sub.reset();
    clock.requestFrame();
    loop.advance(0.1);
    EXPECT_EQ(frames.size(), 4u);
}

TEST(FrameClocks, AFrameAskedForLaterWakesTheLoopOnceWhenDue) {
    platform::sim::SimTimeline timeline;
    platform::sim::SimRunLoop loop(timeline);
    FrameClock clock(
        loop, [&] { return timeline.loopTime(); }, 0.01);
    std::vector<double> frames;
    auto sub = clock.onFrame([&](double t) { frames.push_back(t); });
    clock.requestFrameAt(0.25);
    clock.requestFrameAt(0.5); // a later request leaves the earlier one standing
    EXPECT_TRUE(clock.wantsFrame());
    // One timer, not a tick every 10 ms on the way.
    EXPECT_EQ(loop.pendingCount(), 1u);
    loop.advance(0.2);
    EXPECT_TRUE(frames.empty());
    loop.advance(0.1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0], 0.25, 1e-9);
    EXPECT_FALSE(clock.wantsFrame());
    EXPECT_EQ(loop.pendingCount(), 0u);

    // Hidden when it falls due: the frame waits and comes once the window shows again.
    clock.requestFrameAt(0.4);
    clock.setPaused(true);
    loop.advance(1);
    EXPECT_EQ(frames.size(), 1u);
    clock.setPaused(false);
    loop.advance(0.001);
    EXPECT_EQ(frames.size(), 2u);

    // A frame wanted at once goes first; the later one still comes when due.
    clock.requestFrameAt(timeline.loopTime() + 0.5);
    clock.requestFrame();
    loop.advance(0.02);
    EXPECT_EQ(frames.size(), 3u);
    loop.advance(0.5);
    EXPECT_EQ(frames.size(), 4u);

    // Asked for at once, again and again (a figure rolling frame after frame): one frame an
    // interval after the last, not a busy loop.
    auto again = clock.onFrame([&](double t) {
        if (frames.size() < 8) clock.requestFrameAt(t);
    });
    clock.requestFrameAt(timeline.loopTime());
    loop.advance(0.001);
    ASSERT_EQ(frames.size(), 5u);
    loop.advance(0.0085);
    EXPECT_EQ(frames.size(), 5u);
    loop.advance(0.001);
    EXPECT_EQ(frames.size(), 6u);
    loop.advance(0.1);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_NEAR(frames[7] - frames[6], 0.01, 1e-6);
}

TEST(FrameClocks, APictureDrawnInAFrameThatShowedNothingIsShownInTheSameWakeUp) {
    platform::sim::SimTimeline timeline;
    platform::sim::SimRunLoop loop(timeline);
    FrameClock clock(
        loop, [&] { return timeline.loopTime(); }, 0.01);
    // A light steps every 0.05 s: its step shows nothing and draws a picture that arrives on a
    // later turn of the loop and asks for a frame to show it.
    std::vector<double> steps, shown;
    bool pictureWaiting = false;
    auto sub = clock.onFrame([&](double t) {
        if (pictureWaiting) {
            pictureWaiting = false;
            shown.push_back(t);
            return;
        }
        steps.push_back(t);
        clock.nothingShown();
        loop.post([&] {
            pictureWaiting = true;
            clock.requestFrame();
        });
        clock.requestFrameAt(t + 0.05);
    });
    clock.requestFrameAt(0.05);
    loop.advance(0.32);
    ASSERT_EQ(steps.size(), 6u);
    ASSERT_EQ(shown.size(), 6u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i], 0.05 * static_cast<double>(i + 1), 1e-9);
        EXPECT_EQ(shown[i], steps[i]) << "shown a frame interval after its step";
    }
    sub.reset();

    // Frames that show nothing never come faster than two an interval: one that asks for the
    // next itself (an animation that changes nothing on screen) keeps the interval, and so does
    // one that came early to show what was asked for after the one before.
    struct Case {
        const char* name;
        bool asksItself;
        std::size_t most; // frames in 0.1 s
    };
    for (const Case& c : {Case{"asks within the frame", true, 11}, Case{"asked after each frame", false, 22}}) {
        std::vector<double> frames;
        auto each = clock.onFrame([&](double t) {
            frames.push_back(t);
            clock.nothingShown();
            if (c.asksItself)
                clock.requestFrame();
            else
                loop.post([&] { clock.requestFrame(); });
        });
        clock.requestFrame();
        loop.advance(0.1);
        EXPECT_GE(frames.size(), 10u) << c.name;
        EXPECT_LE(frames.size(), c.most) << c.name;
        each.reset();
        loop.advance(0.1); // the last request runs out
    }
}

TEST(FrameClocks, DriveAnAnimatedValueStepByStep) {
    FrameClock clock;
    AnimatedValue<double> opacity(0);
    std::vector<double> seen;
    auto sub = clock.onFrame([&](double t) {
        seen.push_back(opacity.value(t));
        if (opacity.isAnimating(t)) clock.requestFrame();
    });
    opacity.set(1, Animation::easeInOut(0.15), 0);
    clock.requestFrame();
    for (int i = 1; clock.wantsFrame() && i < 100; ++i) clock.tick(i / 60.0);
    ASSERT_EQ(seen.size(), 9u); // frames up to and including the first at rest (9/60 = 0.15)
    EXPECT_EQ(seen.back(), 1);
    EXPECT_NEAR(seen[4], Animation::easeInOut(0.15).fraction(5 / 60.0), 1e-12);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
}

} // namespace
