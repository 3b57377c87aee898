// The kit's buttons, switch, picker, check box, fields, pills, bars, headers, figure text and
// focus ring: the look of each state, what takes the click, haptics, and the numbers they draw.
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"

#include "CorveDesign/Controls.hpp"
#include "CorveDesign/CorveButtonStyle.hpp"
#include "CorveDesign/CorveColors.hpp"

#include "platform/sim/SimWorld.hpp"

#include "ui/view/DesktopSettings.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corve;

namespace {

// What a control draws: the first surface's face and rim (outside shadow layers), the label's
// colour, the outermost scale and opacity, and whether a text shadow is drawn.
struct Drawn {
    // An empty face also means that no surface has been met yet, and walk relies on this.
    std::vector<ui::Color> face;
    std::optional<ui::Color> rim;
    std::optional<ui::Color> label;
    // The value 1 doubles as "none found", for the scale and the opacity alike.
    double scale = 1;
    double opacity = 1;
    int shadowLayers = 0;
};

// A flat colour gives one entry and a linear gradient one for each stop, in order. Any other paint
// gives an empty list.
std::vector<ui::Color> colorsOf(const ui::Paint& paint) {
    if (const auto* c = std::get_if<ui::Color>(&paint)) return {*c};
    std::vector<ui::Color> out;
    if (const auto* g = std::get_if<ui::LinearGradient>(&paint))
        for (const auto& s : g->stops) out.push_back(s.color);
    return out;
}

// Goes through the commands in drawing order and into nested layers. Face, rim and label keep the
// first match, so a later surface does not replace them.
void walk(const ui::DisplayList& list, Drawn& d) {
    for (const auto& c : list.commands) {
        if (const auto* f = std::get_if<ui::FillPath>(&c.variant()); f && d.face.empty()) d.face = colorsOf(f->paint);
        // A stroke counts as the rim only once a face has been found. Its paint must be a flat
        // colour or a linear gradient with stops, because front() needs an entry.
        if (const auto* s = std::get_if<ui::StrokePath>(&c.variant()); s && !d.rim && !d.face.empty())
            d.rim = colorsOf(s->paint).front();
        if (const auto* t = std::get_if<ui::TextRun>(&c.variant()); t && !d.label) d.label = t->color;
        if (const auto* l = std::get_if<ui::Layer>(&c.variant())) {
            // A label's shadow: a layer moved one point down holding the text as a mask.
            if (l->transform.ty == 1 && !l->content.commands.empty())
                if (const auto* tint = std::get_if<ui::Layer>(&l->content.commands.front().variant());
                    tint && tint->mask) {
                    // The layer is counted and not entered, so nothing inside it can pass for the
                    // face or the label.
                    ++d.shadowLayers;
                    continue;
                }
            // These layers are passed over whole; their fills could otherwise be taken for the
            // face.
            if (l->mask || l->blurRadius > 0 || l->clip) continue; // surface shadows
            // An outer layer is seen before its content, and the first value other than 1 stays,
            // so an inner scale or opacity does not replace it.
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

// The colours a look should paint, resolved for the scheme and in fill order, so that they compare
// directly with Drawn::face.
std::vector<ui::Color> faceOf(const Lit& lit, ui::ColorScheme scheme) {
    const Look& look = scheme == ui::ColorScheme::dark ? lit.dark : lit.light;
    std::vector<ui::Color> out;
    for (const auto& s : look.fill) out.push_back(s.color(scheme));
    return out;
}

ui::Environment environment(ui::ColorScheme scheme, bool reduceMotion = false) {
    ui::Environment env;
    env.colorScheme = scheme;
    env.reduceMotion = reduceMotion;
    return env;
}

ui::PointerEvent pointer(ui::PointerEvent::Kind kind, ui::Point p) {
    ui::PointerEvent e;
    e.kind = kind;
    e.location = p;
    return e;
}

// Press and release with no frame between them, so an animation the click starts begins at the
// caller's next draw.
void click(ui::ViewWindowContent& w, ui::Point p) {
    w.pointer(pointer(ui::PointerEvent::Kind::down, p));
    w.pointer(pointer(ui::PointerEvent::Kind::up, p));
}

// Null when no text element matches exactly; the callers use the result without a check, so a
// wrong title crashes the test.
const ui::Element* textElement(const ui::Element& root, const std::string& text) {
    return root.find([&](const ui::Element& e) { return e.kind == ui::ViewKind::text && e.text() == text; });
}

// View state mirrored out, with a count of writes.
template <class T>
ui::Binding<T> mirrored(ui::Context& ctx, std::shared_ptr<T> mirror, std::shared_ptr<int> writes) {
    // The state takes its first value from the mirror, so a test chooses the starting value by
    // filling the mirror before the window is made.
    auto state = ctx.state<T>(*mirror);
    return ui::Binding<T>([state] { return *state; },
                          [state, mirror, writes](T v) {
                              *mirror = v;
                              // Counts every write, even one that repeats the current value; this
                              // is how a test can tell "not written" from "written with the same
                              // value".
                              ++*writes;
                              // `v` is moved last, after the mirror has taken its copy.
                              state.set(std::move(v));
                          });
}

// Keys.

using KeyKind = KeyButtonStyle::Kind;

TEST(KeyButtonStyle, looksLabelsAndTextShadowsByKindStateAndScheme) {
    struct Case {
        KeyKind kind;
        bool pressed, hovering;
        // A reference, because the check below compares addresses: lit() has to return the shared
        // look itself, and an equal copy would fail.
        const Lit& lit;
    };
    // Where a row has both flags set the pressed look is expected, so pressing outranks hovering.
    const Case cases[] = {
        {KeyKind::ink, false, false, Lit::inkKey()},
        {KeyKind::ink, false, true, Lit::inkKeyHover()},
        {KeyKind::ink, true, true, Lit::inkKeyPressed()},
        {KeyKind::primary, false, false, Lit::primaryKey()},
        {KeyKind::primary, false, true, Lit::primaryKeyHover()},
        {KeyKind::primary, true, false, Lit::primaryKeyPressed()},
        {KeyKind::secondary, false, false, Lit::key()},
        {KeyKind::secondary, false, true, Lit::key()}, // no hover look
        {KeyKind::secondary, true, true, Lit::keyPressed()},
    };
    for (const auto& c : cases) EXPECT_EQ(&KeyButtonStyle::lit(c.kind, c.pressed, c.hovering), &c.lit);

    using S = ui::ColorScheme;
    // The one shadow colour expected below, black at 16 %. It goes with white labels: the ink key
    // has it in the light scheme and the primary key in the dark one, while the ink key's dark
    // label in the dark scheme has none.
    const ui::Color line = ui::Color::rgb(0, 0, 0, 0.16);
    EXPECT_EQ(KeyButtonStyle::labelColor(KeyKind::ink, S::dark), ui::Color::hex(0x10201A));
    EXPECT_EQ(KeyButtonStyle::labelColor(KeyKind::ink, S::light), ui::Color::white());
    EXPECT_EQ(KeyButtonStyle::labelColor(KeyKind::primary, S::dark), ui::Color::white());
    EXPECT_EQ(KeyButtonStyle::labelColor(KeyKind::secondary, S::dark), CorvePalette::text.dark.color());
    EXPECT_EQ(KeyButtonStyle::textShadow(KeyKind::ink, S::light, false), line);
    EXPECT_EQ(KeyButtonStyle::textShadow(KeyKind::ink, S::dark, false), std::nullopt);
    EXPECT_EQ(KeyButtonStyle::textShadow(KeyKind::primary, S::dark, false), line);
    EXPECT_EQ(KeyButtonStyle::textShadow(KeyKind::secondary, S::light, false), std::nullopt);
    // With the last argument true the shadow is gone for every kind, even for those that have one
    // in the light scheme.
    for (KeyKind k : {KeyKind::ink, KeyKind::primary, KeyKind::secondary})
        EXPECT_EQ(KeyButtonStyle::textShadow(k, S::light, true), std::nullopt);
}

// A key drawn for a given pressed flag and hover; hover comes from the pointer through a window.
TEST(KeyButtonBody, pressedKeySinksUnlessReduceMotionAndDisabledIsOnlyDimmed) {
    for (bool reduce : {false, true}) {
        // The body is built directly with its pressed flag set, so no pointer, window or animation
        // is involved.
        ui::ViewHarness h(ui::View(KeyButtonBody{KeyKind::secondary, 40, 16, 15, true, ui::Text(std::string("Back"))}),
                          {200, 100}, environment(ui::ColorScheme::light, reduce));
        const Drawn d = drawn(h.displayList());
        EXPECT_EQ(d.face, faceOf(Lit::keyPressed(), ui::ColorScheme::light));
        EXPECT_EQ(d.shadowLayers, 0);
        // Reduced motion takes away the shrinking and the sinking but keeps the pressed colours,
        // so the press can still be seen.
        EXPECT_DOUBLE_EQ(d.scale, reduce ? 1 : 0.97);
        // The key is centred in a view 100 high, so its label rests at 50; the pressed key sits
        // half a point lower.
        EXPECT_NEAR(h.frame("Back").midY(), reduce ? 50 : 50.5, 1e-9);
    }
    ui::ViewHarness dim(
        ui::View(KeyButtonBody{KeyKind::primary, 40, 16, 15, false, ui::Text(std::string("Go"))}).disabled(),
        {200, 100});
    const Drawn d = drawn(dim.displayList());
    EXPECT_DOUBLE_EQ(d.opacity, 0.4);
    // The colours are the resting ones, so the look of a disabled key comes from the opacity
    // alone.
    EXPECT_EQ(d.face, faceOf(Lit::primaryKey(), ui::ColorScheme::light));
    EXPECT_EQ(d.shadowLayers, 1); // the primary key's one-point text shadow
}

struct KeyPanel {
    KeyKind kind;
    std::shared_ptr<int> actions;
    ui::View body(ui::Context&) const {
        // The closure gets its own share of the counter, so it does not depend on this view
        // staying alive.
        auto a = actions;
        return ui::Button(
                   ui::Text(std::string("Take a break")), [a] { ++*a; }, KeyButtonStyle{kind, 44, 20, 15})
            .frame(200, 60);
    }
};

TEST(KeyButtonBody, hoveredInkKeyInEachSchemeAndItsMotions) {
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        auto actions = std::make_shared<int>(0);
        ui::ViewWindowContent w(KeyPanel{KeyKind::ink, actions}, environment(scheme));
        w.draw({200, 60}, 0);
        w.pointer(pointer(ui::PointerEvent::Kind::move, {100, 30}));
        // The second argument of draw is the clock, and the animation counts from the first frame
        // after the event. The move is first drawn at 1, so an animation of 0.16 s still runs at
        // 1.15 and is over at 1.17.
        w.draw({200, 60}, 1);
        EXPECT_TRUE(w.isAnimating(1.15)); // hovering animates over 0.16 s
        EXPECT_FALSE(w.isAnimating(1.17));
        // A frame long after the end shows the settled hover look, with no colours caught half
        // way.
        const Drawn d = drawn(w.draw({200, 60}, 2));
        EXPECT_EQ(d.face, faceOf(Lit::inkKeyHover(), scheme));
        EXPECT_EQ(d.label, scheme == ui::ColorScheme::dark ? ui::Color::hex(0x10201A) : ui::Color::white());
        // Agrees with the textShadow table: the ink key has a shadow in the light scheme only.
        EXPECT_EQ(d.shadowLayers, scheme == ui::ColorScheme::dark ? 0 : 1);
        // Pressing takes 0.12 s, releasing 0.16 s.
        w.pointer(pointer(ui::PointerEvent::Kind::down, {100, 30}));
        // The press is timed from this frame at 3 and the release from the one at 4, so each check
        // brackets its own end: 3.12 and 4.16.
        w.draw({200, 60}, 3);
        EXPECT_TRUE(w.isAnimating(3.11));
        EXPECT_FALSE(w.isAnimating(3.13));
        w.pointer(pointer(ui::PointerEvent::Kind::up, {100, 30}));
        w.draw({200, 60}, 4);
        EXPECT_TRUE(w.isAnimating(4.15));
        EXPECT_FALSE(w.isAnimating(4.17));
        // One press and release runs the action once; the hover before it adds nothing.
        EXPECT_EQ(*actions, 1);
    }
}

TEST(GhostButtonStyle, sidePaddingAtThirteenAndAbove) {
    // The two sizes sit on either side of the rule: exactly 13 still gets the narrow padding of
    // 12, and anything larger gets 16.
    for (double size : {13.0, 13.5}) {
        ui::ViewHarness h(ui::Button(
                              ui::Text(std::string("Skip")), [] {}, GhostButtonStyle{ui::Color::white(), size, 32})
                              .fixedSize(),
                          {300, 100});
        const ui::Rect label = h.frame("Skip");
        // The label's distance from the left edge of the button is the padding, because fixedSize
        // keeps the button at its ideal width.
        EXPECT_NEAR(label.minX() - h.root().frame.minX(), size > 13 ? 16 : 12, 1e-9) << size;
        EXPECT_DOUBLE_EQ(h.root().frame.height(), 32);
    }
}

TEST(LookButtonStyle, presetsAndAMissingPressedLook) {
    EXPECT_EQ(LookButtonStyle::snow().height, 44);
    // The pressed look has a single shadow and it lies inside, so the key appears pushed in.
    EXPECT_EQ(LookButtonStyle::snow().pressed->shadows.size(), 1u);
    EXPECT_TRUE(LookButtonStyle::snow().pressed->shadows[0].inset);
    EXPECT_EQ(LookButtonStyle::night().look.shadows.size(), 2u);
    EXPECT_EQ(LookButtonStyle::ink().text.color(ui::ColorScheme::light), ui::Color::white());
    // Equal addresses show that each call returns the same object.
    EXPECT_EQ(&LookButtonStyle::ink(), &LookButtonStyle::ink()); // built once

    // A copy, so that taking away the pressed look does not change the shared preset for other
    // tests.
    LookButtonStyle style = LookButtonStyle::night();
    style.pressed.reset();
    ui::ViewHarness h(style.makeBody({ui::Text(std::string("Stay")), true}), {200, 100},
                      environment(ui::ColorScheme::light));
    const Drawn d = drawn(h.displayList());
    // With no pressed look the resting colours stay, while the scale and the half-point drop below
    // still show the press.
    EXPECT_EQ(d.face, (std::vector{ui::Color::hex(0x16211C), ui::Color::hex(0x121B17)}));
    EXPECT_DOUBLE_EQ(d.scale, 0.97);
    EXPECT_NEAR(h.frame("Stay").midY(), 50.5, 1e-9);
}

TEST(QuietButtonStyle, tintAtRestUnderThePointerAndPressed) {
    // Fixes the pressed flag from outside, so the hover that comes through the window is the only
    // thing left to vary.
    struct Quiet {
        bool pressed;
        ui::View body(ui::Context&) const {
            return QuietButtonStyle{}.makeBody({ui::Text(std::string("See all")).frame(60, 20), pressed});
        }
    };
    ui::ViewWindowContent rest(Quiet{false});
    // At rest the tint is still drawn, with an alpha of 0, so there is a face to compare even when
    // nothing can be seen.
    EXPECT_EQ(drawn(rest.draw({100, 40}, 0)).face, std::vector{ui::Color::hex(0x10201A).withAlpha(0)});
    rest.pointer(pointer(ui::PointerEvent::Kind::move, {50, 20}));
    // The full hover tint is there in the first frame after the move, so this style does not fade
    // it in.
    EXPECT_EQ(drawn(rest.draw({100, 40}, 1)).face, std::vector{ui::Color::hex(0x10201A).withAlpha(0.05)});
    ui::ViewWindowContent pressed(Quiet{true});
    const ui::DisplayList list = pressed.draw({100, 40}, 0);
    EXPECT_EQ(drawn(list).face, std::vector{ui::Color::hex(0x10201A).withAlpha(0.08)});
    // The tint reaches 4 points beyond the 60 × 20 label.
    const ui::FillPath* tint = nullptr;
    // Takes the first fill in drawing order. A lambda cannot call itself by name, hence the
    // std::function.
    std::function<void(const ui::DisplayList&)> find = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands) {
            if (const auto* f = std::get_if<ui::FillPath>(&c.variant()); f && !tint) tint = f;
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) find(layer->content);
        }
    };
    find(list);
    ASSERT_NE(tint, nullptr);
    // 60 + 2 × 4 is 68, and 20 + 2 × 4 is 28.
    EXPECT_NEAR(tint->path.bounds().width(), 68, 1e-6);
    EXPECT_NEAR(tint->path.bounds().height(), 28, 1e-6);
}

// Switch.

struct Settings {
    std::shared_ptr<bool> on;
    std::shared_ptr<int> writes;
    // Not owned: the platform has to outlive every window that shows this view.
    platform::Platform* services = nullptr;
    CorveSwitch::Kind kind = CorveSwitch::Kind::stillhold;
    ui::View body(ui::Context& ctx) const {
        return ui::View(SwitchRow{"Sound at the end", std::nullopt, mirrored(ctx, on, writes), kind})
            .frame(300, 40)
            .environment<ui::PlatformKey>(services);
    }
};

// The knob is recognised by its shape alone, a canvas of 20 × 20. If the switch changed size this
// would return null.
const ui::Element* knobIn(const ui::Element& root) {
    return root.find([](const ui::Element& e) {
        return e.kind == ui::ViewKind::canvas && e.frame.width() == 20 && e.frame.height() == 20;
    });
}

TEST(CorveSwitch, tapOnTheTrackGivesOneHapticAndSlidesTheKnob) {
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    auto on = std::make_shared<bool>(false);
    auto writes = std::make_shared<int>(0);
    ui::ViewWindowContent w(Settings{on, writes, &services});
    w.draw({300, 40}, 0);
    // The starting position is kept so that the test measures how far the knob travels and not
    // where the row places it.
    const double offX = knobIn(*w.host().root())->frame.minX();

    click(w, textElement(*w.host().root(), "Sound at the end")->frame.center()); // the title: nothing
    EXPECT_FALSE(*on);
    EXPECT_TRUE(world.haptics.performed.empty());

    // The switch is 44 wide and sits at the right end of the row, so its middle is 22 from the
    // edge.
    click(w, {300 - 22, 20}); // the switch
    EXPECT_TRUE(*on);
    // Comparing the whole list also rules out a second haptic.
    EXPECT_EQ(world.haptics.performed, std::vector{platform::HapticPattern::alignment});
    w.draw({300, 40}, 1);
    EXPECT_TRUE(w.isAnimating(1.1)); // the quick spring
    w.draw({300, 40}, 3);
    // The frame at 3 comes two seconds after the change was first drawn, time enough for the
    // spring to settle within the tolerance.
    EXPECT_NEAR(knobIn(*w.host().root())->frame.minX() - offX, 18, 1e-9);
    EXPECT_EQ(drawn(w.draw({300, 40}, 4)).face,
              faceOf(CorveSwitch::onTrack(CorveSwitch::Kind::stillhold), ui::ColorScheme::light));
}

TEST(CorveSwitch, accessibilityToggleHasNoHapticNorAnimation) {
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    auto on = std::make_shared<bool>(false);
    auto writes = std::make_shared<int>(0);
    ui::ViewWindowContent w(Settings{on, writes, &services});
    w.draw({300, 40}, 0);
    auto tree = w.accessibility();
    const ui::AccessibilityElement* toggle = nullptr;
    // The switch is found by its trait, because its label is the row's title and so would not tell
    // it apart from the title's text.
    for (const auto* e : tree.all())
        if (e->traits.has(ui::AccessibilityTraits::toggle)) toggle = e;
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->value, "Off");
    EXPECT_EQ(toggle->label, "Sound at the end"); // the row's title names the switch
    EXPECT_NE(tree.find("Sound at the end"), nullptr);
    // The action reports that it was handled; the disabled controls at the end of these tests are
    // expected to report false.
    EXPECT_TRUE(toggle->perform());
    EXPECT_TRUE(*on);
    EXPECT_TRUE(world.haptics.performed.empty());
    w.draw({300, 40}, 1);
    // Asked at the very time of the first frame after the change, so the knob has jumped to its
    // place without an animation of any length.
    EXPECT_FALSE(w.isAnimating(1));
    // The tree is taken anew and the switch looked up again; the earlier pointer belongs to the
    // tree from before the change.
    tree = w.accessibility();
    for (const auto* e : tree.all())
        if (e->traits.has(ui::AccessibilityTraits::toggle)) {
            EXPECT_EQ(e->value, "On");
        }
}

TEST(CorveSwitch, onTrackLooksByKindAndScheme) {
    using S = ui::ColorScheme;
    struct Case {
        CorveSwitch::Kind kind;
        S scheme;
        std::uint32_t fill, rim;
    };
    // The ink kind swaps dark for light between the schemes, fill and rim alike. The stillhold
    // kind keeps its fill and changes only the rim.
    const Case cases[] = {
        {CorveSwitch::Kind::ink, S::light, 0x10201A, 0x0A1611},
        {CorveSwitch::Kind::ink, S::dark, 0xF2F5F1, 0xC9D2C8},
        {CorveSwitch::Kind::stillhold, S::light, 0x1E5B43, 0x154532},
        {CorveSwitch::Kind::stillhold, S::dark, 0x1E5B43, 0x2B7155},
    };
    for (const auto& c : cases) {
        ui::ViewHarness h(ui::View(CorveSwitch{ui::Binding<bool>::constant(true), c.kind}), {44, 26},
                          environment(c.scheme));
        const Drawn d = drawn(h.displayList());
        EXPECT_EQ(d.face, std::vector{ui::Color::hex(c.fill)});
        EXPECT_EQ(d.rim, ui::Color::hex(c.rim));
    }
    // Only the opacity is checked here, the same 0.4 that a disabled key gets.
    ui::ViewHarness dim(ui::View(CorveSwitch{ui::Binding<bool>::constant(false)}).disabled(), {44, 26});
    EXPECT_DOUBLE_EQ(drawn(dim.displayList()).opacity, 0.4);
}

// Picker.

struct Period {
    // Holds the choice outside the view, so that a test can set it before the first frame and read
    // it after a click.
    std::shared_ptr<std::string> chosen;
    std::shared_ptr<int> writes;
    platform::Platform* services = nullptr;
    ui::View body(ui::Context& ctx) const {
        return ui::View(Segmented<std::string>{mirrored(ctx, chosen, writes),
                                               {"Day", "Week", "Month"},
                                               32,
                                               13,
                                               [](const std::string& s) { return s; }})
            .frame(300, 32)
            .environment<ui::PlatformKey>(services);
    }
};

TEST(Segmented, reselectionDoesNothingAndAnotherChoiceSlidesWithOneHaptic) {
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    auto chosen = std::make_shared<std::string>("Week");
    auto writes = std::make_shared<int>(0);
    ui::ViewWindowContent w(Period{chosen, writes, &services});
    w.draw({300, 32}, 0);
    const auto tree = w.accessibility();
    // Exactly the chosen segment carries the selected trait; the loop checks the two others for
    // its absence as well.
    for (const char* name : {"Day", "Week", "Month"})
        EXPECT_EQ(tree.find(name)->traits.has(ui::AccessibilityTraits::selected), std::string(name) == "Week");
    // The raised segment: 26 points tall in a 32-point picker, behind "Week".
    const ui::Element* segment = w.host().root()->find(
        [](const ui::Element& e) { return e.kind == ui::ViewKind::canvas && e.frame.height() == 26; });
    ASSERT_NE(segment, nullptr);
    // Checked by position: the raised piece is its own element, and it must lie under the chosen
    // title.
    EXPECT_TRUE(segment->frame.contains(textElement(*w.host().root(), "Week")->frame.center()));

    click(w, textElement(*w.host().root(), "Week")->frame.center());
    // The binding is not even written with the same value, which the mirror alone could not show.
    EXPECT_EQ(*writes, 0);
    EXPECT_TRUE(world.haptics.performed.empty());
    click(w, textElement(*w.host().root(), "Month")->frame.center());
    EXPECT_EQ(*chosen, "Month");
    // Both clicks share this list, so its size of 1 also confirms that the first one stayed
    // silent.
    EXPECT_EQ(world.haptics.performed.size(), 1u);
    w.draw({300, 32}, 1);
    // The raised piece is still on its way 0.05 s after the frame that first shows the new choice.
    EXPECT_TRUE(w.isAnimating(1.05));
}

// Check box.

TEST(Checkbox, markSizeAndColoursWhenOnAndAnEmptyWellWhenOff) {
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        ui::ViewHarness on(ui::View(Checkbox{true, 18}), {18, 18}, environment(scheme));
        const ui::DisplayList list = on.displayList();
        EXPECT_EQ(drawn(list).face, faceOf(Lit::checkboxOn(), scheme));
        const ui::StrokePath* mark = nullptr;
        std::function<void(const ui::DisplayList&)> find = [&](const ui::DisplayList& l) {
            for (const auto& c : l.commands) {
                // The mark is told from other strokes by its line width, under 1.7; when several
                // match, the last one drawn is taken.
                if (const auto* s = std::get_if<ui::StrokePath>(&c.variant()); s && s->style.width < 1.7) mark = s;
                if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) find(layer->content);
            }
        };
        find(list);
        ASSERT_NE(mark, nullptr);
        EXPECT_NEAR(mark->style.width, 1.6, 1e-9); // 10 points in a box of 10: one to one
        // The mark is dark on a light box in the dark scheme and white in the light one.
        EXPECT_EQ(std::get<ui::Color>(mark->paint),
                  scheme == ui::ColorScheme::dark ? ui::Color::hex(0x10201A) : ui::Color::white());
        // The mark spans 2…8 of its 10-point box.
        EXPECT_NEAR(mark->path.bounds().width(), 6, 1e-6);
        ui::ViewHarness off(ui::View(Checkbox{false, 18}), {18, 18}, environment(scheme));
        EXPECT_EQ(drawn(off.displayList()).face, faceOf(Lit::checkboxOff(), scheme));
    }
}

// Fields, pills, bars, headers, figures.

TEST(Bar, fillShareIsClampedAndNaNFills) {
    struct Case {
        double fraction, width;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN has no place between 0 and 1 and is expected to count as full, so that the width stays
    // a number. The infinities clamp to their own ends. The ordinary row is 0.25 of 200, which is
    // 50.
    const Case cases[] = {{-0.2, 0}, {1.5, 200}, {0.25, 50}, {std::nan(""), 200}, {inf, 200}, {-inf, 0}, {0, 0}};
    for (const auto& c : cases) {
        ui::ViewHarness h(
            ui::View(Bar{c.fraction, 6, ui::Color::hex(0x1E5B43), ui::Color::hex(0xE2E7E1)}).frame(200, 6), {200, 6});
        std::vector<const ui::Element*> capsules = h.all(ui::ViewKind::shape);
        // Two shapes in every case: even an empty bar keeps its fill, with a width of 0. The track
        // comes first, and the checks below rely on that order.
        ASSERT_EQ(capsules.size(), 2u);
        EXPECT_DOUBLE_EQ(capsules[0]->frame.width(), 200) << c.fraction;
        EXPECT_DOUBLE_EQ(capsules[1]->frame.width(), c.width) << c.fraction;
        EXPECT_DOUBLE_EQ(capsules[1]->frame.height(), 6);
    }
}

TEST(FigureText, oneRunOfFiguresAndUnits) {
    FigureText figure{{{"2", "h"}, {"15", "m"}}, 28, 15, ui::Color::hex(0x1E5B43), "", false};
    ui::ViewHarness h(ui::View(figure), {300, 60});
    // A single text element means that figures and units share one line and one baseline, and are
    // shrunk together.
    ASSERT_EQ(h.all(ui::ViewKind::text).size(), 1u);
    // A line never parts a figure from its unit.
    EXPECT_EQ(h.all(ui::ViewKind::text)[0]->text(), "2\u00A0h 15\u00A0m");
    const auto spans = figure.spans();
    // Figure and unit alternate, two pairs making four spans, so the even ones are figures and the
    // odd ones units.
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].color, ui::Style(ui::Color::hex(0x1E5B43)));
    // The tracking follows the figure's size: 28 × -0.02 is -0.56 points.
    EXPECT_DOUBLE_EQ(*spans[0].tracking, 28 * -0.02);
    EXPECT_EQ(spans[1].color, CorvePalette::textMuted.color());
    EXPECT_EQ(spans[1].font->size, 15);

    // Too wide: one line, shrunk to no less than 60 %.
    figure.changing = true;
    ui::ViewHarness narrow(ui::View(figure).frame(60, 60), {60, 60});
    // Once the figure is marked as changing its digits all have one width, so the text does not
    // shift as they change.
    EXPECT_TRUE(narrow.all(ui::ViewKind::text)[0]->environment->monospacedDigits);
    EXPECT_EQ(narrow.all(ui::ViewKind::text)[0]->environment->lineLimit, 1);
    EXPECT_DOUBLE_EQ(narrow.all(ui::ViewKind::text)[0]->environment->minimumScaleFactor, 0.6);
}

TEST(Pill, tintFollowsTheScheme) {
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        // Compares the tint alone: translucent in the dark scheme and opaque in the light one.
        ui::ViewHarness h(ui::View(Pill{true, {ui::Text(std::string("On"))}}), {100, 40}, environment(scheme));
        EXPECT_EQ(
            drawn(h.displayList()).face,
            std::vector{scheme == ui::ColorScheme::dark ? ui::Color::hex(0x7FC8A2, 0.14) : ui::Color::hex(0xE3EFE8)});
    }
}

TEST(SectionHeader, titleAloneOrWithItsQuietButton) {
    int runs = 0;
    ui::ViewHarness alone(ui::View(SectionHeader{"Blocks", std::nullopt, std::nullopt}).frame(300, 40), {300, 40});
    EXPECT_NEAR(alone.frame("Blocks").minX(), 0, 1e-9);
    SectionHeader header{"Blocks", "See all", [&runs] { ++runs; }};
    // Called directly, without a click, so this covers the stored action and not where the button
    // is placed.
    header.runAction();
    EXPECT_EQ(runs, 1);
    SectionHeader silent{"Blocks", "See all", std::nullopt};
    silent.runAction(); // a button that does nothing
}

struct Confirm {
    std::shared_ptr<std::string> text;
    std::shared_ptr<int> submits;
    ui::View body(ui::Context&) const {
        auto t = text;
        auto s = submits;
        // The binding goes straight to the shared string and holds no view state, so the string
        // can be read as soon as the keys have been sent.
        ui::Binding<std::string> b([t] { return *t; }, [t](std::string v) { *t = std::move(v); });
        return ui::View(WellField{"Type DELETE", b, 40, 15, false, [s] { ++*s; }}).frame(240, 40);
    }
};

TEST(WellField, focusLookPromptAndReturnOnce) {
    auto text = std::make_shared<std::string>();
    auto submits = std::make_shared<int>(0);
    ui::ViewWindowContent w(Confirm{text, submits});
    EXPECT_EQ(drawn(w.draw({240, 40}, 0)).face, faceOf(Lit::well(), ui::ColorScheme::light));
    // The prompt is an element of its own while the field is empty, and has the muted colour.
    EXPECT_EQ(textElement(*w.host().root(), "Type DELETE")->color(), CorvePalette::textMuted.light.color());
    // Focus comes by the tab key, so this also shows that the field can be reached from the
    // keyboard.
    w.key(ui::KeyEvent::down(ui::Key::tab));
    w.draw({240, 40}, 1);
    // The focus look fades in over 0.16 s counted from the frame at 1, which is why the rim is
    // read only at 2.
    EXPECT_TRUE(w.isAnimating(1.15));
    EXPECT_FALSE(w.isAnimating(1.17));
    const Drawn focused = drawn(w.draw({240, 40}, 2));
    EXPECT_EQ(focused.rim, ui::Color::hex(0x1E5B43)); // the focused well's green rim
    for (const char* k : {"D", "E"}) w.key(ui::KeyEvent::typed(k));
    w.key(ui::KeyEvent::down(ui::Key::returnKey));
    // Return submits and leaves the text alone; no line break is added to it.
    EXPECT_EQ(*text, "DE");
    EXPECT_EQ(*submits, 1);
}

// Focus ring.

struct Actions {
    // Focus and ring are mirrored out of the view's state, so a test can set where they start and
    // read where they end up.
    std::shared_ptr<std::optional<int>> focus;
    std::shared_ptr<bool> ring;
    // The numbers of the actions that ran, in order.
    std::shared_ptr<std::vector<int>> ran;
    bool secondEnabled = true;
    // Counts the space presses that reach the container because the focused action did not take
    // them.
    std::shared_ptr<int> fallthrough;
    ui::View body(ui::Context& ctx) const {
        auto f = ctx.state<std::optional<int>>(*focus);
        auto r = ctx.state<bool>(*ring);
        auto fm = focus;
        auto rm = ring;
        // Writes go to the mirror and to the state: the mirror is for the test, and the state
        // makes the view follow.
        ui::Binding<std::optional<int>> fb([f] { return *f; },
                                           [f, fm](std::optional<int> v) {
                                               *fm = v;
                                               f.set(v);
                                           });
        ui::Binding<bool> rb([r] { return *r; },
                             [r, rm](bool v) {
                                 *rm = v;
                                 r.set(v);
                             });
        auto log = ran;
        // The outer lambda may capture by reference because it is used only within this call. The
        // inner one is kept by the view and so holds the log and the number by value.
        auto action = [&](int n, bool enabled) {
            return focusRing<int>(ui::Text(std::to_string(n)).frame(80, 30), fb, n, *r, enabled,
                                  [log, n] { log->push_back(n); });
        };
        auto ft = fallthrough;
        return focusRingOnMove<int>(ui::VStack({action(1, true), action(2, secondEnabled)}), fb, rb)
            .onKeyPress([ft](const ui::KeyEvent& k) {
                // Everything but space is ignored here, so tab still gets through to move the
                // focus.
                if (k.key != ui::Key::space) return ui::KeyResult::ignored;
                ++*ft;
                return ui::KeyResult::handled;
            })
            .frame(200, 100);
    }
};

int ringsDrawn(const ui::DisplayList& list) {
    int n = 0;
    std::function<void(const ui::DisplayList&)> walkList = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands) {
            // A ring is a stroke 3 wide in the desktop's focus colour. The width is tested first
            // because std::get throws for a paint that is not a flat colour.
            if (const auto* s = std::get_if<ui::StrokePath>(&c.variant());
                s && s->style.width == 3 && std::get<ui::Color>(s->paint) == ui::DesktopSettings::current().focusColor)
                ++n;
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) walkList(layer->content);
        }
    };
    walkList(list);
    return n;
}

TEST(FocusRing, showsAfterAMoveNotOnFirstFocusAndSpaceFollowsEnabled) {
    auto focus = std::make_shared<std::optional<int>>(1); // the screen's own first focus
    auto ring = std::make_shared<bool>(false);
    auto ran = std::make_shared<std::vector<int>>();
    auto fallthrough = std::make_shared<int>(0);
    // The second action is disabled but can still take the focus; the later half of the test
    // depends on this.
    ui::ViewWindowContent w(Actions{focus, ring, ran, false, fallthrough});
    w.draw({200, 100}, 0);
    w.draw({200, 100}, 0.1);
    // Several frames pass before the check, so a ring that turned up late after the first focus
    // would be caught as well.
    EXPECT_EQ(ringsDrawn(w.draw({200, 100}, 0.2)), 0);
    EXPECT_FALSE(*ring);

    w.key(ui::KeyEvent::down(ui::Key::space));
    // The focused action runs on space although no ring is shown, and the container sees nothing
    // of the key.
    EXPECT_EQ(*ran, std::vector{1});
    EXPECT_EQ(*fallthrough, 0);

    w.key(ui::KeyEvent::down(ui::Key::tab)); // to the second action
    w.draw({200, 100}, 0.3);
    w.draw({200, 100}, 0.4);
    EXPECT_EQ(*focus, 2);
    EXPECT_TRUE(*ring);
    // Drawn once more after the focus has moved, since the ring's flag is set in response to the
    // move.
    const ui::DisplayList list = w.draw({200, 100}, 0.5);
    EXPECT_EQ(ringsDrawn(list), 1);
    // Space on the disabled action passes on to the container's handler.
    w.key(ui::KeyEvent::down(ui::Key::space));
    // The log still holds the one entry from before, so the disabled action did not run.
    EXPECT_EQ(*ran, std::vector{1});
    EXPECT_EQ(*fallthrough, 1);

    // The ring: radius 13 around the 80 × 30 frame grown by 4, the line inside that edge.
    const ui::StrokePath* stroke = nullptr;
    std::function<void(const ui::DisplayList&)> find = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands) {
            if (const auto* s = std::get_if<ui::StrokePath>(&c.variant()); s && s->style.width == 3) stroke = s;
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) find(layer->content);
        }
    };
    find(list);
    ASSERT_NE(stroke, nullptr);
    // The frame grown by 4 on each side is 88 wide. The middle of a 3-point line kept inside that
    // edge runs 1.5 further in on both sides, which leaves 85.
    EXPECT_NEAR(stroke->path.bounds().width(), 88 - 3, 1e-6);
    EXPECT_EQ(stroke->style.cap, ui::LineCap::butt);
}

// The disabled rule, over every control: in a disabled subtree nothing takes a press, tap,
// hover, focus, key or accessibility action, and the place still takes the hit.
struct Disabled {
    ui::View control;
    // Disabling happens outside the control, so this tests that the state is inherited and not
    // some parameter of the control.
    ui::View body(ui::Context&) const { return control.frame(240, 60).disabled(); }
};

TEST(DisabledRule, everyControlTakesNoInputAndStillTakesTheHit) {
    // One counter collects everything that could happen: actions that run and values written
    // through any of the bindings. A single check for 0 then covers them all.
    auto count = std::make_shared<int>(0);
    auto act = [count] { ++*count; };
    auto flag = std::make_shared<bool>(false);
    ui::Binding<bool> onOff([flag] { return *flag; },
                            [flag, count](bool v) {
                                *flag = v;
                                ++*count;
                            });
    // Shared by the picker and the text field; "Day" is one of the picker's options.
    auto word = std::make_shared<std::string>("Day");
    ui::Binding<std::string> choice([word] { return *word; },
                                    [word, count](std::string v) {
                                        *word = std::move(v);
                                        ++*count;
                                    });
    ui::Binding<std::string> text([word] { return *word; },
                                  [word, count](std::string v) {
                                      *word = std::move(v);
                                      ++*count;
                                  });
    auto focus = std::make_shared<std::optional<int>>();
    ui::Binding<std::optional<int>> focusBinding([focus] { return *focus; },
                                                 [focus, count](std::optional<int> v) {
                                                     *focus = v;
                                                     ++*count;
                                                 });
    // Used by several cases, since a view is a value that can be copied into each button.
    const ui::View label = ui::Text(std::string("Act"));
    struct Case {
        const char* name;
        ui::View control;
    };
    const Case cases[] = {
        {"key", ui::Button(label, act, KeyButtonStyle{KeyKind::primary, 44, 20, 15})},
        {"quiet", ui::Button(label, act, QuietButtonStyle{})},
        {"tile", ui::Button(label, act, TileButtonStyle{10})},
        {"look", ui::Button(label, act, LookButtonStyle::snow())},
        {"ghost", ui::Button(label, act, GhostButtonStyle{ui::Color::white(), 15, 40})},
        {"switch", ui::View(CorveSwitch{onOff})},
        {"switch row", ui::View(SwitchRow{"Title", "Detail", onOff})},
        {"picker",
         ui::View(Segmented<std::string>{choice, {"Day", "Week"}, 32, 13, [](const std::string& s) { return s; }})},
        {"field", ui::View(WellField{"Code", text, 40, 15, false, act})},
        {"header", ui::View(SectionHeader{"Title", "More", act})},
        {"focus ring", focusRing<int>(label, focusBinding, 1, true, true, act)},
        // The design library's own.
        {"design button", ui::Button(label, act, CorveButtonStyle::corvePrimary())},
        {"design switch", ui::Toggle(label, onOff, CorveToggleStyle::corve())},
        {"design picker",
         ui::View(CorveSegmentedControl<std::string>{choice, {"Day", "Week"}, [](const std::string& s) { return s; }})},
    };
    using P = ui::PointerEvent::Kind;
    for (const auto& c : cases) {
        // Each control gets a window of its own, so no focus or hover carries over from the case
        // before.
        ui::ViewWindowContent w(Disabled{c.control});
        w.draw({240, 60}, 0);
        const auto regions = ui::interactionRegions(*w.host().root());
        // Without a region the loop below would check nothing and the case would pass emptily.
        ASSERT_FALSE(regions.empty()) << c.name;
        for (const auto& r : regions) {
            EXPECT_FALSE(r.enabled) << c.name;
            const ui::Point p = r.shape.bounds().center();
            if (r.wantsPointer()) {
                // A disabled control must still be hit, or a click on it would go through to
                // whatever lies beneath.
                EXPECT_NE(w.router().hitTest(p), nullptr) << c.name;
            }
            // A whole visit by the pointer: entering, pressing, releasing and leaving, so hover,
            // press and tap each get their chance.
            w.pointer(pointer(P::move, p));
            w.pointer(pointer(P::down, p));
            w.pointer(pointer(P::up, p));
            w.pointer(pointer(P::exit, p));
        }
        w.key(ui::KeyEvent::down(ui::Key::tab));
        // Tab finds nothing to focus. The keys below are sent all the same, in case one reaches a
        // control without focus.
        EXPECT_FALSE(w.router().focused()) << c.name;
        w.key(ui::KeyEvent::down(ui::Key::space));
        w.key(ui::KeyEvent::typed("x"));
        w.key(ui::KeyEvent::down(ui::Key::returnKey));
        const auto tree = w.accessibility();
        // Every element is tried, not just the buttons, and each must refuse.
        for (const auto* e : tree.all()) EXPECT_FALSE(e->perform()) << c.name;
        // Nothing ran, nothing was written, and hovering changed nothing that draws.
        EXPECT_EQ(*count, 0) << c.name;
        // No pending update means that no view state changed. This catches a hover flag that was
        // set without reaching the counter.
        EXPECT_FALSE(w.host().needsUpdate()) << c.name;
    }
}

} // namespace
