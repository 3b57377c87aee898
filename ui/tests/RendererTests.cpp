#include "Golden.hpp"
#include "Scenes.hpp"

#include "ui/draw/Blur.hpp"
#include "ui/draw/RasterInternals.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/draw/SoftScale.hpp"
#include "ui/qt/QtRaster.hpp"
#include "ui/text/Font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ui;
using ui::testing::TestShadow;
using ui::testing::worstChannelDifference;

namespace {

Bitmap paint(const DisplayList& list, int w, int h, Color background = Color::clear(), double scale = 1) {
    Bitmap b(w, h, background.premultipliedArgb());
    RasterRenderer r;
    r.render(list, b, scale);
    return b;
}

::testing::AssertionResult near(const Color& actual, const Color& expected, double tolerance = 2.5 / 255) {
    double d = std::max({std::abs(actual.red - expected.red), std::abs(actual.green - expected.green),
                         std::abs(actual.blue - expected.blue), std::abs(actual.alpha - expected.alpha)});
    if (d <= tolerance || (actual.alpha == 0 && expected.alpha == 0)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.red << ", " << actual.green << ", " << actual.blue << ", "
                                         << actual.alpha << ") want (" << expected.red << ", " << expected.green << ", "
                                         << expected.blue << ", " << expected.alpha << ")";
}

const Color red = Color::rgb(1, 0, 0), blue = Color::rgb(0, 0, 1), white = Color::white();

double gaussianCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

} // namespace

TEST(RendererTest, FillsStrokesAndFillRules) {
    DisplayList list;
    Path ring = Path::rect({10, 10, 40, 40});
    ring.addRect({20, 20, 20, 20});
    list.fill(ring, red, FillRule::evenOdd);
    list.fill(Path::rect({60, 10, 20, 20}).transformed(AffineTransform::translation(0, 30)), blue);
    list.stroke(Path::rect({5, 60, 40, 10}), Color::black(), StrokeStyle{4, LineCap::butt, LineJoin::miter, 10, {}, 0});
    StrokeStyle hairline;
    hairline.width = 0; // draws nothing, not a one-pixel line
    list.stroke(Path::rect({60, 70, 10, 10}), Color::black(), hairline);
    list.fill(Path::rect({60, 40, 20, 10}), red.withAlpha(0.5)); // over the blue square, on whole pixels
    list.fill(Path::rect({84.5, 10, 10, 10}), blue);             // half-pixel edges are antialiased
    Bitmap b = paint(list, 100, 100);
    struct Probe {
        int x, y;
        Color color;
    };
    const Probe probes[] = {
        {15, 15, red},
        {30, 30, Color::clear()},
        {45, 45, red},
        {70, 50, blue},
        {70, 20, Color::clear()},
        {5, 65, Color::black()},
        {25, 60, Color::black()},
        {25, 65, Color::clear()},
        {60, 70, Color::clear()},
        {70, 45, Color::rgb(0.5, 0, 0.5)},
        {84, 15, blue.withAlpha(0.5)},
        {90, 15, blue},
    };
    for (const auto& p : probes) EXPECT_TRUE(near(b.colorAt(p.x, p.y), p.color)) << p.x << "," << p.y;
}

TEST(RendererTest, LayerOpacityAppliesToTheGroupAsAWhole) {
    Layer layer;
    layer.opacity = 0.5;
    layer.content.fill(Path::rect({0, 0, 30, 20}), red);
    layer.content.fill(Path::rect({20, 0, 30, 20}), red);
    DisplayList list;
    list.add(layer);
    Bitmap b = paint(list, 60, 20);
    EXPECT_TRUE(near(b.colorAt(10, 10), red.withAlpha(0.5)));
    EXPECT_TRUE(near(b.colorAt(25, 10), red.withAlpha(0.5))); // overlap not darker
}

TEST(RendererTest, BlendModes) {
    const Color grey = Color::rgb(0.5, 0.5, 0.5);
    struct Case {
        const char* name;
        BlendMode mode;
        Color backdrop, source, result;
    };
    const Case cases[] = {
        {"normal", BlendMode::normal, grey, red, red},
        {"multiply", BlendMode::multiply, grey, Color::rgb(1, 0.5, 0), Color::rgb(0.5, 0.25, 0)},
        {"overlay on a dark backdrop multiplies", BlendMode::overlay, Color::rgb(0.25, 0.25, 0.25),
         Color::rgb(1, 0.5, 0), Color::rgb(0.5, 0.25, 0)},
        {"soft light of middle grey keeps the backdrop", BlendMode::softLight, Color::rgb(0.2, 0.6, 0.8), grey,
         Color::rgb(0.2, 0.6, 0.8)},
        {"destination-out removes", BlendMode::destinationOut, grey, red.withAlpha(0.5), grey.withAlpha(0.5)},
    };
    for (const auto& c : cases) {
        for (int commands : {1, 2}) { // one command draws directly, two go through a group
            DisplayList list;
            list.fill(Path::rect({0, 0, 10, 10}), c.backdrop);
            Layer layer;
            layer.blendMode = c.mode;
            for (int i = 0; i < commands; ++i) layer.content.fill(Path::rect({double(i) * 5, 0, 5, 10}), c.source);
            list.add(layer);
            Bitmap b = paint(list, 10, 10);
            EXPECT_TRUE(near(b.colorAt(2, 5), c.result, 3.0 / 255)) << c.name << " with " << commands;
            EXPECT_TRUE(near(b.colorAt(7, 5), commands == 2 ? c.result : c.backdrop, 3.0 / 255)) << c.name;
        }
    }
}

TEST(RendererTest, DestinationOutErasesOnlyInsideItsGroup) {
    DisplayList list;
    list.fill(Path::rect({0, 0, 40, 20}), blue);
    Layer group;
    group.compositingGroup = true;
    group.content.fill(Path::rect({0, 0, 40, 20}), red);
    Layer hole;
    hole.blendMode = BlendMode::destinationOut;
    hole.content.fill(Path::rect({10, 0, 10, 20}), Color::black());
    group.content.add(hole);
    list.add(group);
    Bitmap b = paint(list, 40, 20);
    EXPECT_TRUE(near(b.colorAt(5, 10), red));
    EXPECT_TRUE(near(b.colorAt(15, 10), blue)); // the backdrop shows through, not a hole
    // Without its own group the same layer cuts through to the transparent image.
    group.compositingGroup = false;
    DisplayList flat;
    flat.fill(Path::rect({0, 0, 40, 20}), blue);
    flat.append(group.content);
    EXPECT_TRUE(near(paint(flat, 40, 20).colorAt(15, 10), Color::clear()));
}

TEST(RendererTest, MaskClipAndTransform) {
    Layer layer;
    layer.transform = AffineTransform::translation(10, 0);
    layer.content.fill(Path::rect({0, 0, 40, 20}), red);
    layer.mask = DisplayList{};
    layer.mask->fill(Path::rect({0, 0, 20, 20}), Color::black().withAlpha(0.5));
    layer.clip = ClipPath{Path::rect({0, 0, 30, 10}), FillRule::nonZero};
    DisplayList list;
    list.add(layer);
    Bitmap b = paint(list, 60, 20);
    EXPECT_TRUE(near(b.colorAt(5, 5), Color::clear()));      // before the moved layer
    EXPECT_TRUE(near(b.colorAt(15, 5), red.withAlpha(0.5))); // masked to half
    EXPECT_TRUE(near(b.colorAt(35, 5), Color::clear()));     // outside the mask
    EXPECT_TRUE(near(b.colorAt(15, 15), Color::clear()));    // outside the clip
    // A clip alone draws without a surface of its own, with the same result.
    Layer clipped;
    clipped.clip = ClipPath{Path::ellipse({0, 0, 20, 20}), FillRule::nonZero};
    clipped.content.fill(Path::rect({0, 0, 20, 20}), blue);
    DisplayList c;
    c.add(clipped);
    Bitmap cb = paint(c, 20, 20);
    EXPECT_TRUE(near(cb.colorAt(10, 10), blue));
    EXPECT_TRUE(near(cb.colorAt(1, 1), Color::clear()));
}

TEST(RendererTest, GradientsAndScale) {
    DisplayList list;
    list.fill(Path::rect({0, 0, 100, 10}), LinearGradient{{0, 0}, {100, 0}, {{red, 0}, {blue, 1}}});
    // An ellipse 100 wide and 20 high: the gradient space is scaled by (1, 0.2).
    RadialGradient radial{
        {0, 0},
        0,
        50,
        {{Color::black(), 0}, {white, 1}},
        AffineTransform::scale(1, 0.2).translatedBy(0, 0).concatenating(AffineTransform::translation(50, 30))};
    list.fill(Path::rect({0, 10, 100, 40}), radial);
    Bitmap b = paint(list, 100, 50);
    EXPECT_TRUE(near(b.colorAt(0, 5), red, 0.02));
    EXPECT_TRUE(near(b.colorAt(99, 5), blue, 0.02));
    // Pixel centres lie half a pixel off: (50.5, 30.5) is 0.05 of the way out, and so on.
    EXPECT_TRUE(near(b.colorAt(50, 30), Color::rgb(0.05, 0.05, 0.05), 0.02));
    EXPECT_TRUE(near(b.colorAt(75, 30), Color::rgb(0.51, 0.51, 0.51), 0.02)); // half the x radius
    EXPECT_TRUE(near(b.colorAt(50, 34), Color::rgb(0.45, 0.45, 0.45), 0.02)); // 4.5 / 10 of the y radius
    EXPECT_TRUE(near(b.colorAt(50, 45), white, 0.02));                        // beyond: the last stop

    DisplayList square;
    square.fill(Path::rect({1, 1, 2, 2}), red);
    Bitmap doubled = paint(square, 8, 8, Color::clear(), 2);
    EXPECT_TRUE(near(doubled.colorAt(2, 2), red));
    EXPECT_TRUE(near(doubled.colorAt(5, 5), red));
    EXPECT_TRUE(near(doubled.colorAt(6, 6), Color::clear()));
}

TEST(RendererTest, TextPlaceholderAndImages) {
    DisplayList list;
    TextRun run;
    run.text = "Focus";
    run.origin = {10, 30};
    run.width = 40;
    run.ascent = 12;
    run.descent = 4;
    run.fontSize = 16;
    run.color = blue;
    list.text(run);
    Bitmap pixels(2, 2, 0);
    pixels.setPixel(0, 0, red.premultipliedArgb());
    pixels.setPixel(1, 1, red.premultipliedArgb());
    list.image(Image(pixels), {60, 0, 20, 20}, 1);
    list.fill(Path::rect({0, 40, 4, 4}), ImagePaint{Image(pixels), {0, 40}, std::nullopt, 1});
    Bitmap b = paint(list, 100, 50);
    EXPECT_TRUE(near(b.colorAt(30, 27), blue)); // the bar sits on the baseline
    EXPECT_TRUE(near(b.colorAt(30, 12), Color::clear()));
    EXPECT_TRUE(near(b.colorAt(62, 2), red, 0.05)); // stretched image
    EXPECT_TRUE(near(b.colorAt(78, 2), Color::clear(), 0.05));
    EXPECT_TRUE(near(b.colorAt(2, 42), red)); // tiled at its own size
    EXPECT_TRUE(near(b.colorAt(3, 42), Color::clear()));
}

TEST(RendererTest, ARunOfARealFaceWithoutGlyphsDrawsNothing) {
    // A lone space at a line break is such a run; it must not fall back to the placeholder bar.
    ASSERT_TRUE(FontRegistry::shared().registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    DisplayList list;
    TextRun run;
    run.text = " ";
    run.face = FontRegistry::shared().face("DejaVuSans");
    ASSERT_NE(run.face, nullptr);
    run.origin = {10, 30};
    run.width = 40;
    run.ascent = 12;
    run.descent = 4;
    run.fontSize = 16;
    run.color = blue;
    list.text(run);
    Bitmap b = paint(list, 100, 50);
    EXPECT_TRUE(near(b.colorAt(30, 27), Color::clear()));
}

TEST(BlurTest, MatchesAGaussianAcrossAnEdge) {
    // A half plane blurred: its profile across the edge is the normal distribution function.
    for (double sigma : {1.5, 4.0, 12.0, 24.0}) { // small, plain and scaled-down blurs
        const int w = 600, h = 300, edge = 300;
        std::vector<std::uint8_t> px(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[y * w + x] = x < edge ? 255 : 0;
        gaussianBlur(px.data(), w, h, w, 1, sigma);
        for (double k : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
            double x = edge + k * sigma - 0.5; // pixel centres
            int xi = static_cast<int>(std::lround(x));
            double expected = 255 * gaussianCdf(-(xi + 0.5 - edge) / sigma);
            EXPECT_NEAR(px[(h / 2) * w + xi], expected, 255 * 0.035) << "sigma " << sigma << " at " << k;
        }
        EXPECT_GE(px[(h / 2) * w + edge - int(4 * sigma)], 253) << sigma; // far inside stays full
    }
}

TEST(BlurTest, ResultDoesNotDependOnHowMuchEmptySpaceSurroundsIt) {
    // Long runs of equal rows and columns are shortened before blurring and stretched after;
    // a card in a small and in a large canvas must blur to the same pixels.
    auto blurredCard = [](int canvasW, int canvasH, int left, int top, double sigma) {
        std::vector<std::uint8_t> px(canvasW * canvasH, 0);
        for (int y = top; y < top + 90; ++y)
            for (int x = left; x < left + 150; ++x) px[y * canvasW + x] = 200;
        gaussianBlur(px.data(), canvasW, canvasH, canvasW, 1, sigma);
        return px;
    };
    for (double sigma : {1.5, 3.0, 8.0, 16.0}) {
        const int pad = 64; // both canvases put the card on the same 8-pixel grid
        auto tight = blurredCard(150 + 2 * pad, 90 + 2 * pad, pad, pad, sigma);
        auto roomy = blurredCard(150 + 2 * pad + 400, 90 + 2 * pad + 320, pad + 200, pad + 160, sigma);
        const int roomyW = 150 + 2 * pad + 400;
        int worst = 0;
        for (int y = 0; y < 90 + 2 * pad; ++y)
            for (int x = 0; x < 150 + 2 * pad; ++x)
                worst = std::max(
                    worst, std::abs(int(tight[y * (150 + 2 * pad) + x]) - int(roomy[(y + 160) * roomyW + x + 200])));
        EXPECT_LE(worst, 1) << "sigma " << sigma;
    }
}

TEST(BlurTest, RowPaddingDoesNotChangeTheResult) {
    // Image rows often carry padding past their last pixel (8-bit images are 4-byte aligned).
    for (double sigma : {2.0, 12.0}) {
        for (int channels : {1, 4}) {
            const int w = 37, h = 29, rowBytes = w * channels, padded = rowBytes + 7;
            std::vector<std::uint8_t> tight(rowBytes * h, 0), loose(padded * h, 0xAB);
            for (int y = 10; y < 20; ++y)
                for (int k = 8 * channels; k < 20 * channels; ++k) tight[y * rowBytes + k] = 255;
            for (int y = 0; y < h; ++y) std::copy_n(&tight[y * rowBytes], rowBytes, &loose[y * padded]);
            gaussianBlur(tight.data(), w, h, rowBytes, channels, sigma);
            gaussianBlur(loose.data(), w, h, padded, channels, sigma);
            for (int y = 0; y < h; ++y)
                for (int k = 0; k < rowBytes; ++k)
                    ASSERT_EQ(tight[y * rowBytes + k], loose[y * padded + k])
                        << sigma << " " << channels << " at " << k << "," << y;
        }
    }
}

TEST(BlurTest, APartComesOutAsInTheWholeBlur) {
    // A frosted panel's backdrop asks only for the panel's pixels of a blur of what lies within its
    // reach: they must be those of the whole blur, at every scale-down (sigma 1.5 is blurred as it
    // is; 5, 12 and 48 at a half, a quarter and an eighth), of one channel and of four, and also
    // where long equal runs are shortened first (a card on a plain ground).
    struct Case {
        const char* name;
        int x, y, width, height;
    };
    const Case parts[] = {{"inside", 37, 21, 120, 33}, {"at the corner", 0, 0, 61, 40},
                          {"to the far edges", 150, 70, 57, 41}, {"one pixel", 99, 50, 1, 1}};
    const int w = 207, h = 111;
    for (const bool plainGround : {false, true}) {
        for (const int channels : {1, 4}) {
            std::vector<std::uint8_t> source(static_cast<size_t>(w * h * channels));
            for (int y = 0; y < h; ++y)
                for (int k = 0; k < w * channels; ++k) {
                    const int x = k / channels;
                    const bool card = x > 60 && x < 140 && y > 30 && y < 80;
                    source[static_cast<size_t>(y * w * channels + k)] =
                        plainGround ? (card ? 220 : 30)
                                    : static_cast<std::uint8_t>((x * 7 + y * 13 + (k % channels) * 61 + x * y) % 256);
                }
            for (const double sigma : {1.5, 5.0, 12.0, 48.0}) {
                std::vector<std::uint8_t> whole = source;
                gaussianBlur(whole.data(), w, h, w * channels, channels, sigma);
                // Each of four channels comes out as that channel blurred alone.
                for (int c = 0; c < channels && channels > 1; ++c) {
                    std::vector<std::uint8_t> plane(static_cast<size_t>(w * h));
                    for (int i = 0; i < w * h; ++i)
                        plane[static_cast<size_t>(i)] = source[static_cast<size_t>(i * channels + c)];
                    gaussianBlur(plane.data(), w, h, w, 1, sigma);
                    for (int i = 0; i < w * h; ++i)
                        ASSERT_EQ(whole[static_cast<size_t>(i * channels + c)], plane[static_cast<size_t>(i)])
                            << "channel " << c << ", sigma " << sigma << (plainGround ? ", plain ground" : "")
                            << " at " << i % w << "," << i / w;
                }
                for (const Case& c : parts) {
                    std::vector<std::uint8_t> part = source;
                    gaussianBlurPart(part.data(), w, h, w * channels, channels, sigma, c.x, c.y, c.width, c.height);
                    for (int y = c.y; y < c.y + c.height; ++y)
                        for (int k = c.x * channels; k < (c.x + c.width) * channels; ++k)
                            ASSERT_EQ(part[static_cast<size_t>(y * w * channels + k)],
                                      whole[static_cast<size_t>(y * w * channels + k)])
                                << c.name << ", sigma " << sigma << ", " << channels << " channels"
                                << (plainGround ? ", plain ground" : "") << " at " << k << "," << y;
                }
            }
        }
    }
}

TEST(BlurTest, KeepsMassAndPremultipliedColour) {
    // Rounding must not drift: a blurred square keeps what it had, however thinly spread.
    for (double sigma : {1.5, 5.0, 16.0}) {
        const int w = 240, h = 240;
        std::vector<std::uint32_t> px(w * h, 0);
        for (int y = 115; y < 125; ++y)
            for (int x = 115; x < 125; ++x) px[y * w + x] = Color::rgb(0.2, 0.6, 1, 0.8).premultipliedArgb();
        std::vector<std::uint8_t> alpha(w * h);
        for (int i = 0; i < w * h; ++i) alpha[i] = static_cast<std::uint8_t>(px[i] >> 24);
        gaussianBlur(reinterpret_cast<std::uint8_t*>(px.data()), w, h, w * 4, 4, sigma);
        gaussianBlur(alpha.data(), w, h, w, 1, sigma);
        long mass = 0;
        for (int i = 0; i < w * h; ++i) {
            std::uint32_t p = px[i], a = p >> 24;
            ASSERT_LE((p >> 16) & 0xFF, a);
            ASSERT_LE(p & 0xFF, a);
            ASSERT_EQ(a, alpha[i]) << "one channel and four agree";
            mass += a;
        }
        EXPECT_NEAR(mass, 100 * 204, 100 * 204 * 0.02) << sigma;
    }
}

TEST(RendererTest, BlurCacheSkipsUnchangedShadows) {
    using ui::testing::card;
    const std::vector<TestShadow> shadows = {{0, 6, 16, 0, Color::hex(0x10201A, 0.3)},
                                             {0, 1, 2, 0, Color::black().withAlpha(0.2)}};
    auto scene = [&](Color fill, Color shadow, double dx) {
        DisplayList list;
        list.append(card({20 + dx, 20, 80, 50}, 12, fill, fill, {shadows[0], {0, 1, 2, 0, shadow}}));
        list.append(card({120 + dx, 20, 60, 50}, 8, white, white, shadows));
        return list;
    };
    RasterRenderer r;
    Bitmap first(220, 100, 0);
    r.render(scene(white, shadows[1].color, 0), first);
    EXPECT_EQ(r.lastStats().blursComputed, 4);

    Bitmap again(220, 100, 0);
    r.render(scene(white, shadows[1].color, 0), again);
    EXPECT_EQ(r.lastStats().blursComputed, 0);
    EXPECT_EQ(r.lastStats().cacheHits, 2); // each card's masked shadow stack, whole
    EXPECT_EQ(again, first);

    Bitmap recoloured(220, 100, 0);
    r.render(scene(red, shadows[1].color, 0), recoloured); // only a fill changed
    EXPECT_EQ(r.lastStats().blursComputed, 0);

    r.render(scene(white, red, 0), recoloured); // a shadow colour changed: that one blurs again
    EXPECT_EQ(r.lastStats().blursComputed, 1);

    Bitmap moved(220, 100, 0);
    r.render(scene(white, shadows[1].color, 3), moved); // moved by whole pixels: same pixels, moved
    EXPECT_EQ(r.lastStats().blursComputed, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x + 3 < 220; ++x) ASSERT_EQ(moved.pixel(x + 3, y), first.pixel(x, y)) << x << "," << y;

    r.setCacheLimits(0, 0);
    r.clearCache();
    Bitmap uncached(220, 100, 0);
    r.render(scene(white, shadows[1].color, 0), uncached);
    EXPECT_EQ(r.lastStats().blursComputed, 4);
    EXPECT_EQ(r.lastStats().cacheEntries, 0u);
    EXPECT_EQ(uncached, first); // the cache changes no pixel
}

TEST(RendererTest, ShadowStacksMatchTheGeneralPath) {
    // Stacks of blurred layers under a mask or clip are composed row by row; adding an empty
    // plain layer sends the same stack down the general path, which must agree.
    auto stack = [](bool general, bool useClip) {
        Layer s = ui::testing::outerShadows(
            {40, 30, 90, 50}, 10, {{0, 6, 20, 0, Color::hex(0x10201A, 0.4)}, {3, 1, 3, 0, red.withAlpha(0.5)}});
        std::get<Layer>(s.content.commands[1]).opacity = 0.6;
        if (useClip) {
            s.mask.reset();
            Path ring = Path::rect({0, 0, 170, 110});
            ring.addRoundedRect({40, 30, 90, 50}, 10);
            s.clip = ClipPath{ring, FillRule::evenOdd};
        }
        if (general) s.content.add(Layer{});
        DisplayList list;
        list.add(s);
        return paint(list, 170, 110, Color::hex(0xE4E9E5));
    };
    for (bool useClip : {false, true}) {
        Bitmap rows = stack(false, useClip), general = stack(true, useClip);
        int worst = 0;
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < 170; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((rows.pixel(x, y) >> shift) & 0xFF) -
                                                     int((general.pixel(x, y) >> shift) & 0xFF)));
        // Qt's clipping and a multiplied coverage round antialiased edges a little apart.
        EXPECT_LE(worst, useClip ? 5 : 2) << (useClip ? "clip" : "mask");
        EXPECT_TRUE(near(rows.colorAt(85, 55), Color::hex(0xE4E9E5)));  // nothing under the card
        EXPECT_FALSE(near(rows.colorAt(85, 90), Color::hex(0xE4E9E5))); // shadow below it
    }
}

namespace {

// The soft scale-up written out plainly, a pixel at a time from its four samples: the arithmetic
// the light's frames were scaled up with before the renderer made them row by row.
Bitmap plainlyScaledUp(const Bitmap& from, int w, int h) {
    auto taps = [](int n, int to) {
        std::vector<std::pair<int, int>> out;
        for (int j = 0; j < to; ++j) {
            const double at = (j + 0.5) * n / to - 0.5;
            const int first = n < 2 ? 0 : std::clamp(static_cast<int>(std::floor(at)), 0, n - 2);
            out.emplace_back(first, static_cast<int>(std::lround((n < 2 ? 0 : at - first) * 256)));
        }
        return out;
    };
    const auto across = taps(from.width(), w), down = taps(from.height(), h);
    auto outer = [](int weight) { return weight < 0 || weight > 256; };
    Bitmap out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [x0, wx] = across[static_cast<size_t>(x)];
            const auto [y0, wy] = down[static_cast<size_t>(y)];
            const int x1 = std::min(x0 + 1, from.width() - 1), y1 = std::min(y0 + 1, from.height() - 1);
            std::uint32_t p = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto at = [&](int sx, int sy) { return static_cast<int>((from.pixel(sx, sy) >> shift) & 0xFF); };
                const int top = at(x0, y0) * (256 - wx) + at(x1, y0) * wx;
                const int bottom = at(x0, y1) * (256 - wx) + at(x1, y1) * wx;
                const int v = std::clamp((top * (256 - wy) + bottom * wy + (1 << 15)) >> 16, 0, 255);
                p |= static_cast<std::uint32_t>(v) << shift;
            }
            if (outer(wx) || outer(wy)) { // no colour above its alpha
                const std::uint32_t a = p >> 24;
                p = a << 24 | std::min((p >> 16) & 0xFF, a) << 16 | std::min((p >> 8) & 0xFF, a) << 8 |
                    std::min(p & 0xFF, a);
            }
            out.setPixel(x, y, p);
        }
    return out;
}

// Noise with hard edges (levels next to 0 and 255, colours above alpha), so that the carried-on
// outer half pixels overshoot and are held.
Bitmap noise(int w, int h, std::uint32_t seed) {
    Bitmap b(w, h);
    for (int i = 0; i < w * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b.data()[i] = (seed >> 8) % 3 == 0 ? (seed & 1 ? 0xFFFFFFFFu : 0u) : seed;
    }
    return b;
}

// A grain over a moving light cut to its ground's strength is worked out in one step where both
// are opaque, rounded once where the layers round at each step: its levels lie within this of the
// same light standing still, made layer by layer.
constexpr int kGrainCutLevels = 2;

// The overlay of grain level g on light level l at the grain's weight a (0 to 1), cut to c, unrounded.
double exactGrainCut(double l, double g, double a, double c) {
    const double overlay = l < 128 ? 2 * l * g / 255 : 255 - 2 * (255 - l) * (255 - g) / 255;
    return c * (a * overlay + (1 - a) * l) / 255;
}

// Of the pixels of `light` (opaque) under `grain` (opaque) made into `made`, cut at weight `a` and
// cut `c` (of 255): how far a channel lies from the exact blend at most, and on average.
std::pair<double, double> offExactGrainCut(const Bitmap& made, const Bitmap& light, const Bitmap& grain, double a,
                                           double c) {
    double worst = 0, sum = 0;
    int n = 0;
    for (int y = 0; y < made.height(); ++y)
        for (int x = 0; x < made.width(); ++x) {
            if (light.pixel(x, y) >> 24 != 255 || grain.pixel(x, y) >> 24 != 255) continue;
            for (int shift = 0; shift < 24; shift += 8, ++n) {
                const double off = std::abs(((made.pixel(x, y) >> shift) & 0xFF) -
                                            exactGrainCut((light.pixel(x, y) >> shift) & 0xFF,
                                                          (grain.pixel(x, y) >> shift) & 0xFF, a, c));
                worst = std::max(worst, off);
                sum += off;
            }
        }
    return {worst, n > 0 ? sum / n : 0};
}

} // namespace

TEST(RendererTest, ASoftScaleUpMadeRowByRowIsThePlainOne) {
    struct Case {
        int sw, sh, w, h;
    };
    // A card's light at a quarter and a window's at an eighth (runs of columns between the same
    // two samples, and none left over), uneven shares with what is left over, a source one sample
    // wide or high, and a smaller size.
    const Case cases[] = {{80, 50, 320, 200}, {20, 13, 160, 104}, {18, 11, 70, 44}, {33, 17, 131, 67},
                          {1, 6, 9, 23},      {7, 1, 29, 4},      {1, 1, 5, 3},     {9, 8, 5, 3}};
    for (const Case& c : cases) {
        const Bitmap source = noise(c.sw, c.sh, static_cast<std::uint32_t>(c.w * 31 + c.h));
        const Bitmap expected = plainlyScaledUp(source, c.w, c.h);
        const std::string name = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) +
                                 "x" + std::to_string(c.h);
        EXPECT_EQ(softScaledUp(source, c.w, c.h), expected) << name;
        // Some of the columns, their rows asked for from the bottom up and in parts.
        const int left = c.w / 5, right = c.w - c.w / 7;
        SoftScaleUp part(source, c.w, c.h, left, right);
        std::vector<std::uint32_t> row(static_cast<size_t>(c.w), 0xDEADBEEFu);
        for (int y = c.h - 1; y >= 0; --y) {
            const int from = left + (y % 3), to = right - (y % 2);
            part.row(y, from, to, row.data() + from);
            for (int x = from; x < to; ++x)
                ASSERT_EQ(row[static_cast<size_t>(x)], expected.pixel(x, y)) << name << " at " << x << "," << y;
        }
        for (int x = 0; x < c.w; ++x)
            if (x < left || x >= right) {
                EXPECT_EQ(row[static_cast<size_t>(x)], 0xDEADBEEFu) << name << " at " << x;
            }
        // Kept for the next picture of the same size (a light's next frame): nothing of the old
        // one's pixels stays, its rows asked for in the same parts, from the top down, where the
        // last ones asked for were.
        const Bitmap next = noise(c.sw, c.sh, static_cast<std::uint32_t>(c.w * 31 + c.h + 1));
        const Bitmap nextExpected = plainlyScaledUp(next, c.w, c.h);
        part.reset(next, c.w, c.h, left, right);
        for (int y = 0; y < c.h; ++y) {
            const int from = left + (y % 3), to = right - (y % 2);
            part.row(y, from, to, row.data() + from);
            for (int x = from; x < to; ++x)
                ASSERT_EQ(row[static_cast<size_t>(x)], nextExpected.pixel(x, y))
                    << name << ", next, at " << x << "," << y;
        }
        // And for a picture of another size, or other columns: made anew.
        const Bitmap other = noise(c.sh, c.sw, 7);
        const Bitmap otherExpected = plainlyScaledUp(other, c.h + 3, c.w);
        part.reset(other, c.h + 3, c.w, 0, c.h + 3);
        std::vector<std::uint32_t> otherRow(static_cast<size_t>(c.h + 3));
        for (int y = 0; y < c.w; ++y) {
            part.row(y, 0, c.h + 3, otherRow.data());
            for (int x = 0; x < c.h + 3; ++x)
                ASSERT_EQ(otherRow[static_cast<size_t>(x)], otherExpected.pixel(x, y))
                    << name << ", other, at " << x << "," << y;
        }
    }
    EXPECT_TRUE(softScaledUp(Bitmap(), 10, 10).isEmpty());
    EXPECT_TRUE(softScaledUp(noise(4, 4, 1), 0, 10).isEmpty());
}

TEST(RendererTest, ASoftPictureIsDrawnAsThePictureItIsScaledUpTo) {
    // Laid on row by row where it lands on whole pixels (here partly off the surface), made where
    // it shows and laid on by Qt under a clip, scaled up whole at any other scale: the same pixels
    // as the picture scaled up whole.
    const Bitmap small = noise(13, 9, 7);
    const Image reduced(small), whole(softScaledUp(small, 52, 36));
    for (bool clipped : {false, true})
        for (double scale : {1.0, 1.37}) {
            auto list = [&](bool soft) {
                Layer in;
                if (clipped) in.clip = ClipPath{Path::roundedRect({4, 6, 30, 25}, 7), FillRule::nonZero};
                in.content.add(soft ? DrawImage{reduced, {-6, 3, 52, 36}, 0.8, true, PixelSize{52, 36}}
                                    : DrawImage{whole, {-6, 3, 52, 36}, 0.8, true, std::nullopt});
                DisplayList out;
                out.fill(Path::rect({0, 0, 40, 30}), Color::hex(0x336699, 0.5));
                out.add(in);
                return out;
            };
            EXPECT_EQ(paint(list(true), 44, 44, Color::clear(), scale),
                      paint(list(false), 44, 44, Color::clear(), scale))
                << scale << (clipped ? ", clipped" : "");
        }
}

TEST(RendererTest, AnOpaqueGrainOverAnOpaqueLightGivesTheBitsOfTheGeneralOverlay) {
    // Eight pixels all opaque take a shorter way; the same light with one pixel in each eight not
    // quite opaque takes the general one for the other seven, which must come out the same.
    Bitmap grain = noise(64, 6, 5), light = noise(64, 6, 9);
    for (int i = 0; i < 64 * 6; ++i) {
        grain.data()[i] = 0xFF000000u | (grain.data()[i] & 0xFFu) * 0x010101u; // grey, as the film grain is
        light.data()[i] |= 0xFF000000u;
    }
    Bitmap mixed = light;
    for (int y = 0; y < 6; ++y)
        for (int x = 7; x < 64; x += 8) mixed.setPixel(x, y, raster::byteMul(light.pixel(x, y), 254));
    for (double opacity : {0.35, 1.0}) {
        auto drawn = [&](const Bitmap& under) {
            DisplayList list;
            list.image(Image(under), {0, 0, 64, 6});
            Layer overlay;
            overlay.blendMode = BlendMode::overlay;
            overlay.opacity = opacity;
            overlay.content.fill(Path::rect({0, 0, 64, 6}), ImagePaint{Image(grain), {0, 0}, {}, 1});
            list.add(overlay);
            return paint(list, 64, 6);
        };
        const Bitmap shortWay = drawn(light), general = drawn(mixed);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 64; ++x)
                if (x % 8 != 7) {
                    ASSERT_EQ(shortWay.pixel(x, y), general.pixel(x, y)) << x << "," << y << " at " << opacity;
                }
    }
}

TEST(RendererTest, AMovingLightUnderItsGrainAndMaskGivesThePixelsOfAStillOne) {
    // A moving light (a frame image), grains over it in a group, the whole cut to an ellipse, is made
    // row by row; the same light standing still goes the usual way, layer by layer. Drawn into a
    // part to be cleared, the first thing laid on is copied in and the rest cleared.
    auto pixel = [](int x, int y, int salt) {
        const std::uint32_t a =
            static_cast<std::uint32_t>(x * 7 + y * 13 + salt) % 5 == 0 ? 255 : (x * 29 + y * 3) % 256;
        const std::uint32_t v = (a * static_cast<std::uint32_t>((x + 2 * y + salt) % 9)) / 8;
        return a << 24 | v << 16 | (a - v / 2) << 8 | v / 3;
    };
    Bitmap frame(70, 44), tile(23, 5), small(18, 11);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 70; ++x) frame.data()[y * 70 + x] = pixel(x, y, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 23; ++x) tile.data()[y * 23 + x] = pixel(x, y, 3);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 18; ++x) small.data()[y * 18 + x] = pixel(x, y, 1);
    // The same all opaque, the grain grey, as the focus screen's light and film grain are.
    Bitmap opaqueFrame = frame, opaqueTile = tile, opaqueSmall = small;
    for (Bitmap* b : {&opaqueFrame, &opaqueSmall})
        for (int i = 0; i < b->width() * b->height(); ++i) b->data()[i] |= 0xFF000000u;
    for (int i = 0; i < 23 * 5; ++i) opaqueTile.data()[i] = 0xFF000000u | (opaqueTile.data()[i] & 0xFFu) * 0x010101u;
    const Image light(frame), grain(tile), reduced(small), scaledUp(softScaledUp(small, 70, 44));
    const Image opaqueLight(opaqueFrame), opaqueGrain(opaqueTile), opaqueReduced(opaqueSmall),
        opaqueScaledUp(softScaledUp(opaqueSmall, 70, 44));
    struct Case {
        const char* name;
        Point lightAt; // where the frame lies (it may reach past the part)
        std::vector<std::pair<BlendMode, double>> grains;
        bool beneath;        // something drawn before the light
        bool soft;           // the frame drawn at fewer pixels, scaled up as it is laid on
        double cut = 1;      // the mask's strength
        bool opaque = false; // the light and the grain opaque
        // How far a channel may lie from the still light's: a grain cut to part strength within
        // kGrainCutLevels, anything else not at all.
        int levels() const { return cut < 1 && !grains.empty() ? kGrainCutLevels : 0; }
    };
    const Case cases[] = {
        {"overlay grain", {0, 0}, {{BlendMode::overlay, 0.35}}, false, false},
        {"two grains, frame shifted", {-9, 5}, {{BlendMode::overlay, 0.5}, {BlendMode::normal, 0.2}}, false, false},
        {"no grain, something beneath", {3, -4}, {}, true, false},
        {"a soft frame, shifted", {-9, 5}, {{BlendMode::overlay, 0.35}}, false, true},
        {"a soft frame, something beneath", {3, -4}, {{BlendMode::overlay, 0.35}}, true, true},
        {"a mask of part strength", {-9, 5}, {{BlendMode::overlay, 0.35}}, false, true, 0.85},
        {"all opaque, a mask of part strength", {-9, 5}, {{BlendMode::overlay, 0.35}}, false, true, 0.85, true},
        {"all opaque, the frame at its own size", {0, 0}, {{BlendMode::overlay, 0.35}}, false, false, 0.85, true},
    };
    for (const Case& c : cases) {
        // The still light is always the whole picture; the soft one its scale-up.
        auto list = [&](bool moving, bool soft = false) {
            Layer image;
            image.animates = moving;
            const Rect at{c.lightAt.x, c.lightAt.y, 70, 44};
            if (soft)
                image.content.add(DrawImage{c.opaque ? opaqueReduced : reduced, at, 1, true, PixelSize{70, 44}});
            else if (c.opaque)
                image.content.image(c.soft ? opaqueScaledUp : opaqueLight, at);
            else
                image.content.image(c.soft ? scaledUp : light, at);
            Layer group;
            group.compositingGroup = true;
            group.content.add(image);
            for (auto [mode, opacity] : c.grains) {
                Layer g;
                g.blendMode = mode;
                g.opacity = opacity;
                g.content.fill(Path::rect({1, 2, 60, 36}), ImagePaint{c.opaque ? opaqueGrain : grain, {3, 1}, {}, 1});
                group.content.add(g);
            }
            Layer cut;
            cut.mask = DisplayList{};
            cut.mask->fill(Path::ellipse({-10, 6, 80, 60}), Color::black().withAlpha(c.cut));
            cut.content.add(group);
            DisplayList out;
            if (c.beneath) out.fill(Path::rect({10, 10, 20, 20}), Color::hex(0x336699, 0.5));
            out.add(cut);
            return out;
        };
        Bitmap still(66, 40);
        RasterRenderer().render(list(false), still, 1);
        for (bool moving : {false, true})
            for (bool cleared : {false, true}) {
                Bitmap drawn(66, 40);
                // Drawn into a part of a larger surface at its origin, over pixels left from before.
                if (cleared) std::fill(drawn.data(), drawn.data() + 66 * 40, 0x80402010u);
                RasterRenderer r;
                for (int twice = 0; twice < 2; ++twice) { // the mask's coverage is kept from the second frame
                    if (cleared)
                        r.renderCleared(list(moving, c.soft), drawn.data(), 66, 40, 66 * 4, 1, 0, 0);
                    else {
                        std::fill(drawn.data(), drawn.data() + 66 * 40, 0u);
                        r.render(list(moving, c.soft), drawn, 1);
                    }
                    EXPECT_LE(worstChannelDifference(drawn, still), moving ? c.levels() : 0)
                        << c.name << (moving ? ", moving" : ", still") << (cleared ? ", cleared part" : "")
                        << ", frame " << twice;
                }
            }
    }
}

// A grain over a moving light cut to part strength, as the focus screen's is: every level of the
// light under every level of the grain is the exact blend rounded (but for a hair), within two
// levels of the same light standing still, layer after layer, and on the whole nearer the exact
// blend than that one, whatever the grain's weight and the cut, also when either changes from one
// drawing to the next. A few pixels of the light are not quite opaque, so that rows mix both ways
// of working.
TEST(RendererTest, AGrainOverAMovingLightCutToPartStrengthComesNearTheStillOneAtEveryLevel) {
    // The light's levels run along the rows (each channel another way), the grain's down them.
    Bitmap frame(256, 256), tile(256, 256);
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x) {
            frame.setPixel(static_cast<int>(x), static_cast<int>(y),
                           0xFF000000u | x << 16 | (255 - x) << 8 | ((x * 7 + y) & 255));
            tile.setPixel(static_cast<int>(x), static_cast<int>(y), 0xFF000000u | y * 0x010101u);
        }
    for (int y = 0; y < 256; ++y) frame.setPixel(y * 37 % 256, y, raster::byteMul(frame.pixel(y * 37 % 256, y), 254));
    const Image light(frame), grain(tile);
    auto list = [&](bool moving, double weight, double cut) {
        Layer image;
        image.animates = moving;
        image.content.image(light, {0, 0, 256, 256});
        Layer group;
        group.compositingGroup = true;
        group.content.add(image);
        Layer g;
        g.blendMode = BlendMode::overlay;
        g.opacity = weight;
        g.content.fill(Path::rect({0, 0, 256, 256}), ImagePaint{grain, {0, 0}, {}, 1});
        group.content.add(g);
        Layer masked;
        masked.mask = DisplayList{};
        masked.mask->fill(Path::rect({0, 0, 256, 256}), Color::black().withAlpha(cut));
        masked.content.add(group);
        DisplayList out;
        out.add(masked);
        return out;
    };
    // In turn, the cut alone changing, then the weight alone.
    const std::pair<double, double> looks[] = {{0.35, 0.85}, {0.35, 0.4}, {1.0, 0.4}, {0.5, 0.4}, {0.5, 0.85}};
    for (const auto& [weight, cut] : looks) {
        const Bitmap still = paint(list(false, weight, cut), 256, 256);
        const Bitmap moving = paint(list(true, weight, cut), 256, 256);
        EXPECT_LE(worstChannelDifference(moving, still), kGrainCutLevels) << "grain at " << weight << ", cut to " << cut;
        const double a = std::round(weight * 255) / 255, c = std::round(cut * 255);
        const auto [movingWorst, movingOff] = offExactGrainCut(moving, frame, tile, a, c);
        const double stillOff = offExactGrainCut(still, frame, tile, a, c).second;
        // Each level the exact blend rounded, but for a hair; on the whole nearer it than the layers.
        EXPECT_LT(movingWorst, 0.55) << "grain at " << weight << ", cut to " << cut;
        EXPECT_LE(movingOff, stillOff) << "grain at " << weight << ", cut to " << cut;
    }
}

// The grain's cut over a moving light at many weights and cuts, a grain of colour, not grey, and
// rows of lengths that leave pixels over after the steps of eight, against the same light standing
// still. Laid over a row beneath as it is made, it gives the bits of the same moving light laid
// over it afterwards: with the faded row at the cut's alpha (the light's, but for its one pixel not
// quite opaque) and at another, over a row opaque and one not.
TEST(RendererTest, AGrainCutOverAMovingLightAtAnyWeightLaysOverItsRowAsAfterwards) {
    for (int width : {61, 8, 3}) {
        const int height = 40;
        Bitmap frame = noise(width, height, 11), tile = noise(width, height, 12);
        for (int i = 0; i < width * height; ++i) {
            frame.data()[i] |= 0xFF000000u;
            tile.data()[i] |= 0xFF000000u;
        }
        frame.setPixel(width / 2, 3, raster::byteMul(frame.pixel(width / 2, 3), 200)); // one not quite opaque
        const Image light(frame), grain(tile);
        auto list = [&](bool moving, int weight, int cut) {
            Layer image;
            image.animates = moving;
            image.content.image(light, {0, 0, static_cast<double>(width), static_cast<double>(height)});
            Layer group;
            group.compositingGroup = true;
            group.content.add(image);
            Layer g;
            g.blendMode = BlendMode::overlay;
            g.opacity = weight / 255.0;
            g.content.fill(Path::rect({0, 0, static_cast<double>(width), static_cast<double>(height)}),
                           ImagePaint{grain, {0, 0}, {}, 1});
            group.content.add(g);
            Layer masked;
            masked.mask = DisplayList{};
            masked.mask->fill(Path::rect({0, 0, static_cast<double>(width), static_cast<double>(height)}),
                              Color::black().withAlpha(cut / 255.0));
            masked.content.add(group);
            DisplayList out;
            out.add(masked);
            return out;
        };
        const std::pair<int, int> looks[] = {{89, 217}, {0, 217},  {255, 217}, {152, 217},
                                             {86, 217}, {89, 229}, {89, 254},  {1, 1}};
        for (const auto& [weight, cut] : looks) {
            const Bitmap still = paint(list(false, weight, cut), width, height);
            const Bitmap moving = paint(list(true, weight, cut), width, height);
            EXPECT_LE(worstChannelDifference(moving, still), kGrainCutLevels)
                << width << " wide, grain at " << weight << ", cut to " << cut;
            // Also the pixels past the last step of eight.
            EXPECT_LT(offExactGrainCut(moving, frame, tile, weight / 255.0, cut).first, 0.55)
                << width << " wide, grain at " << weight << ", cut to " << cut;

            // A grain of no weight is no grain: that light is not made row by row.
            if (weight == 0) continue;
            Bitmap under = noise(width, 1, 13);
            for (int x = 0; x < width; ++x) under.data()[x] |= 0xFF000000u;
            for (const std::uint32_t underAlpha : {255u, 180u})
                for (const int fadeAlpha : {cut, cut / 2}) {
                    std::vector<std::uint32_t> beneath(static_cast<size_t>(width)), faded(beneath.size());
                    for (int x = 0; x < width; ++x) {
                        beneath[static_cast<size_t>(x)] = raster::byteMul(under.data()[x], underAlpha);
                        faded[static_cast<size_t>(x)] =
                            raster::byteMul(beneath[static_cast<size_t>(x)], 255 - static_cast<std::uint32_t>(fadeAlpha));
                    }
                    // The second row's light wanted as it is, and a few columns of the sixth.
                    std::vector<std::pair<int, int>> keep(static_cast<size_t>(height), {0, 0});
                    keep[1] = {0, width};
                    keep[5] = {width / 3, width / 3 + 2};
                    RasterRenderer::LightFade fade{beneath.data(), faded.data(),
                                                   static_cast<std::uint32_t>(fadeAlpha), keep.data()};
                    Bitmap laid(width, height, 0u);
                    int laidRows = 0;
                    const bool handed = RasterRenderer().renderLight(
                        list(true, weight, cut), laid.data(), width, height, width * 4, 1, 0, 0,
                        [&](int y, int from, int to) {
                            std::uint32_t* row = laid.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
                            ASSERT_LE(0, fade.from);
                            ASSERT_LE(fade.from, fade.to);
                            ASSERT_LE(fade.to, width);
                            const auto [k0, k1] = keep[static_cast<size_t>(y)];
                            const bool held = fade.keptTo > fade.keptFrom;
                            if (held) {
                                ASSERT_LE(fade.from, fade.keptFrom) << "row " << y;
                                ASSERT_LE(fade.keptTo, fade.to) << "row " << y;
                            }
                            // What was asked for kept is the light as it is.
                            for (int x = std::max(k0, fade.from); x < std::min(k1, fade.to); ++x) {
                                ASSERT_TRUE(held && fade.keptFrom <= x && x < fade.keptTo) << x << "," << y;
                                ASSERT_EQ(row[x], moving.pixel(x, y)) << x << "," << y;
                            }
                            laidRows += fade.to > fade.from;
                            // The rest laid as the light's rows are laid.
                            const std::pair<int, int> rest[] = {
                                {from, fade.from}, {held ? fade.keptFrom : 0, held ? fade.keptTo : 0}, {fade.to, to}};
                            for (const auto& [a, b] : rest)
                                if (b > a)
                                    raster::composeFadedRow(row + a, beneath.data() + a, faded.data() + a, row + a,
                                                            nullptr, b - a, static_cast<std::uint32_t>(fadeAlpha));
                        },
                        &fade);
                    ASSERT_TRUE(handed) << width << " wide, grain at " << weight << ", cut to " << cut;
                    EXPECT_GT(laidRows, 0) << width << " wide";
                    int fadedDiffer = 0;
                    for (int y = 0; y < height; ++y) {
                        std::vector<std::uint32_t> expected(static_cast<size_t>(width));
                        raster::composeFadedRow(expected.data(), beneath.data(), faded.data(),
                                                moving.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                                                nullptr, width, static_cast<std::uint32_t>(fadeAlpha));
                        for (int x = 0; x < width; ++x) fadedDiffer += laid.pixel(x, y) != expected[static_cast<size_t>(x)];
                    }
                    EXPECT_EQ(fadedDiffer, 0) << width << " wide, grain at " << weight << ", cut to " << cut
                                              << ", faded at " << fadeAlpha << " over alpha " << underAlpha;
                }
        }
    }
}

TEST(RendererTest, ARowComposedInOnePassIsTheSameAsLayerAfterLayer) {
    // Transparent, opaque and partly covering pixels in every mix, runs of four and what is left.
    const std::uint32_t kinds[] = {0u, 0xFF336699u, 0x80201008u, 0x40404040u, 0xC0100000u};
    std::vector<std::uint32_t> under, light, over;
    for (std::uint32_t u : kinds)
        for (std::uint32_t l : kinds)
            for (std::uint32_t o : kinds) {
                under.push_back(u);
                light.push_back(l);
                over.push_back(o);
            }
    const int n = static_cast<int>(under.size()) - 2; // not a whole number of fours
    for (bool withOver : {false, true}) {
        std::vector<std::uint32_t> expected(under.begin(), under.begin() + n), made(static_cast<size_t>(n));
        raster::sourceOverRow(expected.data(), light.data(), n, 255);
        if (withOver) raster::sourceOverRow(expected.data(), over.data(), n, 255);
        raster::composeRow(made.data(), under.data(), light.data(), withOver ? over.data() : nullptr, n);
        EXPECT_EQ(made, expected) << (withOver ? "with" : "without") << " what lies over";
    }
}

// A row cut by an 8-bit coverage: every level of it over pixels opaque, part covering and clear,
// from every start within a four and in rows of every length left over from fours, wherever whole
// coverage makes the kernel pass its pixels by.
TEST(RendererTest, ARowCutByAnEightBitCoverageIsEachPixelTimesItsLevel) {
    const std::uint32_t kinds[] = {0xFF336699u, 0x80201008u, 0u, 0xC0A05010u, 0xFFFFFFFFu};
    struct Case {
        const char* name;
        int n;
        bool wholeRuns; // fours of whole coverage among the levels
    };
    const Case cases[] = {{"every level", 256, false},
                          {"every level, one left over", 257, false},
                          {"whole fours among them", 300, true},
                          {"short row", 3, false}};
    for (const Case& c : cases)
        for (int start = 0; start < 4; ++start) {
            const auto n = static_cast<size_t>(c.n);
            std::vector<std::uint8_t> levels(n + 4);
            std::vector<std::uint32_t> row(n + 4);
            for (size_t x = 0; x < n + 4; ++x) {
                levels[x] = static_cast<std::uint8_t>(x * 7 % 256);
                if (c.wholeRuns && x / 4 % 3 == 0) levels[x] = 255;
                row[x] = kinds[x % 5];
            }
            const std::uint8_t* k = levels.data() + start;
            std::vector<std::uint32_t> expected(row.begin() + start, row.begin() + start + c.n);
            for (size_t x = 0; x < n; ++x) expected[x] = raster::byteMul(expected[x], k[x]);
            std::vector<std::uint32_t> made(row.begin() + start, row.begin() + start + c.n);
            raster::multiplyRowByCoverage(made.data(), k, c.n);
            EXPECT_EQ(made, expected) << c.name << ", from " << start;
        }
}

// A layer cut to a mask is what it draws alone, each pixel times the alpha of what its mask draws
// alone: masks of part strength and of every level, over a layer drawn as a whole and over a stack
// of layers, the same on the frame that draws the mask and on the next, which keeps it.
TEST(RendererTest, AMaskCutsEachPixelByTheAlphaItDraws) {
    const Color teal = Color::hex(0x2A7F6F, 0.8);
    struct Case {
        const char* name;
        bool stack;        // the content a stack of layers, else drawn as a whole
        bool gradientMask; // a mask of every level, else one of part strength
    };
    const Case cases[] = {{"part strength over a whole", false, false},
                          {"every level over a whole", false, true},
                          {"part strength over a stack", true, false},
                          {"every level over a stack", true, true}};
    const int w = 67, h = 23; // rows not a whole number of fours
    for (const Case& c : cases) {
        DisplayList content;
        // Edges on whole pixels and plain colours, so that the content comes out the same however it
        // is laid on.
        auto under = [](DisplayList& d) {
            d.fill(Path::rect({0, 0, 30, 20}), red);
            d.fill(Path::rect({30, 0, 30, 20}), blue.withAlpha(0.7));
        };
        if (c.stack) {
            Layer below, over;
            under(below.content);
            over.content.fill(Path::rect({20, 4, 30, 12}), teal);
            content.add(below);
            content.add(over);
        } else {
            under(content);
            content.fill(Path::rect({20, 4, 30, 12}), teal);
        }
        DisplayList mask;
        if (c.gradientMask)
            mask.fill(Path::ellipse({3, 1, 62, 21}),
                      LinearGradient{{3, 0}, {65, 0}, {{Color::black().withAlpha(0), 0}, {Color::black(), 1}}});
        else
            mask.fill(Path::ellipse({3, 1, 62, 21}), Color::black().withAlpha(0.85));
        Layer cut;
        cut.transform = AffineTransform::translation(1, 1);
        cut.mask = mask;
        cut.content = content;
        DisplayList list;
        list.add(cut);
        Layer alone, maskAlone;
        alone.transform = maskAlone.transform = AffineTransform::translation(1, 1);
        alone.content = content;
        maskAlone.content = mask;
        DisplayList drawnAlone, maskDrawnAlone;
        drawnAlone.add(alone);
        maskDrawnAlone.add(maskAlone);
        const Bitmap plain = paint(drawnAlone, w, h), cover = paint(maskDrawnAlone, w, h);
        RasterRenderer r;
        for (int frame = 0; frame < 3; ++frame) { // the mask's coverage is kept from the second frame
            Bitmap drawn(w, h);
            r.render(list, drawn, 1);
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differ += drawn.pixel(x, y) != raster::byteMul(plain.pixel(x, y), cover.pixel(x, y) >> 24);
            EXPECT_EQ(differ, 0) << c.name << ", frame " << frame;
        }
    }
}

// A light cut to an even strength over a row that is the same on every row, laid with that row
// faded once: the same pixels as composing plainly, however the even runs are broken (by the
// light's own edge, or by something over it) and wherever the row ends.
// What lies over a faded light, eight pixels at a time as the light's are: eights all clear, all
// opaque, all part covering, and mixed, over a light all at the even alpha and over one broken in
// places, in rows that leave pixels over after the eights and the fours.
TEST(RendererTest, WhatLiesOverAFadedLightIsLaidOnAsComposedPlainly) {
    const std::uint32_t kinds[] = {0u, 0xFF336699u, 0x80201008u, 0x40404040u, 0xFFFFFFFFu};
    for (const int n : {8, 43, 200}) {
        const auto count = static_cast<size_t>(n);
        for (bool broken : {false, true}) {
            const std::uint32_t alpha = 217;
            std::vector<std::uint32_t> under(count), faded(count), light(count), over(count);
            for (size_t x = 0; x < count; ++x) {
                under[x] =
                    0xFF000000u | static_cast<std::uint32_t>(x * 29 % 256) << 8 | static_cast<std::uint32_t>(x % 200);
                faded[x] = raster::byteMul(under[x], 255 - alpha);
                const std::uint32_t level = static_cast<std::uint32_t>(x * 7) % (alpha + 1);
                light[x] = alpha << 24 | level << 16 | (alpha - level) << 8 | level / 3;
                // Runs of eight of one kind, then eights mixing them.
                const size_t eight = x / 8;
                over[x] = eight < 5 ? kinds[eight] : kinds[(x * 3 + eight) % 5];
                if (broken && x % 13 == 5) light[x] = 0x60402010u;
            }
            std::vector<std::uint32_t> expected(count), made(count);
            raster::composeRow(expected.data(), under.data(), light.data(), over.data(), n);
            raster::composeFadedRow(made.data(), under.data(), faded.data(), light.data(), over.data(), n, alpha);
            EXPECT_EQ(made, expected) << n << (broken ? ", light broken in places" : "");
        }
    }
}

TEST(RendererTest, ALightLaidOverAFadedRowIsTheSameAsComposedPlainly) {
    struct Case {
        const char* name;
        int n;
        std::uint32_t alpha;
        std::vector<int> uneven; // where the light is not at the even alpha
        std::vector<int> over;   // where something lies over it
    };
    const Case cases[] = {
        {"all even", 64, 217, {}, {}},
        {"all even, one left over", 65, 217, {}, {}},
        {"broken at each end of a sixteen", 80, 217, {16, 31, 47}, {}},
        {"broken inside an eight", 70, 217, {3, 44, 66}, {}},
        {"covered in places", 77, 217, {}, {5, 20, 21, 63, 76}},
        {"both", 100, 217, {0, 15, 33}, {8, 40, 99}},
        {"opaque light", 50, 255, {17}, {30}},
        {"short row", 7, 217, {2}, {5}},
    };
    for (const Case& c : cases) {
        const auto n = static_cast<size_t>(c.n);
        std::vector<std::uint32_t> under(n), faded(n), light(n), over(n, 0u);
        for (size_t x = 0; x < n; ++x) {
            under[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 37 % 256) << 16 |
                       static_cast<std::uint32_t>(x * 11 % 256) << 8 | static_cast<std::uint32_t>(255 - x % 256);
            faded[x] = raster::byteMul(under[x], 255 - c.alpha);
            const std::uint32_t level = static_cast<std::uint32_t>(x * 5) % (c.alpha + 1);
            light[x] = c.alpha << 24 | level << 16 | (c.alpha - level) << 8 | level / 2;
        }
        for (int x : c.uneven) light[static_cast<size_t>(x)] = 0x60402010u;
        for (int x : c.over) over[static_cast<size_t>(x)] = 0x80201008u;
        for (bool withOver : {false, true}) {
            const std::uint32_t* top = withOver ? over.data() : nullptr;
            std::vector<std::uint32_t> expected(n), made(n);
            raster::composeRow(expected.data(), under.data(), light.data(), top, c.n);
            raster::composeFadedRow(made.data(), under.data(), faded.data(), light.data(), top, c.n, c.alpha);
            EXPECT_EQ(made, expected) << c.name << (withOver ? ", with what lies over" : "");
        }
    }
}

TEST(RendererTest, BackdropBlurFrostsWhatLiesBeneathInsideTheClip) {
    DisplayList list;
    for (int i = 0; i < 40; ++i) list.fill(Path::rect({i * 4.0, 0, 2, 60}), Color::black()); // 2-point stripes
    Layer frost;
    frost.backdropBlurRadius = 6;
    frost.clip = ClipPath{Path::roundedRect({40, 10, 80, 40}, 8), FillRule::nonZero};
    frost.content.fill(Path::rect({40, 10, 80, 40}), white.withAlpha(0.25));
    list.add(frost);
    Bitmap b = paint(list, 160, 60, white);
    // Inside, the stripes average to grey, then the tint lightens it a quarter of the way.
    double expected = 0.5 * 0.75 + 0.25;
    for (int x : {60, 61, 62, 63})
        EXPECT_TRUE(near(b.colorAt(x, 30), Color::rgb(expected, expected, expected), 0.04)) << x;
    // Outside the clip the stripes stay sharp.
    EXPECT_TRUE(near(b.colorAt(20, 30), Color::black()));
    EXPECT_TRUE(near(b.colorAt(22, 30), white));
    EXPECT_TRUE(near(b.colorAt(40, 10), Color::black())); // the rounded corner is outside
}

TEST(RendererTest, OddInputDrawsWhatItCanAndNeverFails) {
    const double nan = std::nan(""), huge = 1e300;
    DisplayList list;
    Path broken;
    broken.moveTo({nan, 0});
    broken.lineTo({10, nan});
    list.fill(broken, red);
    list.fill(Path::rect({0, 0, huge, huge}), blue);
    list.stroke(Path::rect({1, 1, 5, 5}), red, StrokeStyle{nan, LineCap::round, LineJoin::round, nan, {nan, -1}, nan});
    for (double radius : {1e12, nan, -3.0}) {
        Layer l;
        l.blurRadius = radius;
        l.backdropBlurRadius = radius;
        l.opacity = radius;
        l.content.fill(Path::rect({2, 2, 4, 4}), red);
        list.add(l);
    }
    Layer collapsed;
    collapsed.transform = AffineTransform::scale(0, 0);
    collapsed.content.fill(Path::rect({0, 0, 4, 4}), red);
    list.add(collapsed);
    list.add(Layer{});
    list.fill(Path::roundedRect({0, 0, 0, 0}, 5), red);
    list.fill(Path::rect({0, 0, 1, 1}), LinearGradient{{0, 0}, {0, 0}, {}});
    list.fill(Path::rect({8, 8, 8, 8}), blue);
    Bitmap b = paint(list, 16, 16);
    EXPECT_TRUE(near(b.colorAt(12, 12), blue)); // what follows the odd commands is drawn as usual
}

// A part of a surface painted alone (a window repainting only what changed) gets the pixels of that
// part of the whole painting, part after part with one renderer: each kind of command reaches as far
// as it draws and no farther in the renderer's eyes. The scene is made of what reaches beyond its
// plain box: glyphs outside their run's line box, a stroke's long miter, blurs, a clip smaller than
// its content and a mask; an erasing group.
TEST(RendererTest, APartPaintedAloneIsThatPartOfTheWhole) {
    ASSERT_TRUE(FontRegistry::shared().registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const auto face = FontRegistry::shared().face("DejaVuSans");
    ASSERT_NE(face, nullptr);
    constexpr int kW = 96, kH = 72;
    DisplayList list;
    list.fill(Path::rect({0, 0, kW, kH}), Color::rgb(0.9, 0.92, 0.88));
    // Glyphs set with a line box of nothing: their ink lies wholly outside the run's own bounds.
    TextRun run;
    run.text = "Qjf";
    run.face = face;
    run.fontSize = 30;
    run.origin = {4.3, 30.6};
    run.color = Color::rgb(0.1, 0.2, 0.6, 0.9);
    for (const char c : std::string("Qjf")) {
        run.glyphX.push_back(run.width);
        run.glyphs.push_back(face->glyphFor(static_cast<char32_t>(c)));
        run.width += face->advance(run.glyphs.back()) * run.fontSize;
    }
    run.width = 0.5;
    list.text(run);
    // A sharp wedge whose miter reaches far past the path's points.
    Path wedge;
    wedge.moveTo({50, 10});
    wedge.lineTo({88, 14});
    wedge.lineTo({50, 18});
    list.stroke(wedge, Color::rgb(0.6, 0.1, 0.1), StrokeStyle{3, LineCap::square, LineJoin::miter, 30, {}, 0});
    Layer shadow;
    shadow.blurRadius = 5;
    shadow.content.fill(Path::roundedRect({58, 36, 20, 14}, 4), Color::rgb(0, 0, 0, 0.5));
    list.add(shadow);
    Layer clipped;
    // On whole pixels: where a curved clip's edge meets the part's own edge, Qt's clip covers that
    // pixel otherwise than in the whole, with or without anything passed over.
    clipped.clip = ClipPath{Path::rect({28, 40, 22, 22}), FillRule::nonZero};
    clipped.content.fill(Path::rect({0, 0, kW, kH}), Color::rgb(0.3, 0.3, 0.8, 0.7));
    list.add(clipped);
    Layer masked;
    masked.mask = DisplayList{};
    masked.mask->fill(Path::ellipse({60, 52, 30, 18}), Color::black());
    masked.content.fill(Path::rect({40, 40, 56, 32}),
                        LinearGradient{{40, 40}, {96, 72}, {{Color::rgb(1, 0.8, 0), 0}, {Color::rgb(0, 0.5, 1), 1}}});
    list.add(masked);
    Layer group;
    group.compositingGroup = true;
    group.content.fill(Path::rect({70, 2, 24, 24}), Color::rgb(0.1, 0.5, 0.5));
    Layer eraser;
    eraser.blendMode = BlendMode::destinationOut;
    eraser.blurRadius = 2;
    eraser.content.fill(Path::ellipse({76, 8, 12, 12}), Color::black());
    group.content.add(eraser);
    list.add(group);
    for (const double scale : {1.0, 2.0}) {
        const int w = static_cast<int>(kW * scale), h = static_cast<int>(kH * scale);
        const Bitmap whole = paint(list, w, h, Color::clear(), scale);
        RasterRenderer renderer;
        for (const int size : {5, 7, 13, 31})
            for (int y0 = 0; y0 < h; y0 += size)
                for (int x0 = 0; x0 < w; x0 += size) {
                    const int pw = std::min(size, w - x0), ph = std::min(size, h - y0);
                    Bitmap part(pw, ph, 0);
                    renderer.render(list, part.data(), pw, ph, pw * 4, scale, x0, y0);
                    for (int y = 0; y < ph; ++y)
                        for (int x = 0; x < pw; ++x)
                            ASSERT_EQ(part.pixel(x, y), whole.pixel(x0 + x, y0 + y))
                                << "pixel " << x0 + x << "," << y0 + y << " of a part " << size << " wide at " << scale;
                }
    }
}

TEST(RendererTest, PaintsOntoAQImage) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    DisplayList list;
    list.fill(Path::rect({0, 0, 10, 20}), red);
    RasterRenderer r;
    ui::qt::paint(r, list, image);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(15, 5), QColor(Qt::white));
}

// Reference images: look at them in tests/golden/ after regenerating.
TEST(GoldenTest, DropShadowOfARaisedCard) {
    DisplayList list =
        ui::testing::card({40, 30, 120, 70}, 14, white, Color::hex(0xF2F4F1),
                          {{0, 12, 32, 0, Color::hex(0x10201A, 0.35)}, {0, 1, 3, 0, Color::black().withAlpha(0.25)}});
    EXPECT_TRUE(ui::testing::matchesGolden(paint(list, 200, 150, Color::hex(0xE4E9E5)), "drop_shadow"));
}

TEST(GoldenTest, InsetShadowThroughAnEvenOddPath) {
    DisplayList list = ui::testing::card({30, 30, 140, 60}, 20, Color::hex(0xE9EDEA), Color::hex(0xF6F8F6), {},
                                         {{0, 3, 8, 0, Color::black().withAlpha(0.35)}, {0, -1, 0, 0, white}});
    EXPECT_TRUE(ui::testing::matchesGolden(paint(list, 200, 120, Color::hex(0xF7F8F7)), "inset_shadow"));
}

TEST(GoldenTest, DestinationOutCutsThroughAGroup) {
    DisplayList list;
    for (int i = 0; i < 10; ++i) list.fill(Path::rect({i * 20.0, 0, 10, 120}), Color::hex(0xCCD4CF));
    Layer group;
    group.compositingGroup = true;
    group.content.fill(Path::ellipse({30, 10, 140, 100}),
                       LinearGradient{{30, 10}, {170, 110}, {{Color::hex(0x1E5B43), 0}, {Color::hex(0xE5642E), 1}}});
    Layer cut;
    cut.blendMode = BlendMode::destinationOut;
    cut.content.fill(Path::capsule({20, 50, 160, 20}), Color::black());
    cut.content.fill(Path::roundedRect({85, 25, 30, 70}, 8), Color::black().withAlpha(0.5));
    group.content.add(cut);
    list.add(group);
    EXPECT_TRUE(ui::testing::matchesGolden(paint(list, 200, 120, white), "destination_out"));
}

TEST(GoldenTest, EllipticalRadialGradient) {
    const double w = 240, h = 140;
    DisplayList list;
    list.fill(Path::rect({0, 0, w, h}), LinearGradient{{0, 0}, {0, h}, {{Color::hex(0xFFF7F2), 0}, {white, 1}}});
    // An ellipse with radii 0.95 W and 0.7 H around the middle of the bottom edge.
    double rx = 0.95 * w, ry = 0.7 * h;
    RadialGradient glow{{0, 0},
                        0,
                        rx,
                        {{Color::hex(0xEE7B44), 0},
                         {Color::hex(0xF5A87F), 0.24},
                         {Color::hex(0xFBDCCB), 0.52},
                         {Color::hex(0xFFF7F2), 0.8},
                         {white, 1}},
                        AffineTransform::scale(1, ry / rx).concatenating(AffineTransform::translation(w / 2, h))};
    list.fill(Path::rect({0, 0, w, h}), glow);
    EXPECT_TRUE(ui::testing::matchesGolden(paint(list, int(w), int(h)), "radial_ellipse"));
}
