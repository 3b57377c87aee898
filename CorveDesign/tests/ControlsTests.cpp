// The design library's button style, well, switch and segmented control: the state each shows,
// what each state draws, the motions between them, and what takes the click.
#include "CorveDesign/Controls.hpp"
#include "CorveDesign/CorveButtonStyle.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace corve;
using State = CorveControlState;
using Kind = CorveButtonStyle::Kind;

namespace {

// What a control draws, read from its display list: the surface's face (its first fill outside
// shadow layers) and rim, the label's colour, and the outermost scale and opacity.
struct Drawn {
    // One colour for a solid fill, or the stops in order for a gradient.
    std::vector<ui::Color> face;
    std::optional<ui::Color> rim;
    std::optional<ui::Color> label;
    // 1 also stands for "none found yet" here and in opacity, so the first layer with another
    // value sets the field.
    double scale = 1;
    double opacity = 1;
};

// A paint that is neither a solid colour nor a linear gradient gives an empty list.
std::vector<ui::Color> colorsOf(const ui::Paint& paint) {
    if (const auto* c = std::get_if<ui::Color>(&paint)) return {*c};
    std::vector<ui::Color> out;
    if (const auto* g = std::get_if<ui::LinearGradient>(&paint))
        for (const auto& s : g->stops) out.push_back(s.color);
    return out;
}

// Visits commands in drawing order and enters a layer where it occurs, so the first match for each
// field is the earliest drawn. Layers passed over as shadows are not entered at all, so nothing
// inside them can be taken for the face.
void walk(const ui::DisplayList& list, Drawn& d) {
    for (const auto& c : list.commands) {
        if (const auto* f = std::get_if<ui::FillPath>(&c.variant()); f && d.face.empty()) d.face = colorsOf(f->paint);
        // A stroke counts as the rim only once a face has been found. For a gradient stroke the
        // first stop stands for the rim.
        if (const auto* s = std::get_if<ui::StrokePath>(&c.variant()); s && !d.rim && !d.face.empty())
            d.rim = colorsOf(s->paint).front();
        if (const auto* t = std::get_if<ui::TextRun>(&c.variant()); t && !d.label) d.label = t->color;
        if (const auto* l = std::get_if<ui::Layer>(&c.variant())) {
            if (l->mask || l->blurRadius > 0 || l->clip) continue; // shadows
            // The layer's own scale is read before its content is visited, which makes the
            // outermost one win. Nested scales are not multiplied together.
            if (l->transform.a != 1 && d.scale == 1) d.scale = l->transform.a;
            if (l->opacity != 1 && d.opacity == 1) d.opacity = l->opacity;
            walk(l->content, d);
        }
    }
}

Drawn drawn(const ui::DisplayList& list) {
    Drawn d;
    walk(list, d);
    return d;
}

// Turns a look's fill into the same list form as colorsOf, so a look and a drawing can be compared
// directly.
std::vector<ui::Color> colors(const std::vector<CorveRGBA>& fill) {
    std::vector<ui::Color> out;
    for (const auto& c : fill) out.push_back(c.color());
    return out;
}

ui::Environment environment(ui::ColorScheme scheme, bool reduceMotion = false) {
    ui::Environment env;
    env.colorScheme = scheme;
    env.reduceMotion = reduceMotion;
    return env;
}

// The rows peel off one condition at a time from the top priority down: with everything set a
// disabled button is still disabled, then pressed beats hover, and hover beats focus.
TEST(CorveButtonStyle, stateFollowsDisabledPressedHoverFocusedRest) {
    struct Case {
        bool enabled, pressed, hovering, focused;
        State state;
    };
    const Case cases[] = {
        {false, true, true, true, State::disabled}, {true, true, true, true, State::pressed},
        {true, false, true, true, State::hover},    {true, false, false, true, State::focused},
        {true, false, false, false, State::rest},   {false, false, false, false, State::disabled},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corveButtonState(c.enabled, c.pressed, c.hovering, c.focused), c.state)
            << c.enabled << c.pressed << c.hovering << c.focused;
}

TEST(CorveButtonStyle, kindsHaveExactRawValues) {
    for (Kind k : CorveButtonStyle::allCases)
        EXPECT_EQ(CorveButtonStyle::fromRawValue(CorveButtonStyle::rawValue(k)), k);
    // Raw names are matched with their case, and an unknown name gives no kind instead of a
    // default.
    EXPECT_EQ(CorveButtonStyle::fromRawValue("Primary"), std::nullopt);
    EXPECT_EQ(CorveButtonStyle::fromRawValue("ink"), std::nullopt);
}

// Every kind in every state and scheme draws its look: face, rim, label colour (the design
// text colour where the look has none), scale and opacity; reduce motion keeps the scale at 1
// and the label in place while the look still changes.
TEST(CorveButtonChrome, drawsTheLookOfEachKindStateAndScheme) {
    // The full product of kinds, schemes, states and motion settings, so a kind or state added to
    // these lists is covered without a new test.
    for (Kind kind : CorveButtonStyle::allCases)
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark})
            for (State state : allCorveControlStates)
                for (bool reduce : {false, true}) {
                    const CorveDepthLook& look = corveButtonLooks(kind, scheme).look(state);
                    // The chrome is given its state directly, so each look is drawn settled,
                    // without pointer events or a motion to wait for.
                    ui::ViewHarness h(ui::View(CorveButtonChrome{kind, state, ui::Text(std::string("Go"))}), {200, 100},
                                      environment(scheme, reduce));
                    const Drawn d = drawn(h.displayList());
                    const auto where = ::testing::Message() << CorveButtonStyle::rawValue(kind) << " "
                                                            << rawValue(state) << (reduce ? " reduced" : "");
                    EXPECT_EQ(d.face, colors(look.fill)) << where;
                    // Only a look that has a rim is checked for one; a look without a rim makes no
                    // claim about strokes.
                    if (look.rim) {
                        EXPECT_EQ(d.rim, look.rim->color()) << where;
                    }
                    const CorveRGBA text = look.text.value_or(CorvePalette::text.resolve(scheme));
                    EXPECT_EQ(d.label, text.color()) << where;
                    EXPECT_DOUBLE_EQ(d.scale, reduce ? 1 : look.scale) << where;
                    EXPECT_DOUBLE_EQ(d.opacity, look.opacity) << where;
                    // The 36-point button sits centred in the host; a pressed look moves it down.
                    const ui::Rect label = h.frame("Go");
                    EXPECT_NEAR(label.midY(), 50 + (reduce ? 0 : look.offsetY), 1e-9) << where;
                }
}

TEST(CorveButtonChrome, shortLabelGivesThirtySixPointsAndSixteenEachSide) {
    // fixedSize keeps the button at its natural size in the larger host, so the root frame
    // measured below is the button's own.
    ui::ViewHarness h(ui::View(CorveButtonChrome{Kind::primary, State::rest, ui::Text(std::string("Go"))}).fixedSize(),
                      {300, 200});
    const ui::Rect label = h.frame("Go");
    const ui::Rect button = h.root().frame;
    EXPECT_DOUBLE_EQ(button.height(), 36);
    EXPECT_NEAR(label.minX() - button.minX(), 16, 1e-9);
    EXPECT_NEAR(button.maxX() - label.maxX(), 16, 1e-9);
}

// Interaction through a window: hover, press, release inside, a press cancelled by leaving.
struct Panel {
    // Shared, so that the test and each copy of the view count on the same number.
    std::shared_ptr<int> actions;
    bool disabled = false;
    ui::View body(ui::Context&) const {
        // The action captures the pointer by value and not the view, so a click does not depend on
        // this view value still being alive.
        auto a = actions;
        return ui::Button(
                   ui::Text(std::string("Continue")), [a] { ++*a; }, CorveButtonStyle::corvePrimary())
            .frame(160, 60)
            .disabled(disabled);
    }
};

ui::PointerEvent pointer(ui::PointerEvent::Kind kind, ui::Point p) {
    ui::PointerEvent e;
    e.kind = kind;
    e.location = p;
    return e;
}

// One window is carried through the whole sequence, with draw times that only increase. Each step
// relies on the pointer position and state left by the step before it.
TEST(CorveButtonBody, hoverPressReleaseInsideAndCancelByLeaving) {
    using P = ui::PointerEvent::Kind;
    auto actions = std::make_shared<int>(0);
    ui::ViewWindowContent w(Panel{actions});
    const auto& looks = corveButtonLooks(Kind::primary, ui::ColorScheme::light);
    // Draws a frame at time t and reads the face from it. The draw is also what moves the window
    // on, so calls whose result is unused still matter.
    auto face = [&](double t) { return drawn(w.draw({160, 60}, t)).face; };
    EXPECT_EQ(face(0), colors(looks.rest.fill));
    const ui::Point centre{80, 30};

    w.pointer(pointer(P::move, centre));
    // The first frame after an event starts the motion at that frame's time; a later frame shows
    // where it ends. Without this call the frame at 1.2 would itself be the start.
    face(1);
    EXPECT_EQ(face(1.2), colors(looks.hover.fill));

    w.pointer(pointer(P::down, centre));
    face(2);
    // The motion began with the frame at 2, so it ends at 2.12, between the two times checked.
    EXPECT_TRUE(w.isAnimating(2.1));
    EXPECT_FALSE(w.isAnimating(2.13)); // pressing takes 0.12 s
    EXPECT_EQ(face(2.13), colors(looks.pressed.fill));

    // Released inside: hover again, over 0.16 s.
    w.pointer(pointer(P::up, centre));
    EXPECT_EQ(*actions, 1);
    face(3);
    // Begun at 3 and lasting 0.16 s, this one ends at 3.16, again between the two checks.
    EXPECT_TRUE(w.isAnimating(3.15));
    EXPECT_FALSE(w.isAnimating(3.17));
    EXPECT_EQ(face(3.17), colors(looks.hover.fill));

    // Held, then dragged out: neither pressed nor hovered, and letting go there does nothing.
    w.pointer(pointer(P::down, centre));
    face(4);
    w.pointer(pointer(P::move, {400, 400}));
    face(5);
    // While the button is still held outside, the test asks only that it does not look pressed;
    // the exact rest look is checked after the release.
    EXPECT_NE(face(6), colors(looks.pressed.fill));
    w.pointer(pointer(P::up, {400, 400}));
    face(7);
    EXPECT_EQ(face(8), colors(looks.rest.fill));
    // Still the one action from the release inside.
    EXPECT_EQ(*actions, 1);
}

TEST(CorveButtonBody, focusShowsTheFocusedLookUntilThePointerHovers) {
    auto actions = std::make_shared<int>(0);
    ui::ViewWindowContent w(Panel{actions});
    const auto& looks = corveButtonLooks(Kind::primary, ui::ColorScheme::light);
    w.draw({160, 60}, 0);
    // Tab gives the button keyboard focus without a pointer, so the focused look is not masked by
    // hover.
    w.key(ui::KeyEvent::down(ui::Key::tab));
    w.draw({160, 60}, 1);
    EXPECT_EQ(drawn(w.draw({160, 60}, 2)).face, colors(looks.focused.fill));
    w.pointer(pointer(ui::PointerEvent::Kind::move, {80, 30}));
    w.draw({160, 60}, 3);
    EXPECT_EQ(drawn(w.draw({160, 60}, 4)).face, colors(looks.hover.fill));
    // Hover changed only the look: the button still has the keyboard focus, so space triggers its
    // action.
    w.key(ui::KeyEvent::down(ui::Key::space));
    EXPECT_EQ(*actions, 1);
}

TEST(CorveButtonBody, clicksOnlyInsideTheRoundedShape) {
    auto actions = std::make_shared<int>(0);
    ui::ViewWindowContent w(Panel{actions});
    w.draw({160, 60}, 0);
    const auto* region = w.router().hitTest({80, 30});
    ASSERT_NE(region, nullptr);
    const ui::Rect bounds = region->shape.bounds();
    // Half a point in from both sides of the bounding box. With a circular corner of radius r this
    // lies outside once (r - 0.5) * 1.414 exceeds r, that is for a radius above about 1.7.
    EXPECT_FALSE(region->shape.contains({bounds.minX() + 0.5, bounds.minY() + 0.5})); // the corner
    // Ten points in at mid height is clear of the corners, so the shape must contain it.
    EXPECT_TRUE(region->shape.contains({bounds.minX() + 10, bounds.midY()}));
}

// The well.

TEST(CorveWell, focusedLookAndItsReleaseMotion) {
    // A still harness draws the well directly in each look, and the face is compared for both
    // schemes.
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        const CorveWellLooks& looks = CorveDepth::well().resolve(scheme);
        for (bool focused : {false, true}) {
            ui::ViewHarness h(corveWell(ui::Text(std::string("code")).padding(10), focused, 10), {200, 100},
                              environment(scheme));
            EXPECT_EQ(drawn(h.displayList()).face, colors(focused ? looks.focused.fill : looks.rest.fill));
        }
    }
}

// The switch.

// Owners keep the value in view state (so changes rebuild under their transaction) and mirror
// it, with a count of writes, for the test to read.
template <class T>
ui::Binding<T> mirrored(ui::Context& ctx, std::shared_ptr<T> mirror, std::shared_ptr<int> writes) {
    // The mirror only seeds the state; later reads go to the state. A test that writes the mirror
    // itself therefore needs a new window to see the value.
    auto state = ctx.state<T>(*mirror);
    return ui::Binding<T>([state] { return *state; },
                          [state, mirror, writes](T v) {
                              *mirror = v;
                              // Counts calls, not changes: setting the value it already has adds
                              // one too.
                              ++*writes;
                              state.set(std::move(v));
                          });
}

// A labelled switch in a 300 by 40 frame; the tests' pointer positions are worked out from that
// size.
struct Switchboard {
    std::shared_ptr<bool> on;
    std::shared_ptr<int> writes;
    bool disabled = false;
    ui::View body(ui::Context& ctx) const {
        auto b = mirrored(ctx, on, writes);
        return ui::Toggle(ui::Text(std::string("Chime")), b, CorveToggleStyle::corve())
            .frame(300, 40)
            .disabled(disabled);
    }
};

// Recognises the knob by its size alone, so a change to the 18 points must be made here too. Gives
// null when no element matches.
const ui::Element* knobOf(const ui::Element& root) {
    // The knob is the 18-point square inside the track.
    return root.find([](const ui::Element& e) {
        return e.kind == ui::ViewKind::canvas && e.frame.width() == 18 && e.frame.height() == 18;
    });
}

TEST(CorveToggleStyle, onlyTheTrackToggles) {
    auto on = std::make_shared<bool>(false);
    auto writes = std::make_shared<int>(0);
    ui::ViewWindowContent w(Switchboard{on, writes});
    w.draw({300, 40}, 0);
    const ui::Element* knob = knobOf(*w.host().root());
    ASSERT_NE(knob, nullptr);
    // Read before the next draw, and the knob is looked up again afterwards, because a pointer
    // into the element tree should not be kept across a rebuild.
    const double offX = knob->frame.minX();
    const ui::Rect label = w.host().root()->find([](const ui::Element& e) { return e.text() == "Chime"; })->frame;
    // A full click on the label, which must leave the switch off.
    w.pointer(pointer(ui::PointerEvent::Kind::down, label.center()));
    w.pointer(pointer(ui::PointerEvent::Kind::up, label.center()));
    EXPECT_FALSE(*on);
    // The track's corners are on it too: all 40 × 24.
    const ui::Point corner{300 - 39.5, 8.5};
    // The 40-point track ends at the right edge, so it starts at x 260; at 24 points high and
    // centred in 40 it starts at y 8. The point (260.5, 8.5) is half a point inside that corner.
    w.pointer(pointer(ui::PointerEvent::Kind::down, corner));
    w.pointer(pointer(ui::PointerEvent::Kind::up, corner));
    EXPECT_TRUE(*on);
    // The first frame starts the glide and the second, two seconds later, shows the knob at its
    // end.
    w.draw({300, 40}, 1);
    w.draw({300, 40}, 3);
    // The travel is the 40-point track less the 18-point knob and 6 points of margin in all.
    EXPECT_NEAR(knobOf(*w.host().root())->frame.minX() - offX, 16, 1e-9);
}

TEST(CorveToggleStyle, readsAsOneToggleWhoseActionFlipsWithoutAnimation) {
    auto on = std::make_shared<bool>(false);
    auto writes = std::make_shared<int>(0);
    ui::ViewWindowContent w(Switchboard{on, writes});
    w.draw({300, 40}, 0);
    auto tree = w.accessibility();
    const auto* element = tree.find("Chime");
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->traits.has(ui::AccessibilityTraits::toggle));
    EXPECT_EQ(element->value, "Off");
    // Goes through the accessibility action instead of the pointer, so the value must change with
    // no motion started.
    EXPECT_TRUE(element->perform());
    EXPECT_TRUE(*on);
    w.draw({300, 40}, 1);
    EXPECT_FALSE(w.isAnimating(1)); // no glide
    // The tree is fetched again after the draw, as the earlier one was taken while the switch was
    // off.
    tree = w.accessibility();
    EXPECT_EQ(tree.find("Chime")->value, "On");
}

// The track alone at its own size: off it borrows the resting well look, on the resting primary
// look. Reading the face relies on the track being filled before the knob.
TEST(CorveToggleStyle, trackLooksAndDisabledOpacity) {
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        const auto& well = CorveDepth::well().resolve(scheme).rest;
        const auto& primary = CorveDepth::primary().resolve(scheme).rest;
        ui::ViewHarness off(ui::View(CorveToggleTrack{false}), {40, 24}, environment(scheme));
        EXPECT_EQ(drawn(off.displayList()).face, colors(well.fill));
        ui::ViewHarness onTrack(ui::View(CorveToggleTrack{true}), {40, 24}, environment(scheme));
        const Drawn d = drawn(onTrack.displayList());
        EXPECT_EQ(d.face, colors(primary.fill));
        EXPECT_EQ(d.rim, primary.rim->color());
    }
    auto on = std::make_shared<bool>(false);
    auto writes = std::make_shared<int>(0);
    ui::ViewHarness h(ui::View(Switchboard{on, writes, true}), {300, 40});
    // The same value as CorveOpacity::disabled, found as the outermost opacity in the drawing.
    EXPECT_DOUBLE_EQ(drawn(h.displayList()).opacity, 0.4);
}

// The segmented control.

struct Range {
    // Seeds the selection when a window is first built, and shows the test what was chosen.
    std::shared_ptr<std::string> chosen;
    std::shared_ptr<int> writes;
    ui::View body(ui::Context& ctx) const {
        auto b = mirrored(ctx, chosen, writes);
        // Three options across 300 points, so a cell can be at most about 100 wide; the knob
        // search below depends on that.
        return ui::View(CorveSegmentedControl<std::string>{
                            b, {"Day", "Week", "Month"}, [](const std::string& s) { return s; }})
            .frame(300, 40);
    }
};

TEST(CorveSegmentedControl, chosenOptionHasTheTraitKnobAndColour) {
    auto chosen = std::make_shared<std::string>("Week");
    auto writes = std::make_shared<int>(0);
    ui::ViewWindowContent w(Range{chosen, writes});
    w.draw({300, 40}, 0);
    const auto tree = w.accessibility();
    for (const char* name : {"Day", "Week", "Month"}) {
        const auto* e = tree.find(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->traits.has(ui::AccessibilityTraits::selected), std::string(name) == "Week") << name;
        const ui::Element* text = w.host().root()->find([&](const ui::Element& x) { return x.text() == name; });
        EXPECT_EQ(text->color(),
                  (std::string(name) == "Week" ? CorvePalette::text : CorvePalette::textMuted).light.color());
    }
    // One knob, behind the middle cell.
    const ui::Rect week = w.host().root()->find([](const ui::Element& x) { return x.text() == "Week"; })->frame;
    std::vector<const ui::Element*> knobs;
    // The predicate returns false for every element, so find walks the whole tree and the lambda
    // can collect each match. The width limit of 200 leaves out a canvas as wide as the control,
    // and the height limit leaves out thin ones.
    w.host().root()->find([&](const ui::Element& e) {
        if (e.kind == ui::ViewKind::canvas && e.frame.height() > 20 && e.frame.width() < 200) knobs.push_back(&e);
        return false;
    });
    ASSERT_EQ(knobs.size(), 1u);
    // Containing the label's centre ties the knob to the chosen cell without fixing its exact
    // frame.
    EXPECT_TRUE(knobs[0]->frame.contains(week.center()));

    // Choosing again assigns again; choosing another glides the knob.
    tree.find("Week")->perform();
    // The option was already chosen, yet the binding is written once more.
    EXPECT_EQ(*writes, 1);
    tree.find("Month")->perform();
    EXPECT_EQ(*chosen, "Month");
    w.draw({300, 40}, 1);
    // Shortly after the frame at 1 that shows the new choice, the knob must still be moving.
    EXPECT_TRUE(w.isAnimating(1.05));

    // A selection outside the options shows no knob.
    *chosen = "Year";
    // A new window, because the first one holds its own state and would not notice the mirror
    // being changed directly.
    ui::ViewWindowContent outside(Range{chosen, writes});
    outside.draw({300, 40}, 5);
    knobs.clear();
    outside.host().root()->find([&](const ui::Element& e) {
        if (e.kind == ui::ViewKind::canvas && e.frame.height() > 20 && e.frame.width() < 200) knobs.push_back(&e);
        return false;
    });
    // With no matching option there is no cell to place a knob behind, so none is drawn, not even
    // at the first option.
    EXPECT_TRUE(knobs.empty());
}

} // namespace
