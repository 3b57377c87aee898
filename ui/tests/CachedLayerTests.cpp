// Layers marked as seldom changing keep their pixels between frames: the second frame takes them
// from the cache and looks the same, opaque pixels included.
#include "ui/draw/RasterRenderer.hpp"

#include <gtest/gtest.h>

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

} // namespace
