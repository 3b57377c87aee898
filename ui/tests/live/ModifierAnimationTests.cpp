// Built-in modifiers drawn through the presentation: sampled at fixed frame times against the
// curve that drives them.
#include "DrawnCommands.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace ui;
using ui::testing::firstFill;
using ui::testing::firstLayer;

namespace {

using Flip = std::function<void(std::optional<Animation>)>;

// A view built from one flag; `flip` toggles it, inside withAnimation when given a curve.
struct Toggled {
    std::function<View(bool)> build;
    // Shared with the test, which has no other way to reach the state inside the view. It holds an
    // empty function until body has run, and calling that would throw, so the tests draw a frame
    // before they flip.
    std::shared_ptr<Flip> flip;
    View body(Context& ctx) const {
        auto on = ctx.state<bool>(false);
        *flip = [on](std::optional<Animation> a) {
            // The state is read when flip is called, not when the closure was made, so repeated
            // calls go back and forth.
            if (a)
                withAnimation(*a, [&] { on.set(!on.get()); });
            else
                on.set(!on.get());
        };
        return build(*on);
    }
};

// One animatable property: how to build a view for each end, and how to read the property back
// from the drawn commands. off and on are the values read at rest. The readers give -1 when the
// expected layer or fill is missing, which is outside the range of each case and so fails the
// comparison.
struct Case {
    const char* name;
    std::function<View(bool)> build;
    std::function<double(const DisplayList&)> read;
    double off, on;
    double tolerance = 1e-3;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"opacity", [](bool on) { return Rectangle().frame(40, 40).opacity(on ? 1.0 : 0.2); },
         [](const DisplayList& l) { return firstLayer(l) ? firstLayer(l)->opacity : -1.0; }, 0.2, 1.0},
        {"scale", [](bool on) { return Rectangle().frame(40, 40).scaleEffect(on ? 2.0 : 1.0); },
         [](const DisplayList& l) { return firstLayer(l) ? firstLayer(l)->transform.a : -1.0; }, 1.0, 2.0},
        {"rotation",
         [](bool on) { return Rectangle().frame(40, 40).rotationEffect(Angle::fromRadians(on ? 1.0 : 0.0)); },
         [](const DisplayList& l) {
             const Layer* layer = firstLayer(l);
             // A rotation has its cosine in a and its sine in b, so atan2 gives back the angle in
             // radians, here between 0 and 1.
             return layer ? std::atan2(layer->transform.b, layer->transform.a) : -1.0;
         },
         0.0, 1.0},
        {"fill colour",
         [](bool on) { return Rectangle().fill(on ? Color::rgb(0, 0, 1) : Color::rgb(1, 0, 0)).frame(40, 40); },
         [](const DisplayList& l) {
             const FillPath* f = firstFill(l);
             const Color* c = f ? std::get_if<Color>(&f->paint) : nullptr;
             // Red falls from 1 to 0 as blue rises, so this one component is enough to show how
             // far the blend has come.
             return c ? c->red : -1.0;
         },
         1.0, 0.0},
        {"corner radius", [](bool on) { return RoundedRectangle(on ? 20 : 0, CornerStyle::circular).frame(40, 40); },
         // The rounded outline covers less than the square; the shortfall grows with the radius squared.
         [](const DisplayList& l) {
             const FillPath* f = firstFill(l);
             // Circular corners of radius r take (4 - pi) * r * r off the square, which is solved
             // here for r. At r = 20 about 343.4 of the 1600 is missing, and 343.4 / 0.858 is 400,
             // whose root is 20. The max keeps an area slightly above 1600 from putting a negative
             // number under the root.
             return f ? std::sqrt(std::max(0.0, 1600 - f->path.area()) / (4 - 3.141592653589793)) : -1.0;
         },
         0.0, 20.0, 0.05}, // the outline is flattened before its area is taken
        {"custom shape data",
         [](bool on) {
             return PathShape({on ? 40.0 : 10.0},
                              [](const Rect& r, const std::vector<double>& d) {
                                  // The width comes from the data handed to the closure, not from
                                  // the flag, so values between 10 and 40 can reach the outline
                                  // while the data animates.
                                  return Path::rect(Rect(r.minX(), r.minY(), d.at(0), r.height()));
                              })
                 .frame(40, 40);
         },
         [](const DisplayList& l) { return firstFill(l) ? firstFill(l)->path.bounds().width() : -1.0; }, 10.0, 40.0},
    };
    return all;
}

double between(double from, double to, double fraction) { return from + (to - from) * fraction; }

// Time is whatever is passed to draw. A flip carries no time of its own: the first draw after it,
// at 1, starts the curve, so 1.25 is a quarter of the way through the one-second curve and 2.1 is
// past its end. For opacity that gives 0.2, then 0.4 at 1.25 and 0.8 at 1.75.
TEST(ModifierAnimation, FollowsTheTransactionCurveAndJumpsWithoutOne) {
    const Size size{100, 100};
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto flip = std::make_shared<Flip>();
        ViewWindowContent content(Toggled{c.build, flip});
        EXPECT_NEAR(c.read(content.draw(size, 0)), c.off, c.tolerance);
        (*flip)(Animation::linear(1));
        EXPECT_NEAR(c.read(content.draw(size, 1)), c.off, c.tolerance); // starts from what was shown
        EXPECT_NEAR(c.read(content.draw(size, 1.25)), between(c.off, c.on, 0.25), c.tolerance);
        EXPECT_TRUE(content.isAnimating(1.25));
        EXPECT_NEAR(c.read(content.draw(size, 1.75)), between(c.off, c.on, 0.75), c.tolerance);
        EXPECT_NEAR(c.read(content.draw(size, 2.1)), c.on, c.tolerance);
        EXPECT_FALSE(content.isAnimating(2.1));
        // A plain change lands at once.
        (*flip)(std::nullopt);
        EXPECT_NEAR(c.read(content.draw(size, 3)), c.off, c.tolerance);
        EXPECT_FALSE(content.isAnimating(3));
    }
}

// The flip is made without a transaction, so the only curve in play is the one attached to the
// view, keyed on the same flag that changes the property.
TEST(ModifierAnimation, ViewAnimationKeyedOnAValueFollowsItsOwnCurve) {
    const Size size{100, 100};
    const Animation curve = Animation::easeIn(1);
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto flip = std::make_shared<Flip>();
        auto build = c.build;
        ViewWindowContent content(Toggled{[build, curve](bool on) { return build(on).animation(curve, on); }, flip});
        content.draw(size, 0);
        (*flip)(std::nullopt);
        // Shows the change for the first time and so starts the curve; without this frame the
        // samples below would be measured from a later start.
        content.draw(size, 1);
        // Ease-in is not linear, so the expected values take their fraction from the curve itself,
        // at seconds since the start.
        for (double t : {0.3, 0.6})
            EXPECT_NEAR(c.read(content.draw(size, 1 + t)), between(c.off, c.on, curve.fraction(t)), c.tolerance) << t;
        EXPECT_NEAR(c.read(content.draw(size, 2.1)), c.on, c.tolerance);
    }
}

// A change that makes a view appear whose onAppear sets more state: the second rebuild within the
// same update must not hide the change from what is on screen.
struct ToggledWithAppearing {
    // Has the same shape as Toggled, but its flip ignores the curve it is given, so the view's own
    // animation is what moves the property.
    std::function<View(bool)> build;
    std::shared_ptr<Flip> flip;
    View body(Context& ctx) const {
        auto on = ctx.state<bool>(false);
        auto appeared = ctx.state<int>(0);
        *flip = [on](std::optional<Animation>) { on.set(!on.get()); };
        std::vector<View> children{build(*on)};
        // The text shows the number that its onAppear sets, so its first appearance changes state
        // that this body reads.
        if (*on) children.push_back(Text(std::to_string(*appeared)).onAppear([appeared] { appeared.set(1); }));
        // The view under test is the first child in both builds, so the text coming and going
        // after it does not shift its position.
        return ZStack(std::move(children));
    }
};

TEST(ModifierAnimation, ViewAnimationSurvivesStateSetWhileAppearing) {
    const Size size{100, 100};
    const Animation curve = Animation::linear(1);
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto flip = std::make_shared<Flip>();
        auto build = c.build;
        ViewWindowContent content(
            ToggledWithAppearing{[build, curve](bool on) { return build(on).animation(curve, on); }, flip});
        content.draw(size, 0);
        (*flip)(std::nullopt);
        // If the rebuild caused by onAppear were compared with the one just before it, the flag
        // would look unchanged and the property would already be at its end value here.
        EXPECT_NEAR(c.read(content.draw(size, 1)), c.off, c.tolerance);
        EXPECT_NEAR(c.read(content.draw(size, 1.5)), between(c.off, c.on, 0.5), c.tolerance);
        EXPECT_NEAR(c.read(content.draw(size, 2.1)), c.on, c.tolerance);
    }
}

TEST(ModifierAnimation, InterruptionContinuesFromTheValueOnScreen) {
    const Size size{100, 100};
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto flip = std::make_shared<Flip>();
        ViewWindowContent content(Toggled{c.build, flip});
        content.draw(size, 0);
        (*flip)(Animation::linear(1));
        content.draw(size, 1);
        // Measured rather than computed, so that the checks below compare with what was really
        // drawn. For opacity it is about 0.52.
        const double mid = c.read(content.draw(size, 1.4));
        // Turned back at 40 %: no jump, then a full second from there back to the start.
        (*flip)(Animation::linear(1));
        EXPECT_NEAR(c.read(content.draw(size, 1.4)), mid, c.tolerance);
        // The new curve runs from 1.4 to 2.4, so 1.9 is its middle: opacity is then halfway
        // between 0.52 and 0.2, at 0.36.
        EXPECT_NEAR(c.read(content.draw(size, 1.9)), between(mid, c.off, 0.5), c.tolerance);
        EXPECT_NEAR(c.read(content.draw(size, 2.5)), c.off, c.tolerance);
    }
}

TEST(ModifierAnimation, ReduceMotionTurnsEveryCurveIntoAShortEaseInOut) {
    const Size size{100, 100};
    const Animation reduced = Animation::easeInOut(0.15);
    Environment environment;
    environment.reduceMotion = true;
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        auto flip = std::make_shared<Flip>();
        ViewWindowContent content(Toggled{c.build, flip}, environment);
        content.draw(size, 0);
        (*flip)(Animation::spring(0.8, 0.5));
        content.draw(size, 1);
        EXPECT_NEAR(c.read(content.draw(size, 1.05)), between(c.off, c.on, reduced.fraction(0.05)), c.tolerance);
        EXPECT_NEAR(c.read(content.draw(size, 1.16)), c.on, c.tolerance);
        EXPECT_FALSE(content.isAnimating(1.16));
    }
}

// A drawn shadow in the terms of the Shadow it came from, so that tests can compare the two
// directly.
struct ShadowLayerDrawn {
    double alpha, radius, y;
};

// The shadow layers drawn before the content, lowest first.
std::vector<ShadowLayerDrawn> shadowsIn(const DisplayList& list) {
    std::vector<ShadowLayerDrawn> out;
    for (const auto& c : list.commands) {
        const auto* l = std::get_if<Layer>(&c.variant());
        if (!l) continue;
        // A shadow is recognised by its nesting: a layer holding another layer that holds a fill
        // in a plain colour. Commands without that structure, such as the content's own fill, are
        // passed over.
        const Layer* tint = firstLayer(l->content);
        const FillPath* f = tint ? firstFill(tint->content) : nullptr;
        const Color* color = f ? std::get_if<Color>(&f->paint) : nullptr;
        // The layer blurs by half the shadow's radius, so doubling gives the radius back: the soft
        // shadow, with radius 2, is drawn with a blur of 1.
        if (color) out.push_back({color->alpha, l->blurRadius * 2, l->transform.ty});
    }
    return out;
}

TEST(ModifierAnimation, ShadowListsMoveByPositionAndSurplusLayersFade) {
    const Size size{100, 100};
    // The values are colour, radius, x offset and y offset. Soft and deep differ in alpha, radius
    // and y, so each of these can be seen to move.
    const Shadow soft{Color::rgb(0, 0, 0, 0.5), 2, 0, 1}, deep{Color::rgb(0, 0, 0, 0.3), 10, 0, 6},
        ring{Color::rgb(0, 1, 0, 0.8), 4, 0, 0};
    auto flip = std::make_shared<Flip>();
    ViewWindowContent content(Toggled{[=](bool on) {
                                          return Rectangle()
                                              .fill(Color::white())
                                              .frame(40, 20)
                                              .shadows(on ? std::vector<Shadow>{deep, ring}
                                                          : std::vector<Shadow>{soft});
                                      },
                                      flip});
    auto drawn = shadowsIn(content.draw(size, 0));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_DOUBLE_EQ(drawn[0].radius, 2);

    (*flip)(Animation::linear(1));
    content.draw(size, 1);
    drawn = shadowsIn(content.draw(size, 1.5));
    ASSERT_EQ(drawn.size(), 2u);
    // Halfway from soft to deep: alpha between 0.5 and 0.3, radius between 2 and 10, y between 1
    // and 6.
    EXPECT_NEAR(drawn[0].alpha, 0.4, 1e-9); // the first layer moves to the first layer
    EXPECT_NEAR(drawn[0].radius, 6, 1e-9);
    EXPECT_NEAR(drawn[0].y, 3.5, 1e-9);
    // Half of the ring's 0.8. Its radius is already the full 4, since only the alpha of a layer
    // without a partner changes.
    EXPECT_NEAR(drawn[1].alpha, 0.4, 1e-9); // the new layer fades in where it will be
    EXPECT_NEAR(drawn[1].radius, 4, 1e-9);
    drawn = shadowsIn(content.draw(size, 2.1));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_DOUBLE_EQ(drawn[1].alpha, 0.8);

    // Back to one layer: the surplus fades out, then is gone.
    (*flip)(Animation::linear(1));
    content.draw(size, 3);
    drawn = shadowsIn(content.draw(size, 3.75));
    ASSERT_EQ(drawn.size(), 2u);
    // Three quarters of the fade is over, leaving a quarter of 0.8.
    EXPECT_NEAR(drawn[1].alpha, 0.2, 1e-9);
    // The layer must leave the list once the curve has ended, not stay in it fully transparent.
    EXPECT_EQ(shadowsIn(content.draw(size, 4.1)).size(), 1u);
}

} // namespace
