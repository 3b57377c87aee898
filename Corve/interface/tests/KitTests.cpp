// The kit's surfaces: CSS shadow strings read with their oddities, the presets, the light/dark
// colour, surfaces drawn and animated from a look, and the elliptical glow.
#include "Corve/interface/Kit.hpp"
#include "Corve/interface/Lights.hpp"

#include "CorveDesign/CorveColors.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace corve;

namespace {

// Tests the kit from its text input up to its pixels. Shadow strings go through CSSShadow::parse
// and list, and colours through cssColor and lightDarkColor; this helper resolves a Style to a
// plain colour so that the results can be compared. The drawing tests then place a Look in a
// DepthSurface, or stops in an EllipseLight, and either sample a rendered bitmap or walk the
// display list for clips, gradients and shadow layers. The walkers keep raw pointers into the
// list, so a list has to stay in a named variable for as long as they are used.
ui::Color light(const ui::Style& s) { return s.color(ui::ColorScheme::light); }

// The tolerance absorbs rounding in the division of colour bytes by 255; a difference of one byte
// step, about 0.004, still fails.
void expectColor(const ui::Color& c, double r, double g, double b, double a) {
    EXPECT_NEAR(c.red, r, 1e-9);
    EXPECT_NEAR(c.green, g, 1e-9);
    EXPECT_NEAR(c.blue, b, 1e-9);
    EXPECT_NEAR(c.alpha, a, 1e-9);
}

TEST(CSSShadow, readsTheWrittenCasesWithTheirOddities) {
    // The defaults describe an opaque black shadow without lengths, so a row spells out just what
    // its string sets. When reads is false the remaining fields are not looked at.
    struct Case {
        const char* css;
        bool reads;
        std::uint32_t rgb = 0;
        double alpha = 1, x = 0, y = 0, blur = 0, spread = 0;
        bool inset = false;
    };
    // The rows pin down these rules: words are separated by spaces, not tabs; the first word other
    // than inset takes the colour's place whatever it is, so "0px 1px 2px #000000" gives x 1 and y
    // 2; the lengths that follow are x, y, blur and spread, with at least two required and a fifth
    // ignored. Short hex is not expanded, so #FFF is 0x000FFF, and in eight digits the last two
    // are alpha: 0D is 13 / 255.
    const Case cases[] = {
        {"#10201A0D 0px 1px 2px", true, 0x10201A, 13 / 255.0, 0, 1, 2, 0, false},
        {"#1E5B432E 0px 0px 0px 3px", true, 0x1E5B43, 0x2E / 255.0, 0, 0, 0, 3, false},
        {"#000000 1px", false},
        {"inset #000000 0px 2px", true, 0x000000, 1, 0, 2, 0, 0, true},
        {"0px 1px 2px #000000", true, 0x000000, 1, 1, 2, 0, 0, false},
        {"#FFF 0px 1px", true, 0x000FFF, 1, 0, 1},
        {"#FFFFFFFF 0px 1px", true, 0xFFFFFF, 1, 0, 1},
        {"#GG0000 0px 1px", true, 0x000000, 1, 0, 1},
        {"#GG000000 0px 1px", true, 0x000000, 0, 0, 1}, // eight unreadable digits: transparent black
        {"##FF0000## 0px 1px", true, 0xFF0000, 1, 0, 1},
        {"#000000  0px   1px", true, 0x000000, 1, 0, 1},
        {"#000000\t0px 1px", false},
        {"#000000 0px 1px 2px 3px 4px", true, 0x000000, 1, 0, 1, 2, 3},
        {"#000000 0.5px -4px 1e1px +2px", true, 0x000000, 1, 0.5, -4, 10, 2},
        {"#000000 0px 1px inset", true, 0x000000, 1, 0, 1, 0, 0, true},
        {"#000000 nan 1px inf 2px", true, 0x000000, 1, 1, 2}, // "nan" and "inf" are words
        {"#000000 1px,#FFFFFF 0px 2px", true, 0x000000, 1, 0, 2},
        {"#+FF0000 0px 1px", true, 0xFF0000, 1, 0, 1},
        {"#-FF0000 0px 1px", true, 0x000000, 1, 0, 1},
        {"#1FFFFFFFF 0px 1px", true, 0x000000, 1, 0, 1}, // above FFFFFFFF reads as 0
        {"", false},
        {"none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        const auto s = CSSShadow::parse(c.css);
        // ASSERT leaves the test on a mismatch, which keeps the reads through s below from
        // touching an empty optional.
        ASSERT_EQ(s.has_value(), c.reads);
        if (!s) continue;
        const ui::Color want = ui::Color::hex(c.rgb, c.alpha);
        expectColor(light(s->color), want.red, want.green, want.blue, want.alpha);
        EXPECT_EQ(s->x, c.x);
        EXPECT_EQ(s->y, c.y);
        EXPECT_EQ(s->blur, c.blur);
        EXPECT_EQ(s->spread, c.spread);
        EXPECT_EQ(s->inset, c.inset);
    }
}

TEST(CSSShadow, listsSplitOnlyOnCommaSpaceAndDropWhatDoesNotRead) {
    // The middle entry has one length and is dropped, so list[1] is the blue shadow, the third one
    // written.
    const auto list = CSSShadow::list("#FF0000 0px 1px, #000000 1px, #0000FF 2px 3px inset");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(light(list[0].color), ui::Color::hex(0xFF0000));
    EXPECT_EQ(list[1].x, 2);
    EXPECT_TRUE(list[1].inset);
    // Without a space after the comma the text is one entry. Its "1px,#FFFFFF" is not a length,
    // and the shadow is read from what remains.
    EXPECT_EQ(CSSShadow::list("#000000 0px 1px,#FFFFFF 0px 2px").size(), 1u);
    EXPECT_TRUE(CSSShadow::list("").empty());
    EXPECT_TRUE(CSSShadow::list("none").empty());
}

TEST(CSSColor, designVariablesFollowTheSchemeAndOthersAreTransparent) {
    const ui::Style text = cssColor("var(--color-text)");
    EXPECT_EQ(text.color(ui::ColorScheme::light), ui::Color::hex(0x10201A));
    EXPECT_EQ(text.color(ui::ColorScheme::dark), ui::Color::hex(0xF2F5F1));
    EXPECT_EQ(light(cssColor("var(--color-bg)")), ui::Color::hex(0xFFFFFF));
    EXPECT_EQ(cssColor("var(--color-night-bg)").color(ui::ColorScheme::light), ui::Color::hex(0x0D1512));
    // An unknown name, or a known one in the wrong case, gives clear instead of an error. A shadow
    // using such a name still parses and simply has alpha 0, as the end of this test checks.
    EXPECT_EQ(light(cssColor("var(--color-accent)")), ui::Color::clear());
    EXPECT_EQ(light(cssColor("var(--color-Text)")), ui::Color::clear());
    const auto shadow = CSSShadow::parse("var(--color-accent) 0px 1px");
    ASSERT_TRUE(shadow);
    EXPECT_EQ(light(shadow->color).alpha, 0);
}

TEST(LightDarkColor, takesTheLowTwentyFourBitsOfEachSide) {
    // The top bytes FF and AB differ on purpose: neither may end up as alpha, so both results
    // compare equal to opaque colours.
    const ui::Style c = lightDarkColor(0xFF1E5B43, 0xAB7FC8A2);
    EXPECT_EQ(c.color(ui::ColorScheme::light), ui::Color::hex(0x1E5B43));
    EXPECT_EQ(c.color(ui::ColorScheme::dark), ui::Color::hex(0x7FC8A2));
}

TEST(Lit, presetsHoldTheirTables) {
    // Comparing addresses shows that both calls return the same object, so callers may hold a
    // reference to a preset.
    EXPECT_EQ(&Lit::card(), &Lit::card()); // parsed once
    const Look& card = Lit::card().dark;
    ASSERT_EQ(card.shadows.size(), 3u);
    EXPECT_TRUE(card.shadows[0].inset);
    expectColor(light(card.shadows[0].color), 1, 1, 1, 0x0A / 255.0);
    EXPECT_EQ(card.shadows[2].spread, -4);
    EXPECT_EQ(Lit::segment().light.rimWidth, 1.5);
    EXPECT_EQ(Lit::segment().dark.rimWidth, 1.5);
    EXPECT_EQ(Lit::card().light.rimWidth, 1);
    EXPECT_FALSE(Lit::knob().light.rim);
    EXPECT_TRUE(Lit::knob().dark.rim);
    EXPECT_EQ(Lit::primaryKey().light.fill, Lit::primaryKey().dark.fill);
    EXPECT_EQ(Lit::inkKey().light.shadows.size(), 4u);
    EXPECT_EQ(Lit::wellFocused().light.shadows[1].spread, 3);
    EXPECT_FALSE(Lit::wellFocused().light.shadows[1].inset);
    // Goes through the presets by hand-written list, so a new preset is covered once it is added
    // here. Strings that do not read are dropped by the parser, which would leave a look without
    // shadows.
    for (const Lit* lit :
         {&Lit::card(), &Lit::selectedRow(), &Lit::key(), &Lit::keyPressed(), &Lit::well(), &Lit::wellFocused(),
          &Lit::knob(), &Lit::segment(), &Lit::inkKey(), &Lit::inkKeyHover(), &Lit::inkKeyPressed(), &Lit::primaryKey(),
          &Lit::primaryKeyHover(), &Lit::primaryKeyPressed(), &Lit::checkboxOn(), &Lit::checkboxOff()})
        EXPECT_FALSE(lit->light.shadows.empty() || lit->dark.shadows.empty()); // every string read
}

// ---- Drawing ---------------------------------------------------------------------------------

ui::Bitmap render(const ui::View& view, ui::Size size, ui::ColorScheme scheme = ui::ColorScheme::light) {
    ui::Environment env;
    env.colorScheme = scheme;
    ui::ViewHarness harness(view, size, env);
    // The clear background leaves alpha 0 wherever the view painted nothing, which the tests use
    // to tell an empty pixel from a painted one. Pixel coordinates equal points here.
    return harness.render(1, ui::Color::clear());
}

// Takes up a given size without visible paint, so whatever shows comes from the surface around it.
ui::View room(double w, double h) { return ui::Rectangle().fill(ui::Style(ui::Color::clear())).frame(w, h); }

TEST(DepthSurface, theRingOfASpreadShadowIsCrispAndTheFaceStaysClear) {
    Look look;
    look.shadows = CSSShadow::list("#FF0000 0px 0px 0px 3px");
    // The 40-point surface centred in 100 spans 30 to 70, and the 3-point spread adds 27 to 30 and
    // 70 to 73. So columns 28 and 71 are fully red, while 26 and 31 lie just outside the ring on
    // either side.
    const ui::Bitmap b =
        render(ui::ZStack({ui::View(DepthSurface{look, 0}).frame(40, 40)}).frame(100, 100), {100, 100});
    EXPECT_EQ(b.colorAt(50, 50).alpha, 0); // nothing under the surface
    EXPECT_EQ(b.colorAt(31, 50).alpha, 0); // the surface's first column
    EXPECT_NEAR(b.colorAt(28, 50).red, 1, 0.01);
    EXPECT_NEAR(b.colorAt(28, 50).alpha, 1, 0.01);
    EXPECT_NEAR(b.colorAt(71, 50).alpha, 1, 0.01);
    EXPECT_EQ(b.colorAt(26, 50).alpha, 0); // 3 points wide, no more
    EXPECT_EQ(b.colorAt(50, 26).alpha, 0);
    EXPECT_NEAR(b.colorAt(50, 28).alpha, 1, 0.01);
}

TEST(DepthSurface, anInsetShadowIsClippedToTheFullRadius) {
    Look look;
    // With a rim present, the clip could be mistaken for the rim's inner edge. The expected path
    // is the whole 60 by 40 frame with radius 12, not one reduced by the rim's width.
    look.rim = ui::Style(ui::Color::black());
    look.shadows = CSSShadow::list("#FF0000 0px 1px 0px inset");
    const ui::View v = ui::View(DepthSurface{look, 12}).frame(60, 40);
    ui::ViewHarness harness(v, {60, 40});
    const ui::DisplayList list = harness.displayList();
    const ui::ClipPath* clip = nullptr;
    std::function<void(const ui::DisplayList&)> find = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands)
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) {
                // Points into the list being walked, and a later clip replaces an earlier one; the
                // view here has a single inset shadow.
                if (layer->clip) clip = &*layer->clip;
                find(layer->content);
            }
    };
    find(list);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->path, ui::Path::roundedRect({0, 0, 60, 40}, 12, ui::CornerStyle::continuous));
}

// Looks changed by a flag, inside withAnimation when given a curve.
struct Pressable {
    // A slot shared with the test. It is empty until body has been evaluated, so the content must
    // be drawn once before flip is called.
    std::shared_ptr<std::function<void(std::optional<ui::Animation>)>> flip;
    ui::View body(ui::Context& ctx) const {
        auto pressed = ctx.state<bool>(false);
        *flip = [pressed](std::optional<ui::Animation> a) {
            if (a)
                ui::withAnimation(*a, [&] { pressed.set(!pressed.get()); });
            else
                pressed.set(!pressed.get());
        };
        return depth(room(120, 40), *pressed ? Lit::primaryKeyPressed() : Lit::primaryKey(), 10);
    }
};

// These pointers refer into the display list that was collected, so that list must outlive the
// Found. This is why the test below names restList, midList and doneList.
struct Found {
    const ui::LinearGradient* face = nullptr;
    std::vector<const ui::Layer*> groups; // shadow groups: the masked outer one, the clipped inset one
};

void collect(const ui::DisplayList& list, Found& out) {
    for (const auto& c : list.commands) {
        if (const auto* f = std::get_if<ui::FillPath>(&c.variant()))
            if (const auto* g = std::get_if<ui::LinearGradient>(&f->paint)) out.face = g;
        if (const auto* l = std::get_if<ui::Layer>(&c.variant())) {
            // A masked or clipped layer is recorded whole and not entered, so a gradient inside a
            // shadow group cannot replace face.
            if (l->mask || l->clip)
                out.groups.push_back(l);
            else
                collect(l->content, out);
        }
    }
}

// Expects each entry i of a group to be a layer whose first command is a fill with a plain colour.
// at and std::get throw on any other shape, so a changed drawing structure fails loudly.
const ui::Color& layerColor(const ui::Layer& group, std::size_t i) {
    const auto& layer = std::get<ui::Layer>(group.content.commands.at(i).variant());
    return std::get<ui::Color>(std::get<ui::FillPath>(layer.content.commands.front().variant()).paint);
}

TEST(DepthSurface, aPressMidAnimationDrawsInBetweenStopsAndShadows) {
    auto flip = std::make_shared<std::function<void(std::optional<ui::Animation>)>>();
    ui::ViewWindowContent content(Pressable{flip});
    const ui::Size size{200, 100};
    Found rest;
    const ui::DisplayList restList = content.draw(size, 0);
    collect(restList, rest);
    ASSERT_NE(rest.face, nullptr);
    ASSERT_EQ(rest.groups.size(), 2u);
    const ui::Color restTop = rest.face->stops.front().color;
    const double restOuterAlpha = layerColor(*rest.groups[0], 1).alpha;

    (*flip)(ui::Animation::linear(1));
    // The draw at time 1 starts the one-second linear animation, so 1.5 is exactly halfway and 2.5
    // is past its end.
    content.draw(size, 1);
    const ui::DisplayList midList = content.draw(size, 1.5);
    Found mid;
    collect(midList, mid);
    ASSERT_NE(mid.face, nullptr);
    const ui::Color pressedTop = ui::Color::hex(0x1A5139);
    const ui::Color midTop = mid.face->stops.front().color;
    EXPECT_NEAR(midTop.green, (restTop.green + pressedTop.green) / 2, 1e-6);
    ASSERT_EQ(mid.groups.size(), 2u);
    // The outer shadows fade out by position; the second inset shadow fades, the first moves.
    EXPECT_EQ(mid.groups[0]->content.size(), 2u);
    // The pressed look has no outer shadow to pair with this one, so it fades towards nothing and
    // is at half its alpha midway.
    EXPECT_NEAR(layerColor(*mid.groups[0], 1).alpha, restOuterAlpha / 2, 1e-6);
    EXPECT_EQ(mid.groups[1]->content.size(), 2u);
    // The same fade for the second inset shadow: 0x29 is 41, so 41 / 255 / 2, about 0.08.
    EXPECT_NEAR(layerColor(*mid.groups[1], 1).alpha, (0x29 / 255.0) / 2, 1e-6);

    Found done;
    const ui::DisplayList doneList = content.draw(size, 2.5);
    collect(doneList, done);
    ASSERT_EQ(done.groups.size(), 1u); // only the pressed inset shadow is left
    EXPECT_EQ(done.groups[0]->content.size(), 1u);
}

TEST(EllipseLight, aZeroSizeShowsTheLastStopEverywhere) {
    const EllipseLight glow{
        {0, 0}, {0.5, 0.5}, {{ui::Style(ui::Color::hex(0xFF0000)), 0}, {ui::Style(ui::Color::hex(0x0000FF)), 1}}};
    const ui::Bitmap b = render(ui::View(glow).frame(80, 40), {80, 40});
    // Samples two corners and the middle, since with zero radii even the centre must show the last
    // stop, blue, with no trace of red.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{40, 20}, std::pair{78, 38}}) {
        EXPECT_NEAR(b.colorAt(x, y).blue, 1, 0.01);
        EXPECT_NEAR(b.colorAt(x, y).red, 0, 0.01);
    }
}

TEST(EllipseLight, stretchesTheCircleToTheEllipseAroundItsCentre) {
    const EllipseLight glow{
        {1, 1}, {0.5, 0.5}, {{ui::Style(ui::Color::white()), 0}, {ui::Style(ui::Color::black()), 1}}};
    ui::ViewHarness harness(ui::View(glow).frame(200, 100), {200, 100});
    const ui::RadialGradient* g = nullptr;
    std::function<void(const ui::DisplayList&)> find = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands) {
            // Each fill overwrites g, with null if its paint is not a radial gradient, so the last
            // fill visited has to be the glow.
            if (const auto* f = std::get_if<ui::FillPath>(&c.variant())) g = std::get_if<ui::RadialGradient>(&f->paint);
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) find(layer->content);
        }
    };
    const ui::DisplayList list = harness.displayList();
    find(list);
    ASSERT_NE(g, nullptr);
    // Size {1, 1} means radii of the full width and height, 200 and 100. The gradient is a circle
    // of radius 200, and its transform halves the vertical and moves the origin to the centre
    // (100, 50), so (0, 200) lands at 50 + 100 = 150.
    EXPECT_EQ(g->endRadius, 200);
    EXPECT_EQ(g->transform.apply(ui::Point{0, 0}), (ui::Point{100, 50}));
    EXPECT_EQ(g->transform.apply(ui::Point{0, 200}), (ui::Point{100, 150})); // vertical radius 100
}

} // namespace
