// Depth looks: the common rules of the button kinds, the paint of a face, and the states.
#include "CorveDesign/CorveDepth.hpp"

#include <gtest/gtest.h>

#include <variant>

using namespace corve;

namespace {

// Checks the look tables that CorveDepth hands out, then what a single look does on its own. The
// first two tests walk the list from kinds(), resolve each table for light and dark, and hold all
// five kinds to the same rules, with the pressed offset as the one number that varies by kind. The
// tests after them pin single table rows, the paint made from a look's fill, equality of looks,
// and the mapping from names and states.
struct Kind {
    const char* name;
    const CorveSchemed<CorveButtonLooks>& looks;
    double pressedOffset;
};

// The entries hold references to the tables, not copies, so the tables must outlive the returned
// vector. Only quiet stays put vertically when pressed; the other four expect an offset of 0.5.
std::vector<Kind> kinds() {
    return {{"primary", CorveDepth::primary(), 0.5},
            {"ink", CorveDepth::ink(), 0.5},
            {"secondary", CorveDepth::secondary(), 0.5},
            {"quiet", CorveDepth::quiet(), 0},
            {"destructive", CorveDepth::destructive(), 0.5}};
}

TEST(CorveDepth, focusedIsRestWithTwoRings) {
    for (const auto& kind : kinds()) {
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            const CorveButtonLooks& b = kind.looks.resolve(scheme);
            SCOPED_TRACE(std::string(kind.name) + (scheme == ui::ColorScheme::dark ? " dark" : " light"));
            // Fatal on mismatch, because the ring lookups below index by this size: with two
            // shadows at rest, the rings are at 2 and 3.
            ASSERT_EQ(b.focused.shadows.size(), b.rest.shadows.size() + 2);
            // Cutting the rings off a copy lets one comparison cover all the remaining fields, so
            // a focused look that also changed its fill or rim would fail here.
            CorveDepthLook withoutRings = b.focused;
            withoutRings.shadows.resize(b.rest.shadows.size());
            EXPECT_EQ(withoutRings, b.rest);
            const CorveShadow& inner = b.focused.shadows[b.rest.shadows.size()];
            const CorveShadow& outer = b.focused.shadows.back();
            // The rings are told apart by order and by their fourth number: the inner one comes
            // first with 2 and is opaque, the outer one is last with 4 at half alpha.
            EXPECT_EQ(inner,
                      (CorveShadow{0, 0, 0, 2,
                                   scheme == ui::ColorScheme::dark ? CorveRGBA(0x0D1512u, 1) : CorveRGBA(0xFFFFFFu, 1),
                                   false}));
            EXPECT_EQ(outer, (CorveShadow{0, 0, 0, 4,
                                          scheme == ui::ColorScheme::dark ? CorveRGBA(0x7FC8A2u, 0.5)
                                                                          : CorveRGBA(0x1E5B43u, 0.5),
                                          false}));
        }
    }
}

TEST(CorveDepth, pressedAndDisabledFollowTheCommonRules) {
    for (const auto& kind : kinds()) {
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            const CorveButtonLooks& b = kind.looks.resolve(scheme);
            SCOPED_TRACE(std::string(kind.name) + (scheme == ui::ColorScheme::dark ? " dark" : " light"));
            // Hover and focus may change colours and shadows, but they must not move, scale or
            // fade the face.
            for (const CorveDepthLook* look : {&b.rest, &b.hover, &b.focused}) {
                EXPECT_EQ(look->scale, 1);
                EXPECT_EQ(look->offsetY, 0);
                EXPECT_EQ(look->opacity, 1);
            }
            EXPECT_EQ(b.pressed.scale, 0.97);
            EXPECT_EQ(b.pressed.offsetY, kind.pressedOffset);
            EXPECT_EQ(b.pressed.opacity, 1);
            EXPECT_EQ(b.disabled.opacity, 0.4);
            EXPECT_EQ(b.disabled.scale, 1);
            EXPECT_TRUE(b.disabled.shadows.empty());
            EXPECT_FALSE(b.disabled.textShadow.has_value());
            // Only the secondary kind keeps its rim when disabled.
            EXPECT_EQ(b.disabled.rim.has_value(), std::string(kind.name) == "secondary");
        }
    }
    // The three strong kinds pad their pressed lists with a transparent zero shadow.
    for (const auto* looks : {&CorveDepth::primary(), &CorveDepth::ink(), &CorveDepth::destructive()}) {
        const auto& pressed = looks->light.pressed.shadows;
        // Fatal on mismatch, since the next line reads index 1.
        ASSERT_EQ(pressed.size(), 2u);
        EXPECT_EQ(pressed[1], (CorveShadow{0, 0, 0, 0, CorveRGBA(0x000000u, 0), false}));
    }
}

TEST(CorveDepth, tableRowsThatDifferFromTheRules) {
    const auto& primary = CorveDepth::primary();
    EXPECT_EQ(primary.light.rest.fill, primary.dark.rest.fill); // same face, rim and shadows differ
    EXPECT_NE(primary.light.rest.rim, primary.dark.rest.rim);
    EXPECT_EQ(primary.light.rest.fill, (std::vector<CorveRGBA>{CorveRGBA(0x2B7155u, 1), CorveRGBA(0x1E5B43u, 1)}));
    EXPECT_EQ(primary.light.rest.shadows.back(), (CorveShadow{0, 4, 10, -2, CorveRGBA(0x1E5B43u, 0.32), false}));

    const auto& destructive = CorveDepth::destructive().light;
    EXPECT_EQ(destructive.hover.fill, destructive.rest.fill);
    // Reads two stops from the rest fill, so that fill must keep at least two. With A, B at rest
    // the pressed fill must be exactly B, A.
    EXPECT_EQ(destructive.pressed.fill,
              (std::vector<CorveRGBA>{destructive.rest.fill[1], destructive.rest.fill[0]})); // reversed

    const auto& inkDark = CorveDepth::ink().dark;
    EXPECT_EQ(inkDark.rest.text, CorveRGBA(0x10201Au, 1));
    EXPECT_FALSE(inkDark.rest.textShadow.has_value());

    const auto& quiet = CorveDepth::quiet().dark;
    EXPECT_EQ(quiet.hover.fill, std::vector<CorveRGBA>{CorveRGBA(0xFFFFFFu, 0.05)});
    EXPECT_FALSE(quiet.rest.rim.has_value());

    const auto& well = CorveDepth::well().dark;
    EXPECT_EQ(well.focused.rim, CorveRGBA(0x7FC8A2u, 1));
    // The well gets a single ring of 3 at alpha 0.18 as its last shadow, so the numbers of the
    // button rings do not apply to it.
    EXPECT_EQ(well.focused.shadows.back(), (CorveShadow{0, 0, 0, 3, CorveRGBA(0x7FC8A2u, 0.18), false}));
    EXPECT_EQ(CorveDepth::knob().dark.fill.size(), 2u);
    EXPECT_TRUE(CorveDepth::knob().dark.shadows.front().inset);
}

TEST(CorveDepthLook, fillStyleByNumberOfStops) {
    // The origin is off zero so that a gradient placed relative to the frame's corner would fail:
    // the centre is 10 + 100 / 2 = 60, the top is 20 and the bottom is 20 + 40 = 60.
    const ui::Rect frame{10, 20, 100, 40};
    CorveDepthLook look;
    // A look without stops still yields a paint, the clear colour, so callers have no empty case
    // to handle.
    EXPECT_EQ(look.fillStyle().resolve(ui::ColorScheme::light, frame), ui::Paint(ui::Color::clear()));

    look.fill = {CorveRGBA(0x10201Au, 0.05)};
    EXPECT_EQ(look.fillStyle().resolve(ui::ColorScheme::light, frame),
              ui::Paint(ui::Color::hex(0x10201A).withAlpha(0.05)));

    look.fill = {CorveRGBA(0x2B7155u, 1), CorveRGBA(0x1E5B43u, 1)};
    const ui::Paint paint = look.fillStyle().resolve(ui::ColorScheme::dark, frame);
    const auto* gradient = std::get_if<ui::LinearGradient>(&paint);
    // get_if gives null when the paint holds another alternative, and the lines below dereference
    // the pointer.
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->start, (ui::Point{60, 20})); // top centre
    EXPECT_EQ(gradient->end, (ui::Point{60, 60}));   // bottom centre
    ASSERT_EQ(gradient->stops.size(), 2u);
    EXPECT_EQ(gradient->stops[0], (ui::GradientStop{ui::Color::hex(0x2B7155), 0}));
    EXPECT_EQ(gradient->stops[1], (ui::GradientStop{ui::Color::hex(0x1E5B43), 1}));
}

TEST(CorveDepthLook, equalityCoversEveryShadowField) {
    CorveDepthLook a = CorveDepth::secondary().light.rest;
    CorveDepthLook b = a;
    EXPECT_EQ(a, b);
    // Only the alpha of one nested shadow changes, so equality has to compare shadows down to
    // their colours. The edit is made on a copy, which leaves the shared table alone.
    b.shadows[1].color.alpha = 0.09;
    EXPECT_NE(a, b);
}

TEST(CorveControlState, rawValuesAreExact) {
    // The type_identity argument carries no data; it only names the type to parse into. Matching
    // is case-sensitive, and unknown or empty text gives nullopt.
    EXPECT_EQ(fromRawValue("pressed", std::type_identity<CorveControlState>{}), CorveControlState::pressed);
    EXPECT_EQ(fromRawValue("Pressed", std::type_identity<CorveControlState>{}), std::nullopt);
    EXPECT_EQ(fromRawValue("", std::type_identity<CorveControlState>{}), std::nullopt);
    // Compares addresses, so look() must return a reference to the stored member. Both sides are
    // true for focused and false for the other states, which also catches a state that wrongly
    // maps to the focused look.
    for (CorveControlState s : allCorveControlStates)
        EXPECT_EQ(&CorveDepth::primary().light.look(s) == &CorveDepth::primary().light.focused,
                  s == CorveControlState::focused);
}

} // namespace
