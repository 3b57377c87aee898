// Layers marked as seldom changing keep their pixels between frames: the second frame takes them
// from the cache and looks the same, opaque pixels included.
#include "ui/draw/RasterRenderer.hpp"

#include <gtest/gtest.h>

#include <iterator>

using namespace ui;

namespace {

DisplayList background(bool cached) {
    Layer layer;
    layer.compositingGroup = true;
    layer.cachesContent = cached;
    layer.content.fill(Path::rect({0, 0, 64, 48}),
                       LinearGradient{{0, 0}, {0, 48}, {{Color::hex(0x2A7356), 0}, {Color::hex(0x123A2B), 1}}});
    layer.content.fill(Path::ellipse({8, 8, 30, 20}), Color::rgb(1, 1, 1, 0.4)); // translucent over opaque
    DisplayList list;
    list.add(std::move(layer));
    list.fill(Path::rect({50, 30, 30, 30}), Color::rgb(1, 0, 0, 0.5)); // reaches past the layer
    return list;
}

TEST(CachedLayer, theSecondFrameComesFromTheCacheAndLooksTheSame) {
    RasterRenderer renderer;
    Bitmap first(80, 60, 0xFF0000FF), second(80, 60, 0xFF0000FF), plain(80, 60, 0xFF0000FF);
    renderer.render(background(true), first);
    EXPECT_EQ(renderer.lastStats().cacheHits, 0);
    renderer.render(background(true), second);
    EXPECT_EQ(renderer.lastStats().cacheHits, 1);
    EXPECT_EQ(first, second);
    RasterRenderer other;
    Bitmap warmUp(80, 60, 0xFF0000FF);
    other.render(background(false), warmUp);
    other.render(background(false), plain);
    EXPECT_EQ(other.lastStats().cacheHits, 0);
    int worst = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::uint32_t a = second.pixel(x, y), b = plain.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                worst = std::max(
                    worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        }
    EXPECT_LE(worst, 1);
}

// A layer whose content changes on every frame under a fixed mask (a light under its shape):
// the mask is kept once it has been drawn the same twice, and each frame still shows the new
// content through it.
TEST(CachedLayer, aFixedMaskIsKeptWhileTheContentUnderItChanges) {
    auto masked = [](double shade, double maskWidth = 60) {
        Layer layer;
        layer.content.fill(Path::rect({0, 0, 80, 60}), Color::rgb(shade, 0.2, 0.4));
        DisplayList mask;
        mask.fill(Path::ellipse({5.5, 4.25, maskWidth, 40}), Color::black());
        layer.mask = mask;
        DisplayList list;
        list.add(std::move(layer));
        return list;
    };
    RasterRenderer renderer;
    for (double shade : {0.1, 0.4, 0.7, 0.9}) {
        Bitmap kept(80, 60, 0), fresh(80, 60, 0);
        renderer.render(masked(shade), kept);
        EXPECT_EQ(renderer.lastStats().cacheHits, shade > 0.5 ? 1 : 0) << shade;
        RasterRenderer().render(masked(shade), fresh);
        EXPECT_EQ(kept, fresh) << shade;
    }
    // A mask that changes on every frame (one growing) is never kept.
    RasterRenderer moving;
    Bitmap frame(80, 60, 0);
    for (int i = 0; i < 4; ++i) {
        moving.render(masked(0.5, 40.0 + 5 * i), frame);
        EXPECT_EQ(moving.lastStats().cacheEntries, 0u) << i;
    }
}

// A compositing group not marked as seldom changing is kept once it has been drawn the same on two
// frames running; a change to what it draws shows at once, and a group that changes on every
// frame (a moving light under its grain) is never kept.
TEST(CachedLayer, aGroupDrawnTheSameTwiceIsKeptAndAChangeShowsAtOnce) {
    auto group = [](double shade) {
        Layer layer;
        layer.compositingGroup = true;
        layer.content.fill(Path::roundedRect({4.5, 3.25, 60, 40}, 9, CornerStyle::circular),
                           Color::rgb(shade, 0.3, 0.5, 0.8));
        Layer grain;
        grain.blendMode = BlendMode::overlay;
        grain.opacity = 0.35;
        grain.content.fill(Path::ellipse({10, 8, 40, 30}), Color::rgb(1, 1, 1, 0.6));
        layer.content.add(std::move(grain));
        DisplayList list;
        list.fill(Path::rect({0, 0, 80, 60}), Color::rgb(0.1, 0.1, 0.1));
        list.add(std::move(layer));
        return list;
    };
    RasterRenderer renderer;
    const double shades[] = {0.2, 0.2, 0.2, 0.2, 0.7, 0.7, 0.7};
    const int hits[] = {0, 0, 1, 1, 0, 0, 1};
    for (int i = 0; i < 7; ++i) {
        Bitmap kept(80, 60, 0), fresh(80, 60, 0);
        renderer.render(group(shades[i]), kept);
        EXPECT_EQ(renderer.lastStats().cacheHits, hits[i]) << i;
        RasterRenderer().render(group(shades[i]), fresh);
        EXPECT_EQ(kept, fresh) << i;
    }
    RasterRenderer moving;
    Bitmap frame(80, 60, 0);
    for (int i = 0; i < 4; ++i) {
        moving.render(group(0.1 + 0.2 * i), frame);
        EXPECT_EQ(moving.lastStats().cacheEntries, 0u) << i;
    }
}

// A masked layer (a knob cut to its circle, its shade inside) is kept the same way: once drawn the
// same on two frames running, each frame after shows it from the cache, looking the same; a change
// to it or to its mask shows at once.
TEST(CachedLayer, aMaskedLayerDrawnTheSameTwiceIsKeptAndAChangeShowsAtOnce) {
    auto knob = [](double shade, double size) {
        Layer layer;
        layer.content.fill(Path::rect({2, 2, 40, 40}), Color::rgb(shade, 0.8, 0.9));
        Layer shadow;
        shadow.blurRadius = 3;
        shadow.content.fill(Path::ellipse({8.5, 12.25, 20, 20}), Color::rgb(0, 0, 0, 0.4));
        layer.content.add(std::move(shadow));
        DisplayList mask;
        mask.fill(Path::ellipse({4.5, 4.25, size, size}), Color::black());
        layer.mask = mask;
        DisplayList list;
        list.fill(Path::rect({0, 0, 48, 48}), Color::rgb(0.2, 0.3, 0.25));
        list.add(std::move(layer));
        return list;
    };
    struct Frame {
        double shade, size;
        bool kept; // drawn from the cache
    };
    const Frame frames[] = {{0.9, 30, false}, {0.9, 30, false}, {0.9, 30, true},  {0.9, 30, true},  {0.5, 30, false},
                            {0.5, 30, false}, {0.5, 30, true},  {0.5, 34, false}, {0.5, 34, false}, {0.5, 34, true}};
    RasterRenderer renderer;
    for (size_t i = 0; i < std::size(frames); ++i) {
        Bitmap kept(48, 48, 0), fresh(48, 48, 0);
        renderer.render(knob(frames[i].shade, frames[i].size), kept);
        RasterRenderer().render(knob(frames[i].shade, frames[i].size), fresh);
        EXPECT_EQ(kept, fresh) << i;
        // From the cache, nothing is drawn on a surface of its own.
        EXPECT_EQ(renderer.lastStats().offscreenLayers == 0, frames[i].kept) << i;
    }
}

} // namespace
