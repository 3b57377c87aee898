// Repainting only what changed: a frame painted over the last one, inside the changed bounds
// alone, must equal the frame painted whole.
#include "ui/draw/Damage.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/draw/SurfaceRepaint.hpp"
#include "ui/tests/Scenes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace ui;
using ui::testing::worstChannelDifference;

namespace {

constexpr int kWidth = 160, kHeight = 120;

Bitmap whole(const DisplayList& list, double scale) {
    Bitmap b(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
    RasterRenderer r;
    r.render(list, b, scale);
    return b;
}

// Where a window repaints between two frames: their changed bounds in pixels, inside the surface.
// None when nothing changed.
std::optional<PixelRect> changedPixels(const DisplayList& last, const DisplayList& now, double scale,
                                       const Bitmap& surface) {
    const auto changed = changedBounds(last, now);
    if (!changed) return std::nullopt;
    const Rect px =
        Rect{changed->minX() * scale, changed->minY() * scale, changed->width() * scale, changed->height() * scale}
            .integral()
            .intersection(Rect{0, 0, double(surface.width()), double(surface.height())});
    return PixelRect{static_cast<int>(px.minX()), static_cast<int>(px.minY()), static_cast<int>(px.width()),
                     static_cast<int>(px.height())};
}

// `before` painted whole, then `after` over it inside its changed bounds only, as a window does.
Bitmap repainted(const DisplayList& before, const DisplayList& after, double scale, Rect* changed) {
    Bitmap b = whole(before, scale);
    const auto bounds = changedBounds(before, after);
    if (!bounds) return b;
    *changed = *bounds;
    const Rect px =
        Rect{bounds->minX() * scale, bounds->minY() * scale, bounds->width() * scale, bounds->height() * scale}
            .integral()
            .intersection(Rect{0, 0, double(b.width()), double(b.height())});
    if (px.isEmpty()) return b;
    const int x0 = static_cast<int>(px.minX()), y0 = static_cast<int>(px.minY());
    const int w = static_cast<int>(px.width()), h = static_cast<int>(px.height());
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) b.setPixel(x, y, 0);
    RasterRenderer r;
    r.render(after, b.data() + static_cast<size_t>(y0) * static_cast<size_t>(b.width()) + static_cast<size_t>(x0), w, h,
             b.width() * 4, scale, x0, y0);
    return b;
}

Image solid(Color c) {
    Bitmap b(8, 8, c.premultipliedArgb());
    return Image(std::move(b));
}

// A card as the session card is drawn: a blurred shadow, then a clipped group holding the light
// (an image) with a grain blended over it, and text on top; the window's ground beneath.
// A frosted material over what lies under it: a backdrop blur clipped to the rounded shape, then its pale fill.
void addFrosted(DisplayList& list, const Rect& r, double corner) {
    Layer material;
    material.backdropBlurRadius = 3;
    material.clip = ClipPath{Path::roundedRect(r, corner), FillRule::nonZero};
    list.add(material);
    list.fill(Path::roundedRect(r, corner), Color::white().withAlpha(0.3));
}

DisplayList card(const Image& light, Color text, double textX = 40) {
    DisplayList list;
    list.fill(Path::rect({0, 0, kWidth, kHeight}), Color::rgb(0.95, 0.95, 0.9));
    Layer shadow;
    shadow.blurRadius = 6;
    shadow.content.fill(Path::roundedRect({30, 30, 100, 50}, 10), Color::rgb(0, 0, 0, 0.4));
    list.add(shadow);
    Layer group;
    group.compositingGroup = true;
    group.clip = ClipPath{Path::roundedRect({30, 30, 100, 50}, 10), FillRule::nonZero};
    Layer moving; // the light's frames
    moving.animates = true;
    moving.content.image(light, {30, 30, 100, 50});
    group.content.add(moving);
    Layer grain;
    grain.blendMode = BlendMode::overlay;
    grain.opacity = 0.35;
    grain.content.fill(Path::rect({30, 30, 50, 50}), Color::rgb(1, 1, 1));
    group.content.add(grain);
    list.add(group);
    list.fill(Path::rect({textX, 50, 30, 8}), text);
    return list;
}

} // namespace

TEST(DamageTest, RepaintingTheChangedBoundsEqualsPaintingWhole) {
    struct Case {
        std::string name;
        DisplayList before, after;
        std::function<void(const Rect&)> check; // on the changed bounds
    };
    const Image green = solid(Color::rgb(0.1, 0.4, 0.3)), darker = solid(Color::rgb(0.05, 0.3, 0.2));
    std::vector<Case> cases;
    // The light's new frame inside the clipped card: the card alone, not the window.
    cases.push_back({"light", card(green, Color::white()), card(darker, Color::white()), [](const Rect& r) {
                         EXPECT_LE(r.width(), 104);
                         EXPECT_LE(r.height(), 54);
                     }});
    // Text moving on the card.
    cases.push_back({"text", card(green, Color::white()), card(green, Color::white(), 60),
                     [](const Rect& r) { EXPECT_LE(r.width(), 54); }});
    {
        // A change beneath a blur reaches as far as the blur does.
        DisplayList a, b;
        for (auto* l : {&a, &b}) l->fill(Path::rect({0, 0, kWidth, kHeight}), Color::white());
        Layer blurred;
        blurred.blurRadius = 4;
        blurred.content.fill(Path::rect({60, 40, 20, 20}), Color::black());
        a.add(blurred);
        blurred.content.commands.front() = FillPath{Path::rect({64, 40, 20, 20}), Color::black()};
        b.add(blurred);
        cases.push_back({"blur", a, b, [](const Rect& r) { EXPECT_LE(r.minX(), 60 - 12); }});
    }
    {
        // What changes beneath a frosted panel changes the panel whole.
        DisplayList a, b;
        for (auto* l : {&a, &b}) l->fill(Path::rect({0, 0, kWidth, kHeight}), Color::white());
        a.fill(Path::rect({50, 50, 6, 6}), Color::black());
        b.fill(Path::rect({52, 50, 6, 6}), Color::black());
        Layer frost;
        frost.backdropBlurRadius = 5;
        frost.clip = ClipPath{Path::roundedRect({20, 20, 120, 80}, 8), FillRule::nonZero};
        frost.content.fill(Path::rect({20, 20, 120, 80}), Color::white().withAlpha(0.3));
        a.add(frost);
        b.add(frost);
        cases.push_back({"frost", a, b, [](const Rect& r) { EXPECT_LE(r.minX(), 20); }});
    }
    {
        // A figure rolling out of its card's clip: only what the clip lets through changes.
        DisplayList a, b;
        for (auto* l : {&a, &b}) {
            l->fill(Path::rect({0, 0, kWidth, kHeight}), Color::white());
            Layer clipped;
            clipped.clip = ClipPath{Path::roundedRect({30, 30, 100, 50}, 10), FillRule::nonZero};
            clipped.content.fill(Path::rect({30, 30, 100, 50}), Color::rgb(0.1, 0.4, 0.3));
            clipped.content.fill(Path::rect({60, l == &a ? 60.0 : 70.0, 20, 30}), Color::white());
            l->add(clipped);
        }
        cases.push_back({"clipped", a, b, [](const Rect& r) {
                             EXPECT_LE(r.maxY(), 81);
                             EXPECT_GE(r.maxY(), 80);
                         }});
    }
    {
        // An eraser that moves: both where it erased and where it erases now.
        DisplayList a, b;
        for (auto* l : {&a, &b}) {
            Layer group;
            group.compositingGroup = true;
            group.content.fill(Path::rect({10, 10, 140, 100}), Color::rgb(0.2, 0.5, 0.9));
            Layer eraser;
            eraser.blendMode = BlendMode::destinationOut;
            eraser.content.fill(Path::ellipse({l == &a ? 30.0 : 90.0, 30, 30, 30}), Color::black());
            group.content.add(eraser);
            l->add(group);
        }
        cases.push_back({"eraser", a, b, [](const Rect& r) {
                             EXPECT_LE(r.minX(), 30);
                             EXPECT_GE(r.maxX(), 120);
                         }});
    }
    {
        // A command added and one taken away.
        DisplayList a = card(green, Color::white()), b = a;
        b.fill(Path::ellipse({5, 5, 10, 10}), Color::rgb(1, 0, 0));
        cases.push_back({"added", a, b, nullptr});
        cases.push_back({"removed", b, a, nullptr});
    }
    for (const auto& c : cases) {
        for (double scale : {1.0, 2.0}) {
            Rect changed;
            const Bitmap partly = repainted(c.before, c.after, scale, &changed);
            EXPECT_LE(worstChannelDifference(partly, whole(c.after, scale)), 1) << c.name << " at " << scale;
            EXPECT_FALSE(changed.isEmpty()) << c.name;
            if (c.check && scale == 1) c.check(changed);
        }
    }
}

TEST(DamageTest, TheSameDrawingChangesNothing) {
    const DisplayList a = card(solid(Color::rgb(0.1, 0.4, 0.3)), Color::white());
    EXPECT_FALSE(changedBounds(a, a));
    EXPECT_FALSE(changedBounds(DisplayList{}, DisplayList{}));
    // A new image, even of the same pixels, is a change.
    EXPECT_TRUE(changedBounds(a, card(solid(Color::rgb(0.1, 0.4, 0.3)), Color::white())));
}

// The host keeps its own copy of the drawing on screen and brings it up to the next one as it finds
// where they differ: it ends equal to that one, whatever changed, with the same changed bounds, and
// a layer that did not change keeps its commands in place.
TEST(DamageTest, TakingTheChangesEndsEqualWithTheSameBoundsAndLeavesTheRestInPlace) {
    const auto drawing = [](double digitY, double opacity, bool mask, int commands) {
        DisplayList list;
        list.fill(Path::rect({0, 0, 160, 120}), Color::rgb(0.1, 0.2, 0.3));
        Layer still;
        still.content.fill(Path::rect({10, 10, 40, 20}), Color::rgb(0.9, 0.9, 0.9));
        list.add(still);
        Layer rolling;
        rolling.transform = AffineTransform::translation(60, 10);
        rolling.opacity = opacity;
        if (mask) rolling.mask = DisplayList{}.fill(Path::rect({0, 0, 30, 40}), Color::white());
        for (int i = 0; i < commands; ++i)
            rolling.content.fill(Path::rect({10.0 * i, digitY, 8, 12}), Color::rgb(1, 1, 1));
        list.add(rolling);
        return list;
    };
    struct Case {
        std::string name;
        DisplayList next;
    };
    const DisplayList first = drawing(4, 1, false, 2);
    const std::vector<Case> cases{
        {"nothing", drawing(4, 1, false, 2)},
        {"a digit moved by a pixel", drawing(5, 1, false, 2)},
        {"a digit moved by a quarter of a pixel", drawing(4.25, 1, false, 2)},
        {"the layer faded", drawing(4, 0.5, false, 2)},
        {"the layer masked", drawing(4, 1, true, 2)},
        {"a digit more", drawing(4, 1, false, 3)},
        {"no digit", drawing(4, 1, false, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList shown = first;
        const auto& stillLayer = std::get<Layer>(shown.commands[1].variant());
        const Command* stillCommands = stillLayer.content.commands.data();
        EXPECT_EQ(takeChanges(shown, c.next), changedBounds(first, c.next));
        EXPECT_EQ(shown, c.next);
        EXPECT_EQ(std::get<Layer>(shown.commands[1].variant()).content.commands.data(), stillCommands);
    }
    DisplayList shown = first;
    EXPECT_TRUE(takeChanges(shown, DisplayList{}.fill(Path::rect({0, 0, 4, 4}), Color::black())));
    EXPECT_EQ(shown, DisplayList{}.fill(Path::rect({0, 0, 4, 4}), Color::black())) << "another drawing altogether";
}

// A host told where its drawing changed (the layers a countdown's digits were drawn into again)
// compares only there: it ends equal to the next drawing with the same changed bounds as comparing
// everything, bit for bit, also when several changes meet under one clip, and when what it was told
// does not lead to such layers it compares everything.
TEST(DamageTest, TakingTheChangesAtKnownLayersEqualsTakingThemEverywhere) {
    // The window's root, a clipped card in it with two figures and a blurred glow, a panel after it.
    const auto drawing = [](double a, double b, double glowY, double panel, double leftX = 0) {
        const auto figure = [](double y, double x, double inside) {
            Layer l;
            l.transform = AffineTransform::translation(x, 0);
            l.content.fill(Path::rect({inside, y, 8, 12}), Color::rgb(1, 1, 1));
            return l;
        };
        Layer card;
        card.transform = AffineTransform::translation(10, 12);
        card.clip = ClipPath{Path::roundedRect({0, 0, 100, 40}, 6), FillRule::nonZero};
        card.content.fill(Path::rect({0, 0, 100, 40}), Color::rgb(0.2, 0.3, 0.4));
        card.content.add(figure(a, 10, leftX));
        card.content.add(figure(b, 80, 0));
        Layer blurred;
        blurred.blurRadius = 3;
        Layer glow;
        glow.content.fill(Path::ellipse({20, glowY, 10, 10}), Color::rgb(1, 0.8, 0.2));
        blurred.content.add(glow);
        card.content.add(blurred);
        Layer root;
        root.content.fill(Path::rect({0, 0, 160, 120}), Color::rgb(0.9, 0.9, 0.9));
        root.content.add(card);
        root.content.fill(Path::rect({panel, 90, 40, 20}), Color::rgb(0.1, 0.1, 0.1));
        DisplayList list;
        list.add(root);
        return list;
    };
    struct Case {
        std::string name;
        DisplayList next;
        std::vector<LayerPath> sites;
        std::optional<DisplayList> from; // else `first`
    };
    const DisplayList first = drawing(4, 4, 10, 20);
    const LayerPath left{0, 1, 1}, right{0, 1, 2}, glow{0, 1, 3, 0};
    const std::vector<Case> cases{
        {"nothing", first, {}, std::nullopt},
        {"nothing where told", first, {left}, std::nullopt},
        {"one figure", drawing(9, 4, 10, 20), {left}, std::nullopt},
        // The clip cuts the union of what changed inside it, not each change alone.
        {"both figures, far apart under the clip", drawing(30, -20, 10, 20), {right, left}, std::nullopt},
        {"one figure moving beyond the clip, one within it",
         drawing(30, 20, 10, 20, -200),
         {left, right},
         drawing(4, 4, 10, 20, -200)},
        {"under a blur", drawing(4, 4, 16, 20), {glow}, std::nullopt},
        {"a layer and one inside it", drawing(4, 4, 16, 20), {glow, {0, 1, 3}}, std::nullopt},
        {"told twice", drawing(9, 4, 10, 20), {left, left}, std::nullopt},
        {"the card whole", drawing(9, 30, 16, 20), {{0, 1}}, std::nullopt},
        // Told of places that are no layers: compared everywhere, which finds the panel moved too.
        {"a path to a fill", drawing(9, 4, 10, 60), {{0, 2}}, std::nullopt},
        {"a path past the end", drawing(9, 4, 10, 60), {{0, 7}}, std::nullopt},
        {"no path", drawing(9, 4, 10, 60), {LayerPath{}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList everywhere = c.from.value_or(first), told = everywhere;
        const auto expected = takeChanges(everywhere, c.next);
        const auto found = takeChanges(told, c.next, c.sites);
        ASSERT_EQ(found.has_value(), expected.has_value());
        if (found) {
            EXPECT_EQ(found->minX(), expected->minX());
            EXPECT_EQ(found->minY(), expected->minY());
            EXPECT_EQ(found->width(), expected->width());
            EXPECT_EQ(found->height(), expected->height());
        }
        EXPECT_EQ(told, c.next);
    }

    // Between lists of different shapes: the card alone in a root of its own in one, among the rest
    // in the other.
    const auto cardAlone = [](const DisplayList& list) {
        Layer root;
        root.content.add(std::get<Layer>(list.commands[0].variant()).content.commands[1]);
        DisplayList out;
        out.add(root);
        return out;
    };
    const DisplayList next = drawing(30, -20, 16, 20);
    DisplayList card = cardAlone(first);
    const auto alone = changedBounds(card, cardAlone(next));
    const auto taken = takeChangesAt(card, next, {{{0, 0, 2}, right}, {{0, 0, 1}, left}, {{0, 0, 3, 0}, glow}});
    ASSERT_TRUE(taken && taken->changed && alone);
    EXPECT_EQ(*taken->changed, *alone);
    EXPECT_EQ(card, cardAlone(next));
    EXPECT_FALSE(takeChangesAt(card, next, {{{0, 0, 0}, left}})) << "no such layer in the card's list";
    EXPECT_FALSE(takeChangesAt(card, next, {{{0, 0, 1}, left}, {{0, 0, 1}, right}})) << "one layer for two";
}

TEST(DamageTest, TheLiveSplitTakesTheLightWithWhatMustBeDrawnWithIt) {
    const Image green = solid(Color::rgb(0.1, 0.4, 0.3));
    const DisplayList list = card(green, Color::white());
    const auto split = splitAroundLive(list);
    ASSERT_TRUE(split);
    // The group around the light (its grain blends with it) is drawn whole: the live part.
    ASSERT_EQ(split->live.size(), 1u);
    EXPECT_EQ(split->live.commands.front(), list.commands[2]);
    // Beneath: the ground and the shadow; over it: the text.
    EXPECT_EQ(split->under.size(), 2u);
    ASSERT_EQ(split->over.size(), 1u);
    EXPECT_EQ(split->over.commands.front(), list.commands[3]);
    EXPECT_LE(split->bounds.minX(), 30);
    EXPECT_GE(split->bounds.maxX(), 130);
    EXPECT_LE(split->bounds.width(), 104);

    // Layers that only clip, around the light, stay around each part; what lies outside the
    // light's rectangle is left out.
    DisplayList nested;
    nested.fill(Path::rect({0, 0, 20, 20}), Color::black()); // far from the light
    Layer clip;
    clip.clip = ClipPath{Path::rect({40, 40, 40, 20}), FillRule::nonZero};
    Layer moving;
    moving.animates = true;
    moving.content.image(green, {0, 0, kWidth, kHeight});
    clip.content.fill(Path::rect({0, 0, kWidth, kHeight}), Color::white());
    clip.content.add(moving);
    clip.content.fill(Path::rect({50, 45, 10, 5}), Color::black());
    nested.add(clip);
    const auto inner = splitAroundLive(nested);
    ASSERT_TRUE(inner);
    EXPECT_LE(inner->bounds.width(), 42); // cut to the clip
    ASSERT_EQ(inner->under.size(), 1u);   // the clip around the white ground only
    const auto& under = std::get<Layer>(inner->under.commands.front().variant());
    EXPECT_TRUE(under.clip);
    EXPECT_EQ(under.content.size(), 1u);
    const auto& live = std::get<Layer>(inner->live.commands.front().variant());
    ASSERT_EQ(live.content.size(), 1u);
    EXPECT_TRUE(std::get<Layer>(live.content.commands.front().variant()).animates);
    ASSERT_EQ(inner->over.size(), 1u);
}

TEST(DamageTest, NoLiveSplitWhenWhatLiesOverTheLightMixesWithIt) {
    const Image green = solid(Color::rgb(0.1, 0.4, 0.3));
    struct Case {
        std::string name;
        std::function<void(DisplayList&)> over; // added after the card
        bool splits;
    };
    const std::vector<Case> cases{
        {"plain fill",
         [](DisplayList& l) {
             l.fill(Path::rect({40, 40, 20, 20}), Color::black());
         },
         true},
        {"overlay",
         [](DisplayList& l) {
             Layer blend;
             blend.blendMode = BlendMode::overlay;
             blend.content.fill(Path::rect({40, 40, 20, 20}), Color::white());
             l.add(blend);
         },
         false},
        {"frosted", // painted whole where it reaches, around it from the kept pixels
         [](DisplayList& l) {
             Layer frost;
             frost.backdropBlurRadius = 4;
             frost.content.fill(Path::rect({40, 40, 20, 20}), Color::white().withAlpha(0.3));
             l.add(frost);
         },
         true},
        {"blend inside a group of its own",
         [](DisplayList& l) {
             Layer group;
             group.compositingGroup = true;
             group.content.fill(Path::rect({40, 40, 20, 20}), Color::white());
             Layer blend;
             blend.blendMode = BlendMode::multiply;
             blend.content.fill(Path::rect({45, 45, 5, 5}), Color::black());
             group.content.add(blend);
             l.add(group);
         },
         true},
    };
    for (const auto& c : cases) {
        DisplayList list = card(green, Color::white());
        c.over(list);
        EXPECT_EQ(splitAroundLive(list).has_value(), c.splits) << c.name;
    }
    DisplayList still = card(green, Color::white());
    std::get<Layer>(std::get<Layer>(still.commands[2]).content.commands[0]).animates = false;
    EXPECT_FALSE(splitAroundLive(still));
}

// Frames of a window, one after the other, each painted over the last inside its changed bounds
// (as the window does), must equal each frame painted whole: when only the light changed it is
// painted between the kept pixels of what lies under and over it.
TEST(DamageTest, ALightsFramesBetweenKeptPixelsEqualPaintingWhole) {
    const Image a = solid(Color::rgb(0.1, 0.4, 0.3)), b = solid(Color::rgb(0.05, 0.3, 0.2)),
                c = solid(Color::rgb(0.2, 0.5, 0.35));
    struct Frame {
        std::string name;
        DisplayList list;
        bool live;                // painted between kept pixels
        bool onlyChanged = false; // and only where it changed, the light being still
    };
    const Image thin = solid(Color::rgb(0.1, 0.4, 0.3, 0.85)), thinner = solid(Color::rgb(0.3, 0.2, 0.5, 0.6));
    DisplayList groundChanged = card(c, Color::white());
    groundChanged.commands[0] = FillPath{Path::rect({0, 0, kWidth, kHeight}), Color::rgb(0.9, 0.92, 0.95)};
    DisplayList outside = groundChanged;
    outside.fill(Path::rect({2, 2, 6, 6}), Color::rgb(1, 0, 0));
    // Without the shadow, the light's rectangle lies on one colour alone.
    auto plain = [](const Image& light, Color text = Color::white()) {
        DisplayList list = card(light, text);
        list.commands.erase(list.commands.begin() + 1);
        return list;
    };
    auto barred = [&](double width) {
        DisplayList list = plain(b, Color::rgb(1, 0.9, 0.2));
        list.fill(Path::rect({35, 62, width, 5}), Color::rgb(0.9, 0.9, 1, 0.8));
        return list;
    };
    const std::vector<Frame> frames{
        {"first", card(a, Color::white()), false},
        {"light", card(b, Color::white()), true},
        {"light again", card(a, Color::white()), true},
        {"text over it", card(b, Color::rgb(1, 0.9, 0.2)), true},
        {"text moved", card(c, Color::rgb(1, 0.9, 0.2), 60), true},
        {"text alone", card(c, Color::rgb(1, 0.9, 0.2), 64), true, true},
        {"text alone again", card(c, Color::white(), 64), true, true},
        {"light under still text", card(a, Color::white(), 64), true},
        {"ground beneath", groundChanged, false}, // the ground changes beyond the light's rectangle
        {"light after that", card(a, Color::white()), false},
        {"light once more", card(b, Color::white()), true},
        {"beyond the light", outside, false},
        {"shadow gone", plain(a), false}, // its blur reaches beyond the light's rectangle
        {"light on one colour", plain(b), true},
        {"text alone on one colour", plain(b, Color::rgb(1, 0.9, 0.2)), true, true},
        // A light that lets the colour beneath show through (a ground cut to part strength).
        {"translucent light on one colour", plain(thin), true},
        {"translucent light again", plain(thinner), true},
        {"text over the translucent light", plain(thinner, Color::rgb(1, 0.9, 0.2)), true, true},
        {"light opaque again", plain(b), true},
        // Rows over the light that grow again and again move within what is kept.
        {"bar over the light", barred(40), true, true},
        {"bar grown", barred(50), true, true},
        {"bar grown again", barred(60), true, true},
        {"bar grown once more", barred(64), true, true},
    };
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        const DisplayList* last = nullptr;
        std::map<std::string, size_t> kept;
        for (const auto& f : frames) {
            PixelRect area{0, 0, surface.width(), surface.height()};
            if (last) {
                const auto changed = changedBounds(*last, f.list);
                ASSERT_TRUE(changed) << f.name;
                const Rect px = Rect{changed->minX() * scale, changed->minY() * scale, changed->width() * scale,
                                     changed->height() * scale}
                                    .integral();
                area = {static_cast<int>(px.minX()), static_cast<int>(px.minY()), static_cast<int>(px.width()),
                        static_cast<int>(px.height())};
            }
            const PixelRect painted = repaint.paint(f.list, s, scale, area);
            EXPECT_TRUE(painted.contains(PixelRect{std::max(area.x, 0), std::max(area.y, 0),
                                                   std::min(area.width, surface.width() - std::max(area.x, 0)),
                                                   std::min(area.height, surface.height() - std::max(area.y, 0))}))
                << f.name;
            EXPECT_EQ(repaint.lastPaintWasLive(), f.live) << f.name << " at " << scale;
            if (f.onlyChanged) {
                EXPECT_EQ(painted, area) << f.name << " at " << scale;
            }
            EXPECT_LE(worstChannelDifference(surface, whole(f.list, scale)), 1) << f.name << " at " << scale;
            kept[f.name] = repaint.keptBytes();
            last = &f.list;
        }
        // One colour beneath is kept as one row: about half of what a shadow beneath keeps.
        EXPECT_LT(kept["light on one colour"] * 10, kept["light once more"] * 6) << scale;
        repaint.clear();
        EXPECT_EQ(repaint.keptBytes(), 0u);
    }
}

// Figures rolling over a still light, second after second, as a countdown's digits do: a narrow
// one and a wide one in turn pass down through the same part again and again. Each frame equals
// painting whole, and once the rows they cross have made room for them, what is kept over the
// light stays where it is: no frame grows it or gathers it again.
TEST(DamageTest, FiguresRollingOverTheLightAgainAndAgainKeepTheirRoom) {
    const Image light = solid(Color::rgb(0.1, 0.4, 0.3));
    const auto rolled = [&](double y, double width) {
        DisplayList list = card(light, Color::white());
        list.fill(Path::ellipse({72 - width / 2, y, width, 24}), Color::rgb(1, 1, 1, 0.9));
        return list;
    };
    constexpr int kSteps = 6; // frames a second
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        DisplayList last = card(light, Color::white());
        repaint.paint(last, s, scale, {0, 0, surface.width(), surface.height()});
        std::vector<size_t> kept;
        for (int second = 0; second < 8; ++second) {
            for (int step = 0; step <= kSteps; ++step) {
                const DisplayList now = rolled(32 + 3.5 * step, second % 2 == 0 ? 8 : 24);
                const Rect px = changedBounds(last, now)->integral();
                const Rect scaled = Rect{px.minX() * scale, px.minY() * scale, px.width() * scale, px.height() * scale};
                repaint.paint(now, s, scale,
                              {static_cast<int>(scaled.minX()), static_cast<int>(scaled.minY()),
                               static_cast<int>(scaled.width()), static_cast<int>(scaled.height())});
                ASSERT_TRUE(repaint.lastPaintWasLive()) << second << "/" << step;
                ASSERT_LE(worstChannelDifference(surface, whole(now, scale)), 1)
                    << second << "/" << step << " at " << scale;
                last = now;
                if (second >= 4) kept.push_back(repaint.keptBytes());
            }
        }
        for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[0]) << "frame " << i << " at " << scale;
    }
}

// What lies over the light is kept row by row from its first pixel to its last; a figure at the end
// of those rows changes, frame after frame: it grows past the rows' end, shrinks, moves on beyond a
// gap, leaves nothing, comes back. Each frame painted from the kept rows equals painting whole.
TEST(DamageTest, AFigureAtTheEndOfTheRowsOverTheLightChangesThemFrameByFrame) {
    const Image light = solid(Color::rgb(0.1, 0.4, 0.3));
    struct Figure {
        double x, width; // none when the width is 0
    };
    const std::vector<Figure> frames{{72, 10}, {72, 20}, {74, 4},  {96, 12}, {0, 0},
                                     {72, 6},  {70, 1},  {110, 8}, {72, 14}, {71, 0}};
    const auto with = [&](const Figure& f) {
        DisplayList list = card(light, Color::white()); // its text, from 40 to 70, starts the rows
        if (f.width > 0) list.fill(Path::roundedRect({f.x, 46, f.width, 16}, 2), Color::rgb(1, 1, 1, 0.8));
        return list;
    };
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        DisplayList last = card(light, Color::white());
        repaint.paint(last, s, scale, {0, 0, surface.width(), surface.height()});
        for (size_t i = 0; i < frames.size(); ++i) {
            const DisplayList now = with(frames[i]);
            if (const auto part = changedPixels(last, now, scale, surface)) repaint.paint(now, s, scale, *part);
            ASSERT_TRUE(repaint.lastPaintWasLive()) << i;
            ASSERT_LE(worstChannelDifference(surface, whole(now, scale)), 1) << "frame " << i << " at " << scale;
            last = now;
        }
    }
}

// A screen coming in over a still light (its lines fading in: a change all over the light on each
// frame) and then figures rolling over it, second after second, as a countdown's digits do. Every
// frame equals painting whole, and once the figures have rolled a while, what is kept is about
// what a window that painted the screen whole and then saw the figures roll keeps: nothing is left
// held for the changes all over the light.
TEST(DamageTest, WhatIsKeptOnceAScreenHasComeInOverTheLightIsWhatItsFiguresNeed) {
    const Image light = solid(Color::rgb(0.1, 0.4, 0.3));
    const auto screen = [&](double fade, double y, double width) {
        DisplayList list = card(light, Color::white());
        for (int i = 0; i < 4; ++i)
            list.fill(Path::rect({36, 33 + 11.0 * i, 88, 3}), Color::rgb(1, 1, 1, 0.9 * fade));
        list.fill(Path::ellipse({72 - width / 2, y, width, 24}), Color::rgb(1, 1, 0.8, 0.9));
        return list;
    };
    constexpr int kSteps = 6; // frames a second
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        // As a window paints: the first frame whole, then only where each frame changed.
        // False when nothing changed.
        const auto paint = [&](SurfaceRepaint& repaint, const DisplayList* last, const DisplayList& now) {
            PixelRect area{0, 0, surface.width(), surface.height()};
            if (last) {
                const auto changed = changedPixels(*last, now, scale, surface);
                if (!changed) return false;
                area = *changed;
            }
            repaint.paint(now, s, scale, area);
            return true;
        };
        // Seconds of figures rolling down, a narrow one and a wide one in turn.
        const auto roll = [&](SurfaceRepaint& repaint, DisplayList& last, int seconds) {
            for (int second = 0; second < seconds; ++second)
                for (int step = 0; step <= kSteps; ++step) {
                    DisplayList now = screen(1, 32 + 3.5 * step, second % 2 == 0 ? 8 : 24);
                    if (paint(repaint, &last, now)) {
                        ASSERT_TRUE(repaint.lastPaintWasLive()) << second << "/" << step;
                    }
                    if (step == kSteps) {
                        ASSERT_LE(worstChannelDifference(surface, whole(now, scale)), 1) << second << " at " << scale;
                    }
                    last = std::move(now);
                }
        };
        SurfaceRepaint came;
        DisplayList last = screen(0.05, 32, 8);
        paint(came, nullptr, last);
        for (int frame = 1; frame <= 30; ++frame) {
            DisplayList now = screen(0.05 + 0.95 * frame / 30, 32, 8);
            paint(came, &last, now);
            ASSERT_TRUE(came.lastPaintWasLive()) << frame;
            ASSERT_LE(worstChannelDifference(surface, whole(now, scale)), 1) << frame << " at " << scale;
            last = std::move(now);
        }
        roll(came, last, 60);

        SurfaceRepaint fresh;
        DisplayList shown = screen(1, 32, 8);
        paint(fresh, nullptr, shown);
        roll(fresh, shown, 2);
        // Within a tenth: the rows over the light may keep a little more or less room.
        EXPECT_LE(came.keptBytes() * 10, fresh.keptBytes() * 11) << scale;
    }
}

namespace {

// A window's moving light as the focus screen draws it: a picture drawn at fewer pixels and scaled
// up, an opaque grain laid over it as an overlay, the two cut to part strength over a plain ground;
// over it a bar across nearly all of it, a mark on the bar and a block of text. As a variant, the
// grain laid pixel for pixel at any scale, the light cut to an oval and a frosted pill over the
// bar's end, as the sound controls sit over the focus screen's light, and a ground not quite
// opaque (what shows through the light then shows through it twice if it is laid twice).
struct LightVariant {
    double tilePoints = 1;
    bool oval = false;
    bool frosted = false;
    double groundAlpha = 1;
};

struct MaskedLight {
    using Variant = LightVariant;
    Image grain;
    MaskedLight() {
        Bitmap tile(16, 16);
        std::uint32_t seed = 11;
        for (int i = 0; i < 16 * 16; ++i) {
            seed = seed * 1664525u + 1013904223u;
            tile.data()[i] = 0xFF000000u | ((seed >> 24) & 0xFFu) * 0x010101u;
        }
        grain = Image(std::move(tile));
    }
    static Image picture(int salt) {
        Bitmap b(20, 15);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) {
                const auto g = static_cast<std::uint32_t>(30 + x * 9 + y * 4 + ((x * 7 + y * 3 + salt) % 5 == 0 ? salt : 0));
                b.setPixel(x, y, 0xFF000000u | (g / 3) << 16 | g << 8 | g / 2);
            }
        return Image(std::move(b));
    }
    // The light's own content: the picture over the whole card, shifted by `at`.
    static DisplayList content(const Image& picture, Point at, double scale) {
        DisplayList l;
        l.add(DrawImage{picture, {at.x, at.y, kWidth, kHeight}, 1, true,
                        PixelSize{static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale)}});
        return l;
    }
    DisplayList list(const Image& picture, Point at, double markX, double markWidth, double scale,
                     const Variant& variant = {}, double markY = 61) const {
        DisplayList out;
        out.fill(Path::rect({0, 0, kWidth, kHeight}), Color::rgb(0.95, 0.94, 0.9).withAlpha(variant.groundAlpha));
        std::optional<Path> shape;
        if (variant.oval) shape = Path::ellipse({-30, 0, kWidth + 60, kHeight * 2});
        out.add(ui::testing::maskedGrainedLight(content(picture, at, scale), grain, kWidth, kHeight,
                                                variant.tilePoints, shape));
        out.fill(Path::rect({4, 60, 152, 6}), Color::white().withAlpha(0.6));
        out.fill(Path::rect({markX, markY, markWidth, 4}), Color::rgb(0.1, 0.1, 0.1));
        out.fill(Path::roundedRect({50, 20, 60, 24}, 6), Color::white().withAlpha(0.9));
        if (variant.frosted) {
            addFrosted(out, {112, 54, 36, 18}, 9);
            out.fill(Path::ellipse({124, 57, 12, 12}), Color::rgb(0.1, 0.1, 0.1));
        }
        return out;
    }
};

} // namespace

// A masked light is made row by row where it is laid in, and each row laid together with what lies
// under and over it as soon as it is made: every row is handed on once, whole, with the pixels it
// ends with, and a list that is not such a light hands on none. Any part of a light so made is made
// again apart with the same pixels, until the next drawing.
TEST(DamageTest, AMaskedLightIsHandedOnRowByRowAsItIsMade) {
    const MaskedLight scene;
    struct Case {
        std::string name;
        double scale;
        MaskedLight::Variant variant;
        bool rows;
        std::optional<Rect> clip = {}; // a clip around the whole drawing (a scrolling window's)
    };
    // At two pixels a point a grain's tile of a pixel a point is drawn scaled up, not pixel for
    // pixel: such a light is painted whole, and nothing is handed on. A clip that leaves the light
    // whole changes nothing; one that cuts into it has it painted whole.
    const std::vector<Case> cases{
        {"cut all over", 1, {}, true},
        {"grain per point", 2, {}, false},
        {"grain per pixel", 2, {0.5, false, false}, true},
        {"oval", 1, {1, true, false}, true},
        {"oval, grain per pixel", 2, {0.5, true, false}, true},
        {"in a clip around it", 2, {0.5, false, false}, true, Rect{-3, 0, kWidth + 3, kHeight}},
        {"in a clip cutting into it", 1, {}, false, Rect{0, 0, kWidth / 2, kHeight}},
    };
    for (const auto& k : cases) {
        const double scale = k.scale;
        const int w = static_cast<int>(kWidth * scale), h = static_cast<int>(kHeight * scale);
        DisplayList full = scene.list(MaskedLight::picture(0), {0, 0}, 70, 6, scale, k.variant);
        if (k.clip) {
            Layer clipped;
            clipped.clip = ClipPath{Path::rect(*k.clip), FillRule::nonZero};
            clipped.content = std::move(full);
            full = DisplayList();
            full.add(std::move(clipped));
        }
        const auto split = splitAroundLive(full);
        ASSERT_TRUE(split) << k.name;
        Bitmap made(w, h, 0x80402010u), handed(w, h, 0u), expected(w, h, 0u);
        std::vector<int> times(static_cast<size_t>(h), 0);
        RasterRenderer renderer;
        const bool rows = renderer.renderLight(split->live, made.data(), w, h, w * 4, scale, 0, 0,
                                               [&](int y, int from, int to) {
                                                   ASSERT_EQ(from, 0);
                                                   ASSERT_EQ(to, w);
                                                   ++times[static_cast<size_t>(y)];
                                                   std::copy_n(made.data() + static_cast<size_t>(y) * w, w,
                                                               handed.data() + static_cast<size_t>(y) * w);
                                               });
        EXPECT_EQ(rows, k.rows) << k.name;
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(times[static_cast<size_t>(y)], rows ? 1 : 0) << "row " << y << ", " << k.name;
        if (rows) {
            EXPECT_EQ(handed, made) << k.name;
        }
        RasterRenderer().renderCleared(split->live, expected.data(), w, h, w * 4, scale, 0, 0);
        EXPECT_EQ(made, expected) << k.name;

        // Parts made again: all of it, inside, across an edge of the grain's tile and the light's
        // edge, one pixel, and parts reaching beyond the pixels.
        const std::vector<PixelRect> parts{
            {0, 0, w, h}, {7, 5, 33, 20}, {15, 30, 3, 40}, {w - 10, h - 6, 30, 20}, {w / 2, h / 2, 1, 1},
            {-5, -5, 12, 9}, {-3, 40, w + 6, 2},
        };
        for (const PixelRect& part : parts) {
            const int px0 = std::max(part.x, 0), py0 = std::max(part.y, 0);
            const int px1 = std::min(part.x + part.width, w), py1 = std::min(part.y + part.height, h);
            int next = py0;
            const bool again = renderer.lightPart(part.x, part.y, part.width, part.height,
                                                  [&](int y, const std::uint32_t* row) {
                                                      ASSERT_EQ(y, next++) << k.name;
                                                      for (int x = px0; x < px1; ++x)
                                                          ASSERT_EQ(row[x - px0], made.pixel(x, y))
                                                              << x << "," << y << ", " << k.name;
                                                  });
            EXPECT_EQ(again, rows) << k.name;
            EXPECT_EQ(next, rows ? py1 : py0) << k.name;
        }

        DisplayList plain;
        plain.image(MaskedLight::picture(1), {0, 0, kWidth, kHeight});
        int calls = 0;
        EXPECT_FALSE(renderer.renderLight(plain, made.data(), w, h, w * 4, scale, 0, 0,
                                          [&](int, int, int) { ++calls; }));
        EXPECT_EQ(calls, 0) << k.name;
        EXPECT_FALSE(renderer.lightPart(0, 0, w, h, [&](int, const std::uint32_t*) { ++calls; })) << k.name;
        EXPECT_EQ(calls, 0) << k.name;
    }
}

// The light's frames laid in between the kept pixels, interleaved with frames in which only what
// lies over it changes (a mark moving along a bar that crosses the light, under a frosted pill, then
// past the bar's end, as a countdown's figures roll between the light's frames) and a light moved:
// each equals painting the whole list, and byte for byte the whole surface painted at once.
TEST(DamageTest, AMaskedLightsFramesAndChangesOverItEqualPaintingWhole) {
    const MaskedLight scene;
    const Image a = MaskedLight::picture(0), b = MaskedLight::picture(2), c = MaskedLight::picture(4);
    struct Frame {
        std::string name;
        Image picture;
        Point at;
        double markX, markWidth;
        bool alone; // the light's frame laid in alone, without the views
        double markY = 61;
    };
    const std::vector<Frame> frames{
        {"first", a, {0, 0}, 70, 6, false},
        {"picture", b, {0, 0}, 70, 6, true},
        {"picture again", c, {0, 0}, 70, 6, true},
        {"mark moved along the bar", c, {0, 0}, 76, 6, false},
        {"mark moved on", c, {0, 0}, 83, 6, false},
        {"picture under the moved mark", a, {0, 0}, 83, 6, true},
        {"mark under the pill's edge", a, {0, 0}, 108, 6, false},
        {"mark under the pill", a, {0, 0}, 120, 6, false},
        {"picture under the mark under the pill", b, {0, 0}, 120, 6, true},
        {"mark back a little", b, {0, 0}, 114, 6, false}, // within what the last ones painted
        // Down, as a countdown's figure rolls: what changes reaches a few rows further each frame.
        {"mark rolling down", b, {0, 0}, 114, 6, false, 63},
        {"mark rolling on down", b, {0, 0}, 114, 6, false, 66},
        {"mark rolling further down", b, {0, 0}, 114, 6, false, 70},
        {"picture under the rolling mark", a, {0, 0}, 114, 6, true, 70},
        {"mark rolled down", a, {0, 0}, 114, 6, false, 72},
        {"mark rolled back up", a, {0, 0}, 114, 6, false},
        {"mark on under the pill", b, {0, 0}, 127, 6, false},
        {"mark past the bar's end", b, {0, 0}, 150, 9, false},
        {"picture past the bar's end", a, {0, 0}, 150, 9, true},
        {"mark back on the bar", a, {0, 0}, 40, 6, false},
        {"light moved", b, {-3, 2}, 40, 6, true},
        {"mark beside the moved light", b, {-3, 2}, 46, 6, false},
        {"light moved back", c, {0, 0}, 46, 6, true},
        {"mark after the light moved back", c, {0, 0}, 52, 6, false},
    };
    struct Case {
        std::string name;
        double scale;
        MaskedLight::Variant variant;
    };
    const std::vector<Case> cases{
        {"cut all over", 1, {}},
        {"cut all over, grain per point", 2, {}},
        {"cut all over, grain per pixel", 2, {0.5, false, false}},
        {"oval under a frosted pill", 1, {1, true, true}},
        {"oval under a frosted pill, grain per point", 2, {1, true, true}},
        {"oval under a frosted pill, grain per pixel", 2, {0.5, true, true}},
        {"cut all over, over a ground not quite opaque", 1, {1, false, false, 0.8}},
    };
    for (const auto& k : cases) {
        const double scale = k.scale;
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        const PixelRect all{0, 0, surface.width(), surface.height()};
        std::optional<DisplayList> last;
        for (const auto& f : frames) {
            const DisplayList list = scene.list(f.picture, f.at, f.markX, f.markWidth, scale, k.variant, f.markY);
            if (f.alone) {
                ASSERT_FALSE(repaint.paintLive(MaskedLight::content(f.picture, f.at, scale), s).isEmpty())
                    << f.name << ", " << k.name;
            } else {
                PixelRect area = all;
                if (last) {
                    const auto changed = changedPixels(*last, list, scale, surface);
                    ASSERT_TRUE(changed) << f.name;
                    area = *changed;
                }
                repaint.paint(list, s, scale, area);
                if (last) {
                    EXPECT_TRUE(repaint.lastPaintWasLive()) << f.name << ", " << k.name;
                }
            }
            EXPECT_LE(worstChannelDifference(surface, whole(list, scale)), 1) << f.name << ", " << k.name;
            Bitmap once(surface.width(), surface.height(), 0x12345678u);
            SurfaceRepaint fresh;
            fresh.paint(list, {once.data(), once.width(), once.height(), once.width() * 4}, scale, all);
            EXPECT_EQ(surface, once) << f.name << ", " << k.name;
            last = list;
        }
    }
}

TEST(DamageTest, ALightsFrameAloneLaidBetweenKeptPixelsEqualsPaintingWhole) {
    const Image a = solid(Color::rgb(0.1, 0.4, 0.3)), b = solid(Color::rgb(0.05, 0.3, 0.2)),
                c = solid(Color::rgb(0.2, 0.5, 0.35));
    auto content = [](const Image& light) {
        DisplayList l;
        l.image(light, {30, 30, 100, 50});
        return l;
    };
    DisplayList marked = card(b, Color::white());
    marked.fill(Path::rect({100, 70, 40, 30}), Color::rgb(1, 0, 0)); // over the light's corner and beyond
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        const PixelRect all{0, 0, surface.width(), surface.height()};
        EXPECT_TRUE(repaint.paintLive(content(b), s).isEmpty()) << "nothing kept";
        repaint.paint(card(a, Color::white()), s, scale, all);
        EXPECT_TRUE(repaint.paintLive(content(b), s).isEmpty()) << "painted whole, nothing kept yet";
        const auto light = [&](const DisplayList& before, const DisplayList& after) {
            const Rect r = *changedBounds(before, after);
            const Rect px = Rect{r.minX() * scale, r.minY() * scale, r.width() * scale, r.height() * scale}.integral();
            return PixelRect{static_cast<int>(px.minX()), static_cast<int>(px.minY()), static_cast<int>(px.width()),
                             static_cast<int>(px.height())};
        };
        repaint.paint(card(b, Color::white()), s, scale, light(card(a, Color::white()), card(b, Color::white())));
        ASSERT_TRUE(repaint.lastPaintWasLive());
        const PixelRect painted = repaint.paintLive(content(c), s);
        EXPECT_FALSE(painted.isEmpty());
        EXPECT_TRUE(repaint.lastPaintWasLive());
        EXPECT_LE(worstChannelDifference(surface, whole(card(c, Color::white()), scale)), 1) << scale;

        // Painted over the light's rectangle otherwise than from the kept pixels: they no longer
        // show what the surface shows until a paint keeps them again.
        repaint.paint(marked, s, scale, light(card(c, Color::white()), marked));
        EXPECT_FALSE(repaint.lastPaintWasLive());
        EXPECT_TRUE(repaint.paintLive(content(a), s).isEmpty()) << scale;
        // Changed beyond the light alone: what is kept stands.
        repaint.paint(card(b, Color::white()), s, scale, all);
        repaint.paint(card(a, Color::white()), s, scale, light(card(b, Color::white()), card(a, Color::white())));
        DisplayList aside = card(a, Color::white());
        aside.fill(Path::rect({2, 2, 6, 6}), Color::rgb(0, 0, 1));
        repaint.paint(aside, s, scale, light(card(a, Color::white()), aside));
        EXPECT_FALSE(repaint.paintLive(content(c), s).isEmpty()) << scale;
        aside.commands[2] = card(c, Color::white()).commands[2];
        EXPECT_LE(worstChannelDifference(surface, whole(aside, scale)), 1) << scale;
    }
}

// A frosted panel as the app draws one (its shadow, a layer that only blurs what lies beneath it,
// then its fill, rim and what sits on it, moved into place): each frame of the light draws what lies
// under the blur and the blur again and lays over them what covers the blur, kept as pixels while it
// stays the same. Every frame, laid in alone or painted with the views, still equals painting whole,
// also after what sits on the panel changed or the panel moved.
TEST(DamageTest, AFrostedPanelOverALightKeepsWhatCoversItsBlur) {
    const auto halves = [](Color one, Color two) {
        Bitmap bitmap(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) bitmap.setPixel(x, y, (x < 5 ? one : two).premultipliedArgb());
        return Image(std::move(bitmap));
    };
    const Image a = halves(Color::rgb(0.1, 0.4, 0.3), Color::rgb(0.9, 0.8, 0.2)),
                b = halves(Color::rgb(0.6, 0.2, 0.5), Color::rgb(0.1, 0.1, 0.6));
    const auto panel = [](const Image& light, double markX, double panelX, std::optional<Color> spot = {}) {
        DisplayList list = card(light, Color::white());
        const Rect r{0, 0, 40, 18};
        Layer placed; // moved into place, as a view's frame is
        placed.transform = AffineTransform::translation(panelX, 44);
        Layer shadow;
        shadow.blurRadius = 2;
        shadow.content.fill(Path::roundedRect(r, 6), Color::rgb(0, 0, 0, 0.3));
        placed.content.add(shadow);
        if (spot) placed.content.fill(Path::rect({6, 4, 14, 10}), *spot); // under the blur
        addFrosted(placed.content, r, 6);
        placed.content.stroke(Path::roundedRect({0.5, 0.5, 39, 17}, 5.5), Color::white().withAlpha(0.5), StrokeStyle{});
        placed.content.fill(Path::ellipse({markX, 5, 8, 8}), Color::rgb(0.1, 0.1, 0.1));
        list.add(placed);
        return list;
    };
    struct Frame {
        std::string name;
        DisplayList list;
    };
    const std::vector<Frame> frames{
        {"first", panel(a, 4, 80)},
        {"light", panel(b, 4, 80)},
        {"light again", panel(a, 4, 80)},
        {"mark on the panel moved", panel(a, 20, 80)},
        {"light under it", panel(b, 20, 80)},
        // What lies under the blur changes, the panel and what covers it stay.
        {"a spot under the blur", panel(b, 20, 80, Color::rgb(0.9, 0.1, 0.1))},
        {"the spot's colour", panel(b, 20, 80, Color::rgb(0.1, 0.2, 0.9))},
        {"light under the spot", panel(a, 20, 80, Color::rgb(0.1, 0.2, 0.9))},
        {"panel moved", panel(b, 20, 70)},
        {"light under the moved panel", panel(a, 20, 70)},
    };
    DisplayList alone[2];
    alone[0].image(a, {30, 30, 100, 50});
    alone[1].image(b, {30, 30, 100, 50});
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        const DisplayList* last = nullptr;
        for (const auto& f : frames) {
            PixelRect area{0, 0, surface.width(), surface.height()};
            if (last) {
                const auto changed = changedPixels(*last, f.list, scale, surface);
                ASSERT_TRUE(changed) << f.name;
                area = *changed;
            }
            repaint.paint(f.list, s, scale, area);
            if (last) {
                EXPECT_TRUE(repaint.lastPaintWasLive()) << f.name << " at " << scale;
            }
            EXPECT_LE(worstChannelDifference(surface, whole(f.list, scale)), 1) << f.name << " at " << scale;
            last = &f.list;
        }
        // The light's frames alone, without the views drawn again, back and forth.
        for (int i = 0; i < 3; ++i) {
            ASSERT_FALSE(repaint.paintLive(alone[i % 2], s).isEmpty()) << scale;
            EXPECT_LE(worstChannelDifference(surface, whole(panel(i % 2 ? b : a, 20, 70), scale)), 1)
                << "alone " << i << " at " << scale;
        }
    }
}

// A mark rolling on a frosted panel over the light, several steps between two frames of the light,
// as a countdown's figures roll between the light's frames: the blur beneath the panel is the same
// for those steps, and every step, and every frame of the light laid in alone, still equals painting
// whole.
TEST(DamageTest, AMarkRollingOnAFrostedPanelBetweenFramesOfTheLightEqualsPaintingWhole) {
    const Image lights[2] = {solid(Color::rgb(0.1, 0.4, 0.3)), solid(Color::rgb(0.7, 0.3, 0.2))};
    const auto panel = [](const Image& light, double markY) {
        DisplayList list = card(light, Color::white());
        const Rect r{80, 40, 40, 30};
        addFrosted(list, r, 6);
        list.fill(Path::ellipse({96, markY, 8, 8}), Color::rgb(0.1, 0.1, 0.1));
        return list;
    };
    DisplayList alone[2];
    alone[0].image(lights[0], {30, 30, 100, 50});
    alone[1].image(lights[1], {30, 30, 100, 50});
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        DisplayList last = panel(lights[0], 42);
        repaint.paint(last, s, scale, {0, 0, surface.width(), surface.height()});
        for (int frame = 0; frame < 3; ++frame) {
            const Image& light = lights[frame % 2];
            for (int step = 1; step <= 4; ++step) {
                const DisplayList now = panel(light, 42 + 4 * step);
                const auto changed = changedPixels(last, now, scale, surface);
                ASSERT_TRUE(changed) << frame << "/" << step;
                repaint.paint(now, s, scale, *changed);
                EXPECT_TRUE(repaint.lastPaintWasLive()) << frame << "/" << step << " at " << scale;
                EXPECT_LE(worstChannelDifference(surface, whole(now, scale)), 1)
                    << frame << "/" << step << " at " << scale;
                last = now;
            }
            // The next frame of the light, laid in alone, with the mark where it is.
            ASSERT_FALSE(repaint.paintLive(alone[(frame + 1) % 2], s).isEmpty()) << frame << " at " << scale;
            last = panel(lights[(frame + 1) % 2], 58);
            EXPECT_LE(worstChannelDifference(surface, whole(last, scale)), 1) << "light " << frame << " at " << scale;
        }
    }
}

// Frosted pills over the light's edge (two that meet) blur each new frame of the light: where they
// reach everything is painted again, the rest from the kept pixels, and the frames still equal
// painting whole, also those laid in alone. A change away from the pills repaints only itself.
TEST(DamageTest, FrostedLayersOverALightRepaintOnlyWhereTheyReach) {
    // Lights that change across the pills, for the blur to soften.
    const auto halves = [](Color one, Color two) {
        Bitmap bitmap(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) bitmap.setPixel(x, y, (x < 5 ? one : two).premultipliedArgb());
        return Image(std::move(bitmap));
    };
    const Image a = halves(Color::rgb(0.1, 0.4, 0.3), Color::rgb(0.9, 0.8, 0.2)),
                b = halves(Color::rgb(0.6, 0.2, 0.5), Color::rgb(0.1, 0.1, 0.6));
    const auto frosted = [](const Image& light, double textX, double pillX) {
        DisplayList list = card(light, Color::white(), textX);
        for (const Rect r : {Rect{pillX, 42, 24, 12}, Rect{pillX + 20, 48, 14, 16}}) {
            Layer frost;
            frost.backdropBlurRadius = 2;
            frost.clip = ClipPath{Path::roundedRect(r, 8), FillRule::nonZero};
            frost.content.fill(Path::rect(r), Color::white().withAlpha(0.25));
            frost.content.fill(Path::rect({r.minX() + 4, r.minY() + 6, 10, 4}), Color::black());
            list.add(frost);
        }
        return list;
    };
    struct Frame {
        std::string name;
        DisplayList list;
        bool onlyChanged; // painted only where it changed
    };
    const std::vector<Frame> frames{
        {"first", frosted(a, 40, 80), false},       {"light", frosted(b, 40, 80), false},
        {"light again", frosted(a, 40, 80), false}, {"text away from the pills", frosted(a, 36, 80), true},
        {"pills moved", frosted(a, 36, 76), false}, {"light under moved pills", frosted(b, 36, 76), false},
    };
    DisplayList alone;
    alone.image(a, {30, 30, 100, 50});
    for (double scale : {1.0, 2.0}) {
        Bitmap surface(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        SurfaceRepaint repaint;
        const SurfaceRepaint::Surface s{surface.data(), surface.width(), surface.height(), surface.width() * 4};
        const DisplayList* last = nullptr;
        for (const auto& f : frames) {
            PixelRect area{0, 0, surface.width(), surface.height()};
            if (last) {
                const auto changed = changedPixels(*last, f.list, scale, surface);
                ASSERT_TRUE(changed) << f.name;
                area = *changed;
            }
            const PixelRect painted = repaint.paint(f.list, s, scale, area);
            EXPECT_TRUE(painted.contains(area)) << f.name << " at " << scale;
            if (last) {
                EXPECT_TRUE(repaint.lastPaintWasLive()) << f.name << " at " << scale;
            }
            if (f.onlyChanged) {
                EXPECT_EQ(painted, area) << f.name << " at " << scale;
            }
            EXPECT_LE(worstChannelDifference(surface, whole(f.list, scale)), 1) << f.name << " at " << scale;
            last = &f.list;
        }
        // The light's frame alone, without the views drawn again.
        EXPECT_FALSE(repaint.paintLive(alone, s).isEmpty()) << scale;
        EXPECT_LE(worstChannelDifference(surface, whole(frosted(a, 36, 76), scale)), 1) << "alone at " << scale;
    }
}

// A window told where its drawing changed since the last paint (the layers a countdown's digits were
// drawn into again, the light's own layer) paints each frame as it would had it taken the drawing
// apart again: the same pixels, the same rectangle, whether the change lies over the light, in the
// light (laid in with a change over it in one frame), under it, away from it, or makes what lies
// over it blend with it; with a frosted panel over the light as well.
TEST(DamageTest, PaintingWhereTheDrawingIsKnownToHaveChangedEqualsTakingItApartAgain) {
    const Image a = solid(Color::rgb(0.1, 0.4, 0.3)), b = solid(Color::rgb(0.05, 0.3, 0.2)),
                c = solid(Color::rgb(0.2, 0.5, 0.35));
    struct Look {
        Image light;
        double digitX = 60, digitY = 44;
        Color ground = Color::rgb(0.95, 0.95, 0.9);
        bool blends = false;  // the digit blends with what lies beneath it
        bool frosted = false; // a frosted panel over the light
        bool frostedDigit = false; // the digit on a frosted tile of its own
    };
    // The window's root layer: the ground, the light in its clipped group, the digits' layer over it
    // (each digit in a layer of its own, as a canvas draws), and a panel.
    const auto scene = [](const Look& look) {
        Layer ground;
        ground.content.fill(Path::rect({0, 0, kWidth, kHeight}), look.ground);
        Layer group;
        group.compositingGroup = true;
        group.clip = ClipPath{Path::roundedRect({20, 20, 120, 80}, 10), FillRule::nonZero};
        Layer moving;
        moving.animates = true;
        moving.content.image(look.light, {20, 20, 120, 80});
        group.content.add(moving);
        Layer digit;
        if (look.blends) {
            Layer blended;
            blended.blendMode = BlendMode::overlay;
            blended.content.fill(Path::rect({look.digitX, look.digitY, 12, 18}), Color::white());
            digit.content.add(blended);
        } else {
            if (look.frostedDigit) {
                Layer tile;
                tile.backdropBlurRadius = 3;
                tile.clip = ClipPath{Path::rect({look.digitX, look.digitY, 12, 18}), FillRule::nonZero};
                digit.content.add(tile);
            }
            digit.content.fill(Path::roundedRect({look.digitX, look.digitY, 12, 18}, 3), Color::rgb(1, 1, 1, 0.9));
        }
        Layer digits; // leaves where the light draws as its digit does
        digits.content.add(digit);
        Layer panel;
        if (look.frosted) {
            Layer material;
            material.backdropBlurRadius = 3;
            material.clip = ClipPath{Path::roundedRect({90, 30, 40, 20}, 5), FillRule::nonZero};
            panel.content.add(material);
            panel.content.fill(Path::roundedRect({90, 30, 40, 20}, 5), Color::white().withAlpha(0.3));
        }
        Layer root;
        root.content.add(ground);
        root.content.add(group);
        root.content.add(digits);
        root.content.add(panel);
        DisplayList list;
        list.add(root);
        return list;
    };
    const LayerPath digit{0, 2, 0}, light{0, 1, 0}, ground{0, 0}, panel{0, 3};
    struct Frame {
        std::string name;
        Look look;
        std::vector<LayerPath> sites;
        bool laidIn = false; // the light's frame laid in alone (paintLive) before
    };
    const std::vector<Frame> frames{
        {"first", {a}, {}},
        {"digit rolled", {a, 60, 50}, {digit}},
        {"light laid in", {b, 60, 50}, {}, true},
        {"digit rolled after it", {b, 60, 56}, {digit, light}},
        {"light and digit in one frame", {c, 60, 62}, {light, digit}},
        {"nothing where told", {c, 60, 62}, {digit}},
        {"ground beneath", {c, 60, 62, Color::rgb(0.9, 0.92, 0.95)}, {ground}},
        {"digit rolled again", {c, 60, 40, Color::rgb(0.9, 0.92, 0.95)}, {digit}},
        {"digit away from the light", {c, 2, 2, Color::rgb(0.9, 0.92, 0.95)}, {digit}},
        {"digit back over it", {c, 64, 44, Color::rgb(0.9, 0.92, 0.95)}, {digit}},
        {"digit blending", {c, 64, 44, Color::rgb(0.9, 0.92, 0.95), true}, {digit}},
        {"digit covering again", {c, 64, 50, Color::rgb(0.9, 0.92, 0.95)}, {digit}},
        // Away from the light, though its blur would reach it: no longer over it.
        {"digit on a frosted tile", {c, 64, 50, Color::rgb(0.9, 0.92, 0.95), false, false, true}, {digit}},
        {"frosted digit away", {c, 2, 2, Color::rgb(0.9, 0.92, 0.95), false, false, true}, {digit}},
        {"frosted digit back", {c, 64, 56, Color::rgb(0.9, 0.92, 0.95), false, false, true}, {digit}},
        {"digit off its tile", {c, 64, 50, Color::rgb(0.9, 0.92, 0.95)}, {digit}},
        {"frosted panel comes", {c, 64, 50, Color::rgb(0.9, 0.92, 0.95), false, true}, {panel}},
        {"digit under the panel's reach", {c, 84, 36, Color::rgb(0.9, 0.92, 0.95), false, true}, {digit}},
        {"light laid in under the panel", {a, 84, 36, Color::rgb(0.9, 0.92, 0.95), false, true}, {}, true},
        {"digit rolled under it", {a, 84, 40, Color::rgb(0.9, 0.92, 0.95), false, true}, {light, digit}},
        {"and again", {a, 84, 46, Color::rgb(0.9, 0.92, 0.95), false, true}, {digit}},
    };
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const int w = static_cast<int>(kWidth * scale), h = static_cast<int>(kHeight * scale);
        Bitmap told(w, h), apart(w, h);
        const SurfaceRepaint::Surface toldSurface{told.data(), w, h, w * 4}, apartSurface{apart.data(), w, h, w * 4};
        SurfaceRepaint atSites, again;
        DisplayList last;
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            SCOPED_TRACE(f.name);
            DisplayList now = scene(f.look);
            if (f.laidIn) {
                const DisplayList* content = liveContent(now);
                ASSERT_TRUE(content);
                EXPECT_FALSE(atSites.paintLive(*content, toldSurface).isEmpty());
                EXPECT_FALSE(again.paintLive(*content, apartSurface).isEmpty());
                ASSERT_EQ(told, apart);
                last = now;
                continue;
            }
            PixelRect area{0, 0, w, h};
            if (i > 0) {
                const auto part = changedPixels(last, now, scale, told);
                if (!part) continue;
                area = *part;
            }
            const PixelRect one = atSites.paint(now, toldSurface, scale, area, i > 0 ? &f.sites : nullptr);
            const bool live = atSites.lastPaintWasLive();
            const PixelRect other = again.paint(now, apartSurface, scale, area);
            EXPECT_EQ(one, other);
            EXPECT_EQ(live, again.lastPaintWasLive());
            ASSERT_EQ(told, apart) << "the same pixels";
            EXPECT_LE(worstChannelDifference(told, whole(now, scale)), 1);
            last = now;
        }
    }
}
