#include "ui/Interaction.hpp"
#include "ui/ViewWindowContent.hpp"
#include "ui/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

PointerEvent at(PointerEvent::Kind kind, Point p) {
    PointerEvent e;
    e.kind = kind;
    e.location = p;
    return e;
}

struct Counter {
    int taps = 0;
    int presses = 0;
    std::vector<bool> hovers;
};

struct Panel {
    std::shared_ptr<Counter> counter;
    bool keyDisabled = false;
    View body(Context& ctx) const {
        auto shown = ctx.state<bool>(false);
        auto c = counter;
        View key = onPress(Text(std::string("Back")).frame(100, 40), [](bool) {}, [c] { ++c->presses; });
        View toggle = onHover(onTapGesture(Rectangle().frame(40, 24), [c, shown] {
                                  ++c->taps;
                                  withAnimation(Animation::linear(1), [&] { shown.set(!shown.get()); });
                              }),
                              [c](bool in) { c->hovers.push_back(in); });
        View badge = *shown ? transition(Rectangle().frame(20, 20), Transition::opacity()) : EmptyView();
        return VStack({key.disabled(keyDisabled), toggle, badge});
    }
};

const InteractionRegion* regionAt(ViewWindowContent& w, Point p) { return w.router().hitTest(p); }

TEST(ViewInput, TapHoverPressAndTheDisabledRuleThroughViews) {
    auto counter = std::make_shared<Counter>();
    ViewWindowContent content(Panel{counter, false});
    content.draw({200, 200}, 0);
    const auto regions = interactionRegions(*content.host().root());
    ASSERT_EQ(regions.size(), 2u);
    const Point keyCentre = regions[0].shape.bounds().center();
    const Point toggleCentre = regions[1].shape.bounds().center();

    content.pointer(at(PointerEvent::Kind::down, keyCentre));
    content.pointer(at(PointerEvent::Kind::up, keyCentre));
    EXPECT_EQ(counter->presses, 1);
    content.pointer(at(PointerEvent::Kind::move, toggleCentre));
    content.pointer(at(PointerEvent::Kind::down, toggleCentre));
    content.pointer(at(PointerEvent::Kind::up, toggleCentre));
    EXPECT_EQ(counter->taps, 1);
    EXPECT_EQ(counter->hovers, (std::vector<bool>{true}));

    // The same key in a disabled subtree: no press, no action, no focus, no accessibility action.
    ViewWindowContent disabled(Panel{counter, true});
    disabled.draw({200, 200}, 0);
    disabled.pointer(at(PointerEvent::Kind::down, keyCentre));
    disabled.pointer(at(PointerEvent::Kind::up, keyCentre));
    disabled.key(KeyEvent::down(Key::tab));
    disabled.key(KeyEvent::down(Key::space));
    EXPECT_EQ(counter->presses, 1);
    ASSERT_NE(regionAt(disabled, keyCentre), nullptr);
    EXPECT_FALSE(regionAt(disabled, keyCentre)->enabled);
    const auto tree = disabled.accessibility();
    const auto* back = tree.find("Back");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->traits.has(AccessibilityTraits::button));
    EXPECT_FALSE(back->perform());
}

TEST(ViewAnimation, AStateChangeInsideWithAnimationAnimatesTheDrawing) {
    auto counter = std::make_shared<Counter>();
    ViewWindowContent content(Panel{counter, false});
    content.draw({200, 200}, 0);
    const Point toggleCentre = interactionRegions(*content.host().root())[1].shape.bounds().center();
    content.pointer(at(PointerEvent::Kind::down, toggleCentre));
    content.pointer(at(PointerEvent::Kind::up, toggleCentre));
    auto opacityOfLayer = [](const DisplayList& list) -> std::optional<double> {
        for (const auto& c : list.commands)
            if (const auto* l = std::get_if<Layer>(&c.variant())) return l->opacity;
        return std::nullopt;
    };
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 10)), 0.0);  // inserted: fades in
    EXPECT_TRUE(content.isAnimating(10.5));
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 10.5)), 0.5);
    EXPECT_FALSE(content.isAnimating(11.01));
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 11.01)), std::nullopt);

    // Tapped again (the stack moved up to make room): it leaves, drawn on top of the tree while
    // it fades out.
    const Point moved = interactionRegions(*content.host().root())[1].shape.bounds().center();
    content.pointer(at(PointerEvent::Kind::down, moved));
    content.pointer(at(PointerEvent::Kind::up, moved));
    EXPECT_EQ(counter->taps, 2);
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 20)), std::nullopt);  // not yet faded at all
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 20.25)), 0.75);
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 21.1)), std::nullopt);
}

}  // namespace
