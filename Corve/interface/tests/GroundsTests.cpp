/*
 * Checks the window grounds and the title bar through what they draw, lay out and schedule,
 * without opening a real window. Most tests render a view at a fixed size in a ViewHarness, then
 * compare its whole display list with a reference, search that list for one paint, or read frames
 * back by id. The live-light test instead drives a ViewWindowContent, giving it an environment and
 * one draw at time 0 before asking about animation.
 */
#include "Corve/interface/Grounds.hpp"

#include "CorveDesign/CorveLight.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace corve;

namespace {

// Collects the commands of type T in drawing order, descending into nested layers; when T is
// ui::Layer, an outer layer comes before those inside it. The pointers refer into the list passed
// in, so the caller must keep that list in a named variable while using them.
template <class T>
std::vector<const T*> commandsOf(const ui::DisplayList& list) {
    std::vector<const T*> out;
    std::function<void(const ui::DisplayList&)> walk = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands) {
            if (const auto* t = std::get_if<T>(&c.variant())) out.push_back(t);
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) walk(layer->content);
        }
    };
    walk(list);
    return out;
}

TEST(CanopyGround, staticIgnoresMovingAndIntensity) {
    const ui::DisplayList reference = ui::ViewHarness(CorveLight::canopy(), {300, 200}).displayList();
    for (auto [moving, intensity] : {std::pair{false, 1.0}, std::pair{true, 0.2}, std::pair{true, 5.0}}) {
        ui::ViewHarness h(CanopyGround{false, moving, intensity}, {300, 200});
        EXPECT_EQ(h.displayList(), reference) << moving << " " << intensity;
    }
}

TEST(CanopyGround, liveLightMovesOnlyWhenMoving) {
    // A visible, active window: a moving light asks its window's clock for frames, a still one
    // (moving false) never does.
    for (bool moving : {false, true}) {
        ui::ViewWindowContent content(CanopyGround{true, moving, 0.7});
        ui::WindowEnvironment env;
        env.isActive = true;
        env.isVisible = true;
        content.environmentChanged(env);
        content.draw({300, 200}, 0);
        EXPECT_EQ(content.isAnimating(0), moving);
        // The moving light's next step is due a light frame later, not at once; the frame that
        // step draws asks for the window's drawing when it arrives.
        const auto next = content.nextFrameTime(0);
        ASSERT_EQ(next.has_value(), moving);
        if (next) {
            EXPECT_GT(*next, 0.0);
        }
    }
}

TEST(DawnGround, darkGlowRisesFromTheBottomEdgeAndFadesBeforeThreeQuarters) {
    ui::Environment dark;
    dark.colorScheme = ui::ColorScheme::dark;
    ui::ViewHarness h(DawnGround{}, {1000, 600}, dark);
    const ui::DisplayList list = h.displayList();
    const auto fills = commandsOf<ui::FillPath>(list);
    const ui::RadialGradient* glow = nullptr;
    // With several radial gradients the last one drawn wins, and the null check below stops the
    // test if there are none.
    for (const auto* f : fills)
        if (const auto* g = std::get_if<ui::RadialGradient>(&f->paint)) glow = g;
    ASSERT_NE(glow, nullptr);
    const ui::Point centre = glow->transform.apply(ui::Point{0, 0});
    EXPECT_EQ(centre, (ui::Point{500, 600}));
    EXPECT_DOUBLE_EQ(glow->endRadius, 900);
    // The transform squashes the circle into an ellipse: the 900 radius spans only 420 vertically,
    // which is 0.7 of the 600 height.
    const ui::Point below = glow->transform.apply(ui::Point{0, glow->endRadius});
    EXPECT_NEAR(below.y - centre.y, 420, 1e-9);
    ASSERT_FALSE(glow->stops.empty());
    for (const auto& stop : glow->stops)
        if (stop.location >= 0.75) {
            EXPECT_EQ(stop.color.alpha, 0);
        }
    EXPECT_NEAR(glow->stops.front().color.alpha, 0.45, 1e-9);

    ui::ViewHarness light(DawnGround{}, {1000, 600});
    EXPECT_EQ(light.displayList(), ui::ViewHarness(CorveLight::dawn(), {1000, 600}).displayList());
}

TEST(FullWindowTitleBar, fiftyTwoHighWithTheCentreCentredBesideWideTrailingContent) {
    struct Case {
        double trailingWidth;
        double contentHeight;
    };
    // A 400 wide trailing view separates true centring from centring in the leftover space, which
    // would put the middle near 300 instead of 500. The 90 high one is taller than the bar, so it
    // shows that content cannot stretch the row.
    for (const Case c : {Case{20, 10}, Case{400, 10}, Case{60, 90}}) {
        ui::View bar = FullWindowTitleBar{ui::Text(std::string("Centre")).id("centre"),
                                          ui::Rectangle().frame(c.trailingWidth, c.contentHeight).id("trailing")};
        // The spacer takes up the rest of the 300 height, so the bar's measured height is its own.
        ui::ViewHarness h(ui::VStack({bar.id("bar"), ui::Spacer()}).frame(1000, 300, ui::Alignment::top()),
                          {1000, 300});
        const ui::Rect centre = h.frameOfId("centre");
        EXPECT_NEAR(centre.midX(), 500, 0.5) << c.trailingWidth;
        const ui::Rect trailing = h.frameOfId("trailing");
        EXPECT_LE(trailing.maxX(), 1000 - FullWindowTitleBar::kPadding + 1e-9);
        EXPECT_NEAR(trailing.maxX(), 1000 - FullWindowTitleBar::kPadding, 1e-9); // at the slot's trailing edge
        // The bar's row: 52 high whatever its content.
        EXPECT_NEAR(h.frameOfId("bar").height(), FullWindowTitleBar::kHeight, 1e-9) << c.contentHeight;
    }
}

} // namespace
