// Depth surfaces of the design library, read from their display lists and pixels: outer shadow
// shapes, the 200-point mask, inset shadow holes and clips, the rim, the text shadow, elevation
// and frost glass, and what absurd or non-finite numbers draw.
#include "CorveDesign/DepthDrawing.hpp"
#include "CorveDesign/Elevation.hpp"
#include "CorveDesign/FrostGlass.hpp"
#include "CorveDesign/Shadows.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace corve;

namespace {

// Describes surfaces by a few numbers, draws them through drawDepthFace and checks the result in
// two ways: by picking layers, paths and blurs out of the display list, and by rasterising the
// list and reading pixels. The first helpers build shadows, sort a list's commands into groups and
// place a list on a bitmap. The groups point into the list they were taken from, so a test keeps
// that list alive while it reads them. The later tests reach the same kind of drawing through
// views, hosting the shadow, elevation and frost glass modifiers in a harness.
const ui::Color kRed = ui::Color::hex(0xFF0000);
const ui::Color kBlue = ui::Color::hex(0x0000FF);

// The last field marks the shadow as inset or not. Opaque red is the default so that pixel tests
// can read coverage straight from alpha.
CorveShadow outer(double x, double y, double blur, double spread, CorveRGBA c = CorveRGBA(0xFF0000, 1)) {
    return {x, y, blur, spread, c, false};
}
CorveShadow inner(double x, double y, double blur, double spread, CorveRGBA c = CorveRGBA(0xFF0000, 1)) {
    return {x, y, blur, spread, c, true};
}

// The surface's groups: the outer shadows (masked) and the inset shadows (clipped).
struct Groups {
    // The group that carries a mask; null when no outer shadow is drawn.
    const ui::Layer* outer = nullptr;
    // The group that carries a clip; null when no inset shadow is drawn.
    const ui::Layer* inset = nullptr;
    // Fills at the top level of the list, which means the face: the shadows' own shapes sit inside
    // nested layers and are not gathered here.
    std::vector<const ui::FillPath*> fills;
    std::vector<const ui::StrokePath*> strokes;
};

// Looks at the top level only and tells the two groups apart by mask and clip, not by position.
// The pointers it returns are valid only as long as the list.
Groups groupsOf(const ui::DisplayList& list) {
    Groups g;
    for (const auto& c : list.commands) {
        if (const auto* l = std::get_if<ui::Layer>(&c.variant())) {
            if (l->mask) g.outer = l;
            if (l->clip) g.inset = l;
        }
        if (const auto* f = std::get_if<ui::FillPath>(&c.variant())) g.fills.push_back(f);
        if (const auto* s = std::get_if<ui::StrokePath>(&c.variant())) g.strokes.push_back(s);
    }
    return g;
}

// Within a group each shadow is a layer of its own, with its shape as the first command. Both at()
// and std::get throw on a missing entry or another kind of command, so a changed structure fails
// the test instead of being misread.
const ui::FillPath& layerFill(const ui::Layer& group, std::size_t i) {
    const auto& layer = std::get<ui::Layer>(group.content.commands.at(i).variant());
    return std::get<ui::FillPath>(layer.content.commands.front().variant());
}
double layerBlur(const ui::Layer& group, std::size_t i) {
    return std::get<ui::Layer>(group.content.commands.at(i).variant()).blurRadius;
}

ui::DisplayList drawn(const CorveDepthLook& look, ui::Size size, double radius) {
    ui::DisplayList list;
    drawDepthFace(list, size, depthFace(look, radius));
    return list;
}

// Moves the list by `at`, so that shadows above or left of the surface still fall on the bitmap. A
// point of the surface is therefore found at its own coordinates plus `at`.
ui::Bitmap pixels(const ui::DisplayList& list, int w, int h, ui::Point at) {
    ui::DisplayList placed;
    ui::Layer layer;
    layer.transform = ui::AffineTransform::translation(at.x, at.y);
    layer.content = list;
    placed.add(std::move(layer));
    ui::Bitmap b(w, h);
    ui::RasterRenderer().render(placed, b);
    return b;
}

TEST(DepthSurface, outerShadowShapesGrowOrShrinkBySpreadWithTheirCorner) {
    struct Case {
        double spread, blur, x, y;
        ui::Rect shape;
        double corner;
    };
    // Spread moves every side and the corner by the same amount: -4 on a 60 × 40 surface of radius
    // 10 gives 52 × 32 at (4, 4) with corner 6, and 3 gives 66 × 46 at (-3, -3) with corner 13.
    // Blur leaves the shape alone, and the offset only moves it.
    const Case cases[] = {
        {-4, 6, 0, 0, {4, 4, 52, 32}, 6},
        {3, 0, 0, 0, {-3, -3, 66, 46}, 13},
        {0, 10, 2, 5, {2, 5, 60, 40}, 10},
        {-12, 0, 0, 0, {12, 12, 36, 16}, 0}, // corner held at 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spread);
        CorveDepthLook look;
        look.shadows = {outer(c.x, c.y, c.blur, c.spread)};
        const ui::DisplayList list = drawn(look, {60, 40}, 10);
        const Groups g = groupsOf(list);
        ASSERT_NE(g.outer, nullptr);
        ASSERT_EQ(g.outer->content.size(), 1u);
        EXPECT_EQ(layerFill(*g.outer, 0).path, ui::Path::roundedRect(c.shape, c.corner, ui::CornerStyle::continuous));
        // The layer is blurred by half the shadow's blur: 6 becomes 3.
        EXPECT_EQ(layerBlur(*g.outer, 0), c.blur / 2);
    }
}

TEST(DepthSurface, aShapeShrunkPastNothingCastsNothing) {
    CorveDepthLook look;
    // A spread of -25 would leave 10 × -10, and -20 leaves 20 × 0. A side of zero already counts
    // as nothing, and with no shape left the group itself is omitted.
    look.shadows = {outer(0, 0, 0, -25), outer(0, 0, 0, -20)}; // 40 high: -20 leaves no height
    EXPECT_EQ(groupsOf(drawn(look, {60, 40}, 10)).outer, nullptr);
}

TEST(DepthSurface, theMaskCoversTwoHundredPointsMinusTheSurface) {
    CorveDepthLook look;
    // The shape starts 300 below the top of a surface 150 high, so it spans 300 to 450, while the
    // mask ends at 150 + 200 = 350. The mask's edge thus runs through the shadow.
    look.shadows = {outer(0, 300, 0, 0)};
    const ui::DisplayList list = drawn(look, {20, 150}, 4);
    const Groups g = groupsOf(list);
    ASSERT_NE(g.outer, nullptr);
    ASSERT_TRUE(g.outer->mask);
    const auto& mask = std::get<ui::Layer>(g.outer->mask->commands.front().variant());
    // The group confines the destinationOut cut below to the mask's own rectangle.
    EXPECT_TRUE(mask.compositingGroup);
    // 200 points on every side: 20 + 400 = 420 wide and 150 + 400 = 550 high.
    EXPECT_EQ(std::get<ui::FillPath>(mask.content.commands[0].variant()).path, ui::Path::rect({-200, -200, 420, 550}));
    const auto& cut = std::get<ui::Layer>(mask.content.commands[1].variant());
    EXPECT_EQ(cut.blendMode, ui::BlendMode::destinationOut);
    // In pixels: the part within 200 points of the frame shows, the rest does not.
    const ui::Bitmap b = pixels(list, 40, 600, {10, 10});
    // The added 10 is the placement on the bitmap. Row 345 lies within the mask; 355 and 440 are
    // still inside the shadow's shape but past 350, so they stay clear.
    EXPECT_NEAR(b.colorAt(20, 10 + 345).alpha, 1, 0.01);
    EXPECT_EQ(b.colorAt(20, 10 + 355).alpha, 0);
    EXPECT_EQ(b.colorAt(20, 10 + 440).alpha, 0);
    // A shape wholly beyond the reach is left out.
    look.shadows = {outer(0, 300, 0, 0)};
    // The same shadow under a surface 20 high: the reach now ends at 220, before the shape begins
    // at 300.
    EXPECT_TRUE(drawn(look, {20, 20}, 4).empty());
}

TEST(DepthSurface, aBlurredShadowNeverDarkensTheFace) {
    CorveDepthLook look;
    look.shadows = {outer(0, 4, 20, 0)};
    const ui::Bitmap b = pixels(drawn(look, {40, 40}, 8), 120, 120, {40, 40});
    // The surface covers rows 40 to 80 of the bitmap. Its middle and a row just above its bottom
    // edge must stay clear although the blurred shape lies under both; row 84 is outside, where
    // the shadow shows.
    EXPECT_EQ(b.colorAt(60, 60).alpha, 0);
    EXPECT_EQ(b.colorAt(60, 78).alpha, 0);
    EXPECT_GT(b.colorAt(60, 84).alpha, 0.3);
}

TEST(DepthSurface, anInsetLineLiesInsideTheTopEdge) {
    CorveDepthLook look;
    // The hole moves down by one point, which uncovers row 0 and nothing else: at the sides the
    // hole still meets the edges, and at the bottom it reaches past them.
    look.shadows = {inner(0, 1, 0, 0)};
    const ui::Bitmap b = pixels(drawn(look, {40, 40}, 0), 40, 40, {0, 0});
    EXPECT_NEAR(b.colorAt(20, 0).red, 1, 0.01);
    EXPECT_NEAR(b.colorAt(20, 0).alpha, 1, 0.01);
    EXPECT_EQ(b.colorAt(20, 1).alpha, 0);
    EXPECT_EQ(b.colorAt(0, 20).alpha, 0);
    EXPECT_EQ(b.colorAt(20, 39).alpha, 0);
}

TEST(DepthSurface, insetHolesAndTheRimClip) {
    struct Case {
        bool rim;
        CorveShadow shadow;
        ui::Rect clip;
        double clipRadius;
        ui::Rect hole;
        double holeRadius;
    };
    // A rim takes one point from each side, so the clip becomes 58 × 38 with radius 9, and the
    // hole starts from that smaller shape before the offset moves it. A spread of 12 shrinks the
    // hole to 36 × 16, and its corner, 10 - 12, is held at 0.
    const Case cases[] = {
        {false, inner(0, 1, 2, 0), {0, 0, 60, 40}, 10, {0, 1, 60, 40}, 10},
        {true, inner(0, 1, 2, 0), {1, 1, 58, 38}, 9, {1, 2, 58, 38}, 9},
        {false, inner(0, 0, 0, 12), {0, 0, 60, 40}, 10, {12, 12, 36, 16}, 0}, // spread past the radius
    };
    for (const auto& c : cases) {
        CorveDepthLook look;
        if (c.rim) look.rim = CorveRGBA(0x000000, 1);
        look.shadows = {c.shadow};
        const ui::DisplayList list = drawn(look, {60, 40}, 10);
        const Groups g = groupsOf(list);
        ASSERT_NE(g.inset, nullptr);
        EXPECT_EQ(g.inset->clip->path, ui::Path::roundedRect(c.clip, c.clipRadius, ui::CornerStyle::continuous));
        const ui::FillPath& fill = layerFill(*g.inset, 0);
        // Even-odd leaves the inner shape empty, so the path paints a frame around the hole.
        EXPECT_EQ(fill.rule, ui::FillRule::evenOdd);
        // The frame's outer edge must lie far enough out that neither offset, spread nor blur
        // brings it into the clip. In the first case the margin is 0 + 1 + 0 + 2 × 2 + 4 = 9, so
        // the outer rectangle is 78 × 58 at (-9, -9).
        const double margin =
            std::abs(c.shadow.x) + std::abs(c.shadow.y) + std::abs(c.shadow.spread) + 2 * c.shadow.blur + 4;
        ui::Path want;
        want.addRect(c.clip.insetBy(-margin));
        want.addRoundedRect(c.hole, c.holeRadius, ui::CornerStyle::continuous);
        EXPECT_EQ(fill.path, want);
        if (c.rim) {
            ASSERT_EQ(g.strokes.size(), 1u);
            EXPECT_EQ(g.strokes[0]->style.width, 1);
            // The line is centred half a point inside the edge, so a width of 1 fills exactly the
            // outermost point of the surface, the part the inset clip leaves free.
            EXPECT_EQ(g.strokes[0]->path, ui::Path::roundedRect({0.5, 0.5, 59, 39}, 9.5, ui::CornerStyle::continuous));
        }
    }
}

TEST(DepthSurface, mixedListsDrawEachKindInItsLayerInOrder) {
    CorveDepthLook look;
    look.fill = {CorveRGBA(0xFFFFFF, 1), CorveRGBA(0x000000, 1), CorveRGBA(0x00FF00, 1)};
    // The colours serve as tags, numbered in the order given, so the checks below can tell which
    // shadow landed where.
    look.shadows = {inner(0, 1, 0, 0, CorveRGBA(0x000001, 1)), outer(0, 1, 2, 0, CorveRGBA(0x000002, 1)),
                    inner(0, 2, 0, 0, CorveRGBA(0x000003, 1))};
    const std::vector<CorveShadow> extra{outer(0, 3, 2, 0, CorveRGBA(0x000004, 1))};
    ui::DisplayList list;
    drawDepthFace(list, {60, 40}, depthFace(look, 10, extra));
    ASSERT_EQ(list.size(), 3u); // outer group, face, inset group: no rim
    const Groups g = groupsOf(list);
    ASSERT_TRUE(g.outer && g.inset);
    // Outer shadows keep their order, with the extra ones after the look's own: 2, then 4. The
    // inset ones, 1 and 3, keep theirs although an outer one stood between them.
    EXPECT_EQ(std::get<ui::Color>(layerFill(*g.outer, 0).paint), ui::Color::hex(0x000002));
    EXPECT_EQ(std::get<ui::Color>(layerFill(*g.outer, 1).paint), ui::Color::hex(0x000004));
    EXPECT_EQ(std::get<ui::Color>(layerFill(*g.inset, 0).paint), ui::Color::hex(0x000001));
    EXPECT_EQ(std::get<ui::Color>(layerFill(*g.inset, 1).paint), ui::Color::hex(0x000003));
    ASSERT_EQ(g.fills.size(), 1u);
    const auto& gradient = std::get<ui::LinearGradient>(g.fills[0]->paint);
    // The gradient runs down the middle of the face, x = 60 / 2, from top to bottom.
    EXPECT_EQ(gradient.start, (ui::Point{30, 0}));
    EXPECT_EQ(gradient.end, (ui::Point{30, 40}));
    ASSERT_EQ(gradient.stops.size(), 3u);
    // Stops are spaced evenly, so the second of three sits halfway.
    EXPECT_EQ(gradient.stops[1].location, 0.5);
}

TEST(DepthSurface, anEmptyLookDrawsNothing) { EXPECT_TRUE(drawn(CorveDepthLook{}, {60, 40}, 10).empty()); }

TEST(DepthSurface, nonFiniteNumbersDrawNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    CorveDepthLook look;
    // The look has a fill and a shadow that would draw at a sound size, so an empty list can only
    // come from the bad number.
    look.fill = {CorveRGBA(0xFFFFFF, 1)};
    look.shadows = {outer(0, 1, 2, 0)};
    EXPECT_TRUE(drawn(look, {nan, 40}, 10).empty());
    EXPECT_TRUE(drawn(look, {inf, 40}, 10).empty());
    EXPECT_TRUE(drawn(look, {60, 40}, nan).empty());
    // One bad shadow is enough to leave out the whole surface, its fill included, and not just
    // that shadow.
    look.shadows = {outer(0, nan, 2, 0)};
    EXPECT_TRUE(drawn(look, {60, 40}, 10).empty());
    look.shadows = {inner(0, 1, inf, 0)};
    EXPECT_TRUE(drawn(look, {60, 40}, 10).empty());
}

TEST(DepthSurface, absurdOffsetsAndBlursStayWithinTheMargin) {
    CorveDepthLook look;
    look.fill = {CorveRGBA(0xFFFFFF, 1)};
    // 1e308 is still finite, so a check for finite numbers lets it through, but doubling it, as
    // growing a side by the spread at both ends does, would overflow to infinity.
    look.shadows = {outer(1e308, 1e308, 0, 0), outer(0, 0, 1e308, 1e308), inner(-1e308, 0, 1e308, 1e308),
                    outer(0, -1e308, 1e308, 0)};
    const ui::DisplayList list = drawn(look, {60, 40}, 10);
    const ui::Rect bounds = ui::drawnBounds(list);
    EXPECT_TRUE(std::isfinite(bounds.width()) && std::isfinite(bounds.height()));
    // The limit is wide on purpose: it catches work that grows with the size of the blur or
    // offset, not ordinary differences between machines.
    const auto start = std::chrono::steady_clock::now();
    const ui::Bitmap b = pixels(list, 200, 200, {70, 80});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NEAR(b.colorAt(100, 100).red, 1, 0.01); // the face, untouched by the shadows' mask
}

TEST(CorveShadowModifier, aShadowOfBlurTwoIsADropShadowOfRadiusOne) {
    const ui::View text = ui::Rectangle().fill(ui::Style(kBlue)).frame(20, 20);
    const ui::View shadowed = corveShadow(text, CorveShadow{0, 1, 2, 5, CorveRGBA(0xFF0000, 1), false});
    ui::ViewHarness a(shadowed, {40, 40});
    const ui::DisplayList list = a.displayList();
    const ui::Layer* shadow = nullptr;
    // A std::function, since the search has to call itself by name for nested layers. The first
    // blurred layer met is kept, and it points into `list`.
    std::function<void(const ui::DisplayList&)> find = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands)
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) {
                if (layer->blurRadius > 0 && !shadow) shadow = layer;
                find(layer->content);
            }
    };
    find(list);
    ASSERT_NE(shadow, nullptr);
    // The value is halved twice on its way: blur 2 becomes radius 1, which becomes a layer blur of
    // 0.5. The offset below is not halved.
    EXPECT_EQ(shadow->blurRadius, 0.5); // the view's shadow halves radius 1 again
    EXPECT_EQ(shadow->transform, ui::AffineTransform::translation(0, 1));
    // Without a shadow nothing visible changes.
    ui::ViewHarness plain(text, {40, 40}), none(corveShadow(text, std::nullopt), {40, 40});
    EXPECT_EQ(plain.render(), none.render());
}

// ---- Elevation and frost ---------------------------------------------------------------------

TEST(Elevation, levelsAndTheirTables) {
    // The type_identity argument only carries the type to look in, as the string cannot. The match
    // is by exact case, so "Card" finds nothing.
    EXPECT_EQ(fromRawValue("card", std::type_identity<CorveElevation>{}), CorveElevation::card);
    EXPECT_EQ(fromRawValue("Card", std::type_identity<CorveElevation>{}), std::nullopt);
    EXPECT_EQ(spec(CorveElevation::sheet).radius, 24);
    for (CorveElevation level : {CorveElevation::flat, CorveElevation::card, CorveElevation::popover})
        EXPECT_EQ(spec(level).radius, 16);
    EXPECT_FALSE(spec(CorveElevation::popover).rim);
    EXPECT_FALSE(spec(CorveElevation::sheet).rim);
    EXPECT_TRUE(spec(CorveElevation::flat).shadows.light.empty());
    const auto& card = spec(CorveElevation::card).shadows;
    // An ASSERT, because the next lines index into the list and must not run on a shorter one.
    ASSERT_EQ(card.light.size(), 2u);
    EXPECT_EQ(card.light[1], (CorveShadow{0, 4, 12, -4, CorveRGBA(0x10201A, 0.08), false}));
    EXPECT_EQ(card.dark[0], (CorveShadow{0, 1, 2, 0, CorveRGBA(0x000000, 0.5), false}));
    EXPECT_EQ(spec(CorveElevation::sheet).shadows.light.at(0),
              (CorveShadow{0, 24, 64, -12, CorveRGBA(0x10201A, 0.28), false}));
}

// Renders on a clear ground, so a pixel's alpha shows what the view itself drew there.
ui::Bitmap renderScheme(const ui::View& v, ui::Size size, ui::ColorScheme scheme) {
    ui::Environment env;
    env.colorScheme = scheme;
    ui::ViewHarness h(v, size, env);
    return h.render(1, ui::Color::clear());
}

TEST(Elevation, flatIsAnOpaqueFaceWithARimInEachScheme) {
    // The content is clear, so the colours read below are the elevation's own. At 60 × 40 centred
    // in 100 × 80 the surface covers columns 20 to 80 and rows 20 to 60: row 20 is its first row,
    // and row 18 lies outside.
    const ui::View v =
        ui::ZStack({elevation(ui::Rectangle().fill(ui::Style(ui::Color::clear())).frame(60, 40), CorveElevation::flat)})
            .frame(100, 80);
    struct Case {
        ui::ColorScheme scheme;
        std::uint32_t face, rim;
    };
    for (const Case& c :
         {Case{ui::ColorScheme::light, 0xFFFFFF, 0xE2E7E1}, Case{ui::ColorScheme::dark, 0x16211C, 0x25322C}}) {
        const ui::Bitmap b = renderScheme(v, {100, 80}, c.scheme);
        const ui::Color face = ui::Color::hex(c.face), rim = ui::Color::hex(c.rim);
        EXPECT_NEAR(b.colorAt(50, 40).red, face.red, 0.01);
        EXPECT_NEAR(b.colorAt(50, 40).alpha, 1, 0.01);
        EXPECT_NEAR(b.colorAt(50, 20).green, rim.green, 0.01); // the rim's row, inside the edge
        EXPECT_EQ(b.colorAt(50, 18).alpha, 0);                 // no shadow
    }
}

TEST(Elevation, theContentIsNeitherPaddedNorClipped) {
    // The child is 10 wide in the middle of 100, at 45 to 55, and the offset draws it at 85 to 95,
    // well outside the surface behind it. Clipping to the surface would remove it.
    const ui::View child = ui::Rectangle().fill(ui::Style(kRed)).frame(10, 10).offset(40, 0);
    const ui::View v = ui::ZStack({elevation(child, CorveElevation::card)}).frame(100, 40);
    ui::ViewHarness h(v, {100, 40});
    EXPECT_NEAR(h.render().colorAt(90, 20).red, 1, 0.01);
    // Red alone is also full in white; low green is what proves the child's own colour is there.
    EXPECT_NEAR(h.render().colorAt(90, 20).green, 0, 0.01);
}

TEST(FrostGlass, tablesAndTheBackdropInsideThePanel) {
    EXPECT_EQ(CorveFrostSpec::light().fill, CorveRGBA(0xFFFFFF, 0.74));
    EXPECT_EQ(CorveFrostSpec::light().rim, CorveRGBA(0xFFFFFF, 0.7));
    EXPECT_EQ(CorveFrostSpec::light().shadows.at(0), (CorveShadow{0, 12, 32, 0, CorveRGBA(0x10201A, 0.18), false}));
    EXPECT_EQ(CorveFrostSpec::dark().fill, CorveRGBA(0x16211C, 0.74));
    EXPECT_EQ(CorveFrostSpec::dark().rim, CorveRGBA(0x25322C, 1));
    EXPECT_EQ(CorveFrostSpec::dark().shadows.at(0).color, CorveRGBA(0x000000, 0.5));
    EXPECT_EQ(CorveFrostSpec::radius, 16);

    // The content is clear and the radius 0, which differs from the standard 16, so the clip
    // checked below must come from the argument.
    const ui::View panel = frostGlass(ui::Rectangle().fill(ui::Style(ui::Color::clear())).frame(80, 40), 0);
    ui::ViewHarness h(panel, {80, 40});
    const ui::Layer* material = nullptr;
    std::function<void(const ui::DisplayList&)> find = [&](const ui::DisplayList& l) {
        for (const auto& c : l.commands)
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) {
                if (layer->backdropBlurRadius > 0) material = layer;
                find(layer->content);
            }
    };
    // Kept in a local because `material` points into it.
    const ui::DisplayList list = h.displayList();
    find(list);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->backdropBlurRadius, kFrostBackdropBlur);
    // Radius 0: square corners for the material as for the rest.
    EXPECT_EQ(material->clip->path, ui::Path::roundedRect({0, 0, 80, 40}, 0, ui::CornerStyle::continuous));
}

TEST(FrostGlass, theShadowNeverDarkensTheTranslucentPanel) {
    // The panel is centred, covering rows 60 to 100. The shadow's offset of 12 moves its shape to
    // rows 72 to 112, so row 90 has the shape right beneath the panel and row 110 has it in the
    // open.
    const ui::View v =
        ui::ZStack({frostGlass(ui::Rectangle().fill(ui::Style(ui::Color::clear())).frame(80, 40), 16)}).frame(160, 160);
    ui::ViewHarness h(v, {160, 160});
    const ui::Bitmap b = h.render(1, ui::Color::white());
    // White under 74 % white with nothing else mixed in stays white.
    EXPECT_NEAR(b.colorAt(80, 90).red, 1, 0.004);
    // This also guards the check above: had no shadow been drawn at all, the panel would have
    // stayed white for the wrong reason.
    EXPECT_LT(b.colorAt(80, 110).red, 0.99); // below the panel the shadow shows
}

} // namespace
