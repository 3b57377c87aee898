/*
 * Feeds view trees pointer and key events and hand-picked draw times through ViewWindowContent,
 * then checks the element tree, the display list or shared counters. The usual path is draw,
 * event, a handler that changes state, and another draw, which rebuilds the tree and starts an
 * animation at the time passed to it; later draws at chosen times therefore give exact values.
 * Views report through shared pointers, and some hand out a function that sets their inner state.
 * Focus, hit areas, accessibility and preferred height are checked in the same way.
 */
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

PointerEvent at(PointerEvent::Kind kind, Point p) {
    PointerEvent e;
    e.kind = kind;
    e.location = p;
    return e;
}

// One Counter may serve two contents in a test, so its totals run on: a disabled panel is checked
// by presses staying at 1.
struct Counter {
    int taps = 0;
    int presses = 0;
    std::vector<bool> hovers;
};

// Yields exactly two interaction regions in stack order, the key at index 0 and the toggle at
// index 1. The tests index them that way, and the badge adds none, so keep the order when adding
// views.
struct Panel {
    std::shared_ptr<Counter> counter;
    bool keyDisabled = false;
    View body(Context& ctx) const {
        auto shown = ctx.state<bool>(false);
        auto c = counter;
        View key = Text(std::string("Back")).frame(100, 40).onPress([](bool) {}, [c] { ++c->presses; });
        View toggle = Rectangle()
                          .frame(40, 24)
                          .onTapGesture([c, shown] {
                              ++c->taps;
                              // The inner lambda may capture by reference because withAnimation
                              // runs it before returning; the tap handler itself outlives body and
                              // so copies c and shown.
                              withAnimation(Animation::linear(1), [&] { shown.set(!shown.get()); });
                          })
                          .onHover([c](bool in) { c->hovers.push_back(in); });
        // The transition sits on the badge alone, so a tap fades it in and the next tap fades it
        // out.
        View badge = *shown ? Rectangle().frame(20, 20).transition(Transition::opacity()) : EmptyView();
        return VStack({key.disabled(keyDisabled), toggle, badge});
    }
};

const InteractionRegion* regionAt(ViewWindowContent& w, Point p) { return w.router().hitTest(p); }

TEST(ViewInput, TapHoverPressAndTheDisabledRuleThroughViews) {
    auto counter = std::make_shared<Counter>();
    ViewWindowContent content(Panel{counter, false});
    content.draw({200, 200}, 0);
    const auto regions = interactionRegions(*content.host().root());
    // An ASSERT, because the indexing below would run past the end with fewer regions.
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
    // A single entry: the down and up at the same point neither repeat the hover nor end it.
    EXPECT_EQ(counter->hovers, (std::vector<bool>{true}));

    // The same key in a disabled subtree: no press, no action, no focus, no accessibility action.
    ViewWindowContent disabled(Panel{counter, true});
    disabled.draw({200, 200}, 0);
    // keyCentre was measured in the other content, and holds here because the views, the window
    // size and the initial state that set the layout are the same.
    disabled.pointer(at(PointerEvent::Kind::down, keyCentre));
    disabled.pointer(at(PointerEvent::Kind::up, keyCentre));
    disabled.key(KeyEvent::down(Key::tab));
    disabled.key(KeyEvent::down(Key::space));
    EXPECT_EQ(counter->presses, 1);
    // The disabled key is still found under the pointer, with enabled false, and so is not skipped
    // by the hit test.
    ASSERT_NE(regionAt(disabled, keyCentre), nullptr);
    EXPECT_FALSE(regionAt(disabled, keyCentre)->enabled);
    const auto tree = disabled.accessibility();
    const auto* back = tree.find("Back");
    // Disabling keeps the element and its button trait in the accessibility tree; only its action
    // is refused.
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->traits.has(AccessibilityTraits::button));
    EXPECT_FALSE(back->perform());
}

TEST(ViewInput, ADisabledButtonUnderAnEnabledHoverTakesNoPress) {
    auto counter = std::make_shared<Counter>();
    // The order of modifiers matters: disabled() covers the button inside it, while onHover() is
    // applied outside and stays enabled.
    View key =
        Button(Rectangle().frame(100, 40), [counter] { ++counter->presses; }).disabled().onHover([counter](bool in) {
            counter->hovers.push_back(in);
        });
    ViewWindowContent content(key);
    content.draw({200, 200}, 0);
    // The 100 by 40 button is centred in the 200 by 200 window, so it spans 50 to 150 across and
    // 80 to 120 down.
    const Point centre{100, 100};
    content.pointer(at(PointerEvent::Kind::move, centre));
    content.pointer(at(PointerEvent::Kind::down, centre));
    content.pointer(at(PointerEvent::Kind::up, centre));
    EXPECT_EQ(counter->presses, 0);
    EXPECT_EQ(counter->hovers, (std::vector<bool>{true})); // the hover help still follows the pointer
}

TEST(ViewAnimation, AStateChangeInsideWithAnimationAnimatesTheDrawing) {
    auto counter = std::make_shared<Counter>();
    ViewWindowContent content(Panel{counter, false});
    content.draw({200, 200}, 0);
    const Point toggleCentre = interactionRegions(*content.host().root())[1].shape.bounds().center();
    content.pointer(at(PointerEvent::Kind::down, toggleCentre));
    content.pointer(at(PointerEvent::Kind::up, toggleCentre));
    // Gives the opacity of the first layer, or nullopt when there is none. The nullopt covers two
    // cases below: a badge drawn in full needs no layer, and a badge that has gone draws nothing.
    auto opacityOfLayer = [](const DisplayList& list) -> std::optional<double> {
        for (const auto& c : list.commands)
            if (const auto* l = std::get_if<Layer>(&c.variant())) return l->opacity;
        return std::nullopt;
    };
    // The tap carries no time, so the fade counts from this draw at 10: with a linear second, 10.5
    // gives 0.5 and 11.01 is past the end.
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 10)), 0.0); // inserted: fades in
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
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 20)), std::nullopt); // not yet faded at all
    // A quarter of the linear second has passed since the draw at 20, so 1 - 0.25 is left.
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 20.25)), 0.75);
    EXPECT_EQ(opacityOfLayer(content.draw({200, 200}, 21.1)), std::nullopt);
}

} // namespace

namespace {

// Shows whether the place around it has focus.
struct FocusProbe {
    std::string name;
    View body(Context& ctx) const { return Text(name + (ctx.environment().isFocused ? " focused" : " idle")); }
};

// Both fields share one binding and differ in the value they stand for, 1 or 2; an empty optional
// means neither has focus. Focus moved by Tab is written to the shared optional, and a value the
// owner writes there moves the focus.
struct Form {
    std::shared_ptr<int> actions;
    std::shared_ptr<std::optional<int>> field; // which field the owner wants focused
    View body(Context&) const {
        auto a = actions;
        auto f = field;
        Binding<std::optional<int>> binding([f] { return *f; }, [f](std::optional<int> v) { *f = v; });
        // The style turns the pressed state into a text, so that shows() can look for it in the
        // tree.
        ButtonStyle style = [](const ButtonConfiguration& c) {
            return VStack({c.label, Text(std::string(c.isPressed ? "down" : "up"))});
        };
        return VStack({
            Button(
                View(FocusProbe{"ok"}), [a] { ++*a; }, style)
                .frame(120, 60),
            View(FocusProbe{"first"}).frame(120, 30).focused(binding, 1),
            View(FocusProbe{"second"}).frame(120, 30).focused(binding, 2),
        });
    }
};

// Compares the whole text, and sees the tree as the last draw left it, so draw after an event
// before asking.
bool shows(ViewWindowContent& w, const std::string& text) {
    return w.host().root()->find([&](const Element& e) { return e.kind == ViewKind::text && e.text() == text; }) !=
           nullptr;
}

// Kept whole while its inputs are equal: focus reaching or leaving its place still shows.
struct KeptField {
    std::string name;
    View body(Context&) const { return View(FocusProbe{name}).frame(120, 30).focusable(); }
    // Compares the name alone. Focus is no member, so the two sides are equal even when focus has
    // moved, which is the case the test below needs.
    friend bool operator==(const KeptField&, const KeptField&) = default;
};

TEST(ViewButtons, FocusShowsInComponentsKeptForTheirEqualInputs) {
    ViewWindowContent content(VStack({KeptField{"a"}, KeptField{"b"}}));
    content.draw({300, 300}, 0);
    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 300}, 0.1);
    EXPECT_TRUE(shows(content, "a focused"));
    EXPECT_TRUE(shows(content, "b idle"));
    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 300}, 0.2);
    EXPECT_TRUE(shows(content, "a idle"));
    EXPECT_TRUE(shows(content, "b focused"));
}

TEST(ViewButtons, PressedLookActionFocusAndSpace) {
    auto actions = std::make_shared<int>(0);
    auto field = std::make_shared<std::optional<int>>();
    ViewWindowContent content(Form{actions, field});
    content.draw({300, 300}, 0);
    // The button comes first in the stack, so its region has index 0.
    const Point button = interactionRegions(*content.host().root())[0].shape.bounds().center();

    content.pointer(at(PointerEvent::Kind::down, button));
    // Drawn between down and up, since the pressed look would otherwise be gone before the tree is
    // read.
    content.draw({300, 300}, 0.1);
    EXPECT_TRUE(shows(content, "down"));
    content.pointer(at(PointerEvent::Kind::up, button));
    content.draw({300, 300}, 0.2);
    EXPECT_TRUE(shows(content, "up"));
    EXPECT_EQ(*actions, 1);

    // Tab focuses the button; the views inside it see isFocused; Space presses it.
    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 300}, 0.3);
    EXPECT_TRUE(shows(content, "ok focused"));
    EXPECT_TRUE(shows(content, "first idle"));
    content.key(KeyEvent::down(Key::space));
    EXPECT_EQ(*actions, 2);

    // Tab on to the field bound to the value 1: the owner's binding follows.
    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 300}, 0.4);
    EXPECT_EQ(*field, 1);
    EXPECT_TRUE(shows(content, "ok idle"));
    EXPECT_TRUE(shows(content, "first focused"));

    // The owner asks for the second field.
    *field = 2;
    // The write above goes straight to the shared optional and past any view state, so the tree
    // has to be marked for rebuilding by hand.
    content.host().invalidate();
    // The request gets two draws to take effect: focus is moved in answer to the binding, and the
    // probes' texts must then be built again with the new isFocused.
    content.draw({300, 300}, 0.5);
    content.draw({300, 300}, 0.6);
    EXPECT_TRUE(shows(content, "second focused"));
    EXPECT_TRUE(shows(content, "first idle"));
    // Asked for none: focus goes.
    *field = std::nullopt;
    content.host().invalidate();
    content.draw({300, 300}, 0.7);
    content.draw({300, 300}, 0.8);
    EXPECT_FALSE(content.router().focused());
}

} // namespace

namespace {

// body stores the flip in the shared function, so a test must draw once before it calls it.
struct Track {
    std::shared_ptr<std::function<void()>> flip;
    View body(Context& ctx) const {
        auto on = ctx.state<bool>(false);
        *flip = [on] { withAnimation(Animation::linear(1), [&] { on.set(!on.get()); }); };
        // The knob travels 40 - 24 = 16 points between the two alignments. Its fixed id is what
        // ties the knob of the old tree to that of the new one.
        return ZStack(*on ? Alignment::trailing() : Alignment::leading(),
                      {Rectangle().frame(40, 24), Rectangle().frame(24, 24).id("knob")})
            .frame(40, 24);
    }
};

TEST(ViewAnimation, PositionsMoveByIdentityBetweenTheOldTreeAndTheNew) {
    auto flip = std::make_shared<std::function<void()>>();
    ViewWindowContent content(Track{flip});
    // Reads the frame in the tree, which holds the position in mid-flight and not only the final
    // one; -1 means that the knob was not found.
    auto knobX = [&] {
        const Element* e =
            content.host().root()->find([](const Element& x) { return x.explicitId == Identity("knob"); });
        return e ? e->frame.minX() : -1.0;
    };
    content.draw({40, 24}, 0);
    EXPECT_EQ(knobX(), 0);
    (*flip)();
    // The move starts at this draw, at 5, so 5.5 is half way and 6.1 is past the end.
    content.draw({40, 24}, 5);
    EXPECT_EQ(knobX(), 0); // starts where it was
    const DisplayList mid = content.draw({40, 24}, 5.5);
    EXPECT_DOUBLE_EQ(knobX(), 8); // half of the 16-point travel
    // The frame alone would not prove that the drawing follows it, so the path is looked up too.
    // The width of 24 tells the knob from the 40-point track.
    bool drawnThere = false;
    for (const auto& c : mid.commands)
        if (const auto* f = std::get_if<FillPath>(&c.variant()))
            drawnThere = drawnThere || (f->path.bounds().width() == 24 && f->path.bounds().minX() == 8);
    EXPECT_TRUE(drawnThere);
    EXPECT_TRUE(content.isAnimating(5.5));
    content.draw({40, 24}, 6.1);
    EXPECT_EQ(knobX(), 16);
    // A change without animation moves it at once.
    content.host().invalidate();
    // No state has changed, so the rebuild must leave the knob at 16 and not start the move again.
    content.draw({40, 24}, 7);
    EXPECT_EQ(knobX(), 16);
}

} // namespace

namespace {

TEST(ViewInput, ContentShapeAndPassThrough) {
    auto taps = std::make_shared<int>(0);
    struct Screen {
        std::shared_ptr<int> taps;
        View body(Context&) const {
            auto t = taps;
            View round = Rectangle().frame(100, 100).contentShape(Shape::ellipse()).onTapGesture([t] { ++*t; });
            // A decoration over it that must not take the click.
            View glass = Rectangle().frame(100, 100).onTapGesture([t] { *t += 100; }).allowsHitTesting(false);
            // The glass comes last and so lies on top. It adds 100 where the round view adds 1, so
            // the total tells which of them took a click.
            return ZStack({round, glass});
        }
    };
    ViewWindowContent content(Screen{taps});
    content.draw({100, 100}, 0);
    auto click = [&](Point p) {
        content.pointer(at(PointerEvent::Kind::down, p));
        content.pointer(at(PointerEvent::Kind::up, p));
    };
    click({5, 5}); // inside the frame, outside the circle
    // (5, 5) is about 63.6 points from the centre (50, 50), beyond the radius of 50.
    EXPECT_EQ(*taps, 0);
    click({50, 50});
    EXPECT_EQ(*taps, 1);
}

// Rows scrolled out of a list, and what a clip shape or a hidden view leaves undrawn, take no click:
// the click goes to what is drawn there instead.
TEST(ViewInput, ClicksFollowWhatIsDrawnAroundScrollViewsClipsAndHiddenViews) {
    auto tapped = std::make_shared<std::vector<std::string>>();
    struct Screen {
        std::shared_ptr<std::vector<std::string>> tapped;
        View body(Context&) const {
            auto t = tapped;
            auto tappable = [t](std::string name, double height) {
                return Rectangle().frame(200, height).onTapGesture([t, name] { t->push_back(name); });
            };
            std::vector<View> rows;
            for (int i = 0; i < 20; ++i) rows.push_back(tappable("row" + std::to_string(i), 20));
            // The binding reports 100 whatever is written to it, so the list cannot scroll during
            // the test. With rows 20 high, 100 / 20 makes row 5 the first one shown.
            View list = ScrollView(VStack(HorizontalAlignment::leading, 0.0, std::move(rows)), Axis::vertical,
                                   Binding<double>([] { return 100.0; }, [](double) {}))
                            .frame(200, 100);
            // A clipped square: only its top half shows. A hidden one shows nothing.
            View clipped = tappable("clipped", 40).frame(200, 20, Alignment::top()).clipped();
            View hidden = tappable("hidden", 20).hidden();
            // From the top: plain 0 to 40, list 40 to 140, plain 140 to 180, clipped 180 to 200,
            // hidden 200 to 220, plain 220 to 260. The sum equals the window height of 260, so the
            // points below need no offset; keep the two in step.
            return VStack(HorizontalAlignment::leading, 0.0,
                          {Rectangle().frame(200, 40), list, Rectangle().frame(200, 40), clipped, hidden,
                           Rectangle().frame(200, 40)});
        }
    };
    ViewWindowContent content(Screen{tapped});
    content.draw({200, 260}, 0);
    auto click = [&](Point p) {
        content.pointer(at(PointerEvent::Kind::down, p));
        content.pointer(at(PointerEvent::Kind::up, p));
    };
    // The list spans 40...140 and shows rows 5 to 9; rows 0 to 4 lie above it, 10 on below it.
    struct Case {
        // Uncut, row n would start at 40 + 20n - 100: row 4 at 20, which y = 30 would hit, and row
        // 10 at 140, which y = 150 would hit. The clipped square would reach from 180 to 220, so y
        // = 210 tests its cut half as well as the hidden view.
        Point at;
        std::vector<std::string> taps;
    } const cases[] = {
        {{100, 30}, {}},           // row 4, scrolled away above the list
        {{100, 5}, {}},            // row 3, further up
        {{100, 150}, {}},          // row 10, below the list
        {{100, 175}, {}},          // row 11
        {{100, 45}, {"row5"}},     // the first row shown
        {{100, 135}, {"row9"}},    // the last row shown
        {{100, 185}, {"clipped"}}, // the clipped square's drawn half
        {{100, 210}, {}},          // the hidden square, under the clipped square's cut half
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a click which should reach nothing is compared with an
        // empty list.
        tapped->clear();
        click(c.at);
        EXPECT_EQ(*tapped, c.taps) << c.at.x << "," << c.at.y;
    }
}

TEST(ViewInput, ModifierFormsChainLikeTheFunctions) {
    auto taps = std::make_shared<int>(0);
    struct Screen {
        std::shared_ptr<int> taps;
        View body(Context&) const {
            auto t = taps;
            // A rectangle has no text to be named by, so the label given here is what find("Dial")
            // matches.
            AccessibilityInfo dial;
            dial.label = "Dial";
            View round = Rectangle()
                             .frame(100, 100)
                             .contentShape(Shape::ellipse())
                             .onTapGesture([t] { ++*t; })
                             .accessibility(dial);
            View glass = Rectangle().frame(100, 100).onTapGesture([t] { *t += 100; }).allowsHitTesting(false);
            return ZStack({round, glass});
        }
    };
    ViewWindowContent content(Screen{taps});
    content.draw({100, 100}, 0);
    auto click = [&](Point p) {
        content.pointer(at(PointerEvent::Kind::down, p));
        content.pointer(at(PointerEvent::Kind::up, p));
    };
    click({5, 5});
    EXPECT_EQ(*taps, 0);
    click({50, 50});
    EXPECT_EQ(*taps, 1);
    EXPECT_NE(content.accessibility().find("Dial"), nullptr);
}

// Like Track, it fills in its function when body runs, so choose can be called only after the
// first draw.
struct Picker {
    std::shared_ptr<std::function<void(int)>> choose;
    View body(Context& ctx) const {
        auto selected = ctx.state<int>(0);
        *choose = [selected](int i) { withAnimation(Animation::linear(1), [&] { selected.set(i); }); };
        std::vector<View> cells;
        for (int i = 0; i < 3; ++i) {
            // Only the selected cell holds a knob, and it has the same name and number in
            // whichever cell it is. That pair links the knob that disappears to the one that
            // appears, although they sit in cells with different ids.
            View knob = *selected == i ? Rectangle().frame(60, 20).matchedGeometryEffect("knob", 7) : EmptyView();
            cells.push_back(ZStack({knob}).frame(60, 20).id(i));
        }
        return HStack(VerticalAlignment::center, 0.0, std::move(cells));
    }
};

TEST(ViewAnimation, MatchedGeometryGlidesTheKnobBetweenCells) {
    auto choose = std::make_shared<std::function<void(int)>>();
    ViewWindowContent content(Picker{choose});
    auto knobX = [](const DisplayList& list) {
        // The knob is drawn moved by a layer while it glides, in place otherwise.
        for (const auto& c : list.commands) {
            // The layer's shift is relative to the knob's resting place in the third cell, at 60 *
            // 2 = 120: half way, a shift of -60 gives 60. This holds only for a glide that ends in
            // the third cell.
            if (const auto* l = std::get_if<Layer>(&c.variant())) return l->transform.apply(Point{0, 0}).x + 60 * 2;
            if (const auto* f = std::get_if<FillPath>(&c.variant())) return f->path.bounds().minX();
        }
        return -1.0;
    };
    EXPECT_EQ(knobX(content.draw({180, 20}, 0)), 0);
    (*choose)(2);
    // This draw sets the start of the glide at 1; 1.5 is then half of the linear second.
    content.draw({180, 20}, 1);
    EXPECT_NEAR(knobX(content.draw({180, 20}, 1.5)), 60, 1e-9); // half way from the first cell to the third
    EXPECT_EQ(knobX(content.draw({180, 20}, 2.1)), 120);
}

// Asks for a move from the bottom edge over a slow spring, so that the test can tell both from the
// short fade that replaces them.
struct Badge {
    std::shared_ptr<std::function<void()>> show;
    View body(Context& ctx) const {
        auto on = ctx.state<bool>(false);
        *show = [on] { withAnimation(Animation::spring(0.9, 1), [&] { on.set(true); }); };
        return ZStack({*on ? Rectangle().frame(20, 20).transition(Transition::move(MoveEdge::bottom)) : EmptyView()});
    }
};

TEST(ViewAnimation, UnderReduceMotionAnInsertionIsAShortCrossFade) {
    auto show = std::make_shared<std::function<void()>>();
    ViewWindowContent content(Badge{show});
    WindowEnvironment env;
    env.reduceMotion = true;
    // Set before the first draw, so the insertion happens with reduce motion already on.
    content.environmentChanged(env);
    content.draw({100, 100}, 0);
    (*show)();
    const DisplayList start = content.draw({100, 100}, 1);
    // An ASSERT, because the next line reads the first command; std::get would also throw if that
    // were no Layer.
    ASSERT_EQ(start.size(), 1u);
    const auto& layer = std::get<Layer>(start.commands[0].variant());
    EXPECT_EQ(layer.opacity, 0);
    EXPECT_TRUE(layer.transform.isIdentity() || layer.transform.apply(Point{0, 0}) == (Point{0, 0})); // no move
    // These two checks bracket the end of the fade between 0.14 and 0.16 s after the draw at 1,
    // far short of the 0.9 asked for.
    EXPECT_TRUE(content.isAnimating(1.14));
    EXPECT_FALSE(content.isAnimating(1.16));
}

} // namespace

namespace {

TEST(ViewWindowContents, PreferredHeightAtAWidth) {
    struct Popover {
        View body(Context&) const {
            return VStack(HorizontalAlignment::center, 0.0,
                          {Rectangle().frame(std::nullopt, 120), Rectangle().frame(std::nullopt, 60)});
        }
    };
    ViewWindowContent content{View(Popover{})};
    // Asked without any draw before it. The heights add up to 120 + 60 with no spacing, and the
    // rectangles name no width, so the given 320 comes back.
    const auto size = content.preferredSize(320);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->height, 180);
    EXPECT_EQ(size->width, 320);
}

} // namespace

namespace {

TEST(ViewAccessibility, CombinedSwitchHiddenDecorationAndTexts) {
    struct Row {
        std::shared_ptr<bool> on;
        View body(Context&) const {
            auto flag = on;
            AccessibilityInfo sw;
            sw.value = *on ? "On" : "Off";
            sw.addTraits = AccessibilityTraits::toggle;
            // Combining folds the row's children into one element, which takes its label from the
            // text inside; that is why "Sounds" finds the switch though no label is set.
            sw.children = AccessibilityChildren::combine;
            // Registered under the default name, which makes it the action that perform() runs.
            sw.actions.push_back({std::string(AccessibilityAction::defaultName), [flag] { *flag = !*flag; }});
            AccessibilityInfo hidden;
            hidden.hidden = true;
            return VStack({Text(std::string("Settings")),
                           HStack({Text(std::string("Sounds")), Rectangle().frame(40, 24)}).accessibility(sw),
                           Text(std::string("decoration")).accessibility(hidden)});
        }
    };
    auto on = std::make_shared<bool>(false);
    ViewWindowContent content(Row{on});
    content.draw({300, 200}, 0);
    const auto tree = content.accessibility();
    std::vector<std::string> labels;
    // Containers are left out, so the list holds the two readable elements; the hidden text must
    // not appear in it.
    for (const auto* e : tree.all())
        if (!e->isContainer) labels.push_back(e->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Settings", "Sounds"}));
    const auto* sw = tree.find("Sounds");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->value, "Off");
    EXPECT_TRUE(sw->traits.has(AccessibilityTraits::toggle));
    EXPECT_TRUE(sw->perform());
    EXPECT_TRUE(*on);
}

} // namespace
