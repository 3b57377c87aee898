// A window-sized frame of raised cards: cold (every shadow blurred) and warm (one card
// recoloured, shadows from the cache). A window-sized light scaled up from a quarter of its pixels,
// and a window's masked light under its grain laid in between kept pixels, frame after frame.
#include "ui/draw/RasterRenderer.hpp"
#include "ui/draw/SoftScale.hpp"
#include "ui/draw/SurfaceRepaint.hpp"
#include "ui/tests/Scenes.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace ui;

namespace {

// 20 cards in a 5 × 4 grid, each with two blurred shadows and a gradient fill, and 50 lines
// of placeholder text. `accent` recolours the first card.
DisplayList frame(Color accent) {
    DisplayList list;
    list.fill(Path::rect({0, 0, 1280, 800}),
              LinearGradient{{0, 0}, {0, 800}, {{Color::hex(0xF4F6F3), 0}, {Color::hex(0xE6EBE7), 1}}});
    const std::vector<testing::TestShadow> shadows = {{0, 12, 32, 0, Color::hex(0x10201A, 0.18)},
                                                      {0, 2, 6, 0, Color::hex(0x10201A, 0.12)}};
    for (int i = 0; i < 20; ++i) {
        // Sizes differ a little so that no two shadows are alike and each is blurred.
        Rect card{40.0 + (i % 5) * 244, 40.0 + (i / 5) * 190, 210.0 - i, 150.0 - i / 2.0};
        list.add(testing::outerShadows(card, 16, shadows));
        Color top = i == 0 ? accent : Color::white();
        list.fill(Path::roundedRect(card, 16),
                  LinearGradient{
                      {card.midX(), card.minY()}, {card.midX(), card.maxY()}, {{top, 0}, {Color::hex(0xF1F4F1), 1}}});
    }
    for (int i = 0; i < 50; ++i) {
        int cardIndex = i % 20, line = i / 20;
        double x = 40.0 + (cardIndex % 5) * 244 + 16, y = 40.0 + (cardIndex / 5) * 190 + 36 + line * 28;
        TextRun run;
        run.text = "Deep work";
        run.origin = {x, y};
        run.width = 120.0 + line * 20;
        run.ascent = 14;
        run.descent = 4;
        run.fontSize = 17;
        run.color = Color::hex(0x1B2520);
        list.text(run);
    }
    return list;
}

void firstFrame(benchmark::State& state) {
    DisplayList list = frame(Color::white());
    Bitmap target(1280, 800);
    RasterRenderer renderer;
    for (auto _ : state) {
        renderer.clearCache();
        target.fill(0u);
        renderer.render(list, target);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["blurs"] = renderer.lastStats().blursComputed;
    state.counters["cacheMB"] = static_cast<double>(renderer.lastStats().cacheBytes) / (1 << 20);
}

void oneCardRecoloured(benchmark::State& state) {
    const DisplayList lists[2] = {frame(Color::hex(0xDDEFE5)), frame(Color::hex(0xFBE3D6))};
    Bitmap target(1280, 800);
    RasterRenderer renderer;
    renderer.render(lists[1], target);
    int k = 0;
    for (auto _ : state) {
        target.fill(0u);
        renderer.render(lists[k], target);
        k ^= 1;
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["blurs"] = renderer.lastStats().blursComputed;
    state.counters["hits"] = renderer.lastStats().cacheHits;
}

// A 1280 × 800 light drawn at 320 × 200, scaled up: arg 0 a row at a time into one row (as the
// renderer lays a light's rows on), 1 the whole picture.
void lightScaledUp(benchmark::State& state) {
    Bitmap small(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            small.setPixel(x, y,
                           0xFF000000u | static_cast<std::uint32_t>(x * 0.8) << 16 |
                               static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>((x + y) / 2));
    std::vector<std::uint32_t> row(1280);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            SoftScaleUp scale(small, 1280, 800);
            for (int y = 0; y < 800; ++y) {
                scale.row(y, 0, 1280, row.data());
                benchmark::DoNotOptimize(row.data());
            }
        } else {
            Bitmap whole = softScaledUp(small, 1280, 800);
            benchmark::DoNotOptimize(whole.data());
        }
    }
}

// A window's moving light at 1600 × 1000, as the focus screen draws it: a picture drawn at an eighth
// per side and scaled up, an overlay grain over it, cut to 85 % over a plain ground, a card's text
// and a bar over it; its frames laid in between the kept pixels, two pictures in turn (each sample
// a level apart).
void lightFrameLaidIn(benchmark::State& state) {
    constexpr int kW = 1600, kH = 1000;
    Bitmap pictures[2] = {Bitmap(kW / 8, kH / 8), Bitmap(kW / 8, kH / 8)};
    for (int y = 0; y < kH / 8; ++y)
        for (int x = 0; x < kW / 8; ++x) {
            const auto g = static_cast<std::uint32_t>(40 + (x * 90) / (kW / 8) + (y * 50) / (kH / 8));
            for (int k = 0; k < 2; ++k)
                pictures[k].setPixel(x, y, 0xFF000000u | (g / 3 + k) << 16 | (g + k) << 8 | (g / 2 + k));
        }
    Bitmap tile(256, 256);
    std::uint32_t seed = 7;
    for (int i = 0; i < 256 * 256; ++i) {
        seed = seed * 1664525u + 1013904223u;
        tile.data()[i] = 0xFF000000u | ((seed >> 24) & 0xFFu) * 0x010101u;
    }
    const Image grain(std::move(tile));
    auto content = [&](int k) {
        DisplayList l;
        l.add(DrawImage{Image(pictures[k]), {0, 0, kW, kH}, 1, true, PixelSize{kW, kH}});
        return l;
    };
    const DisplayList frames[2] = {content(0), content(1)};
    DisplayList list;
    list.fill(Path::rect({0, 0, kW, kH}), Color::hex(0xF4F1EA));
    list.add(ui::testing::maskedGrainedLight(frames[0], grain, kW, kH));
    list.fill(Path::roundedRect({500, 300, 600, 160}, 20), Color::white().withAlpha(0.9));
    list.fill(Path::rect({430, 480, 740, 4}), Color::white().withAlpha(0.5));
    Bitmap target(kW, kH);
    const SurfaceRepaint::Surface surface{target.data(), kW, kH, kW * 4};
    SurfaceRepaint repaint;
    repaint.paint(list, surface, 1, {0, 0, kW, kH});
    int k = 1;
    for (auto _ : state) {
        if (repaint.paintLive(frames[k], surface).isEmpty()) {
            state.SkipWithError("not laid in between kept pixels");
            break;
        }
        k ^= 1;
        benchmark::DoNotOptimize(target.data());
    }
}

} // namespace

BENCHMARK(lightFrameLaidIn)->Unit(benchmark::kMillisecond);
BENCHMARK(firstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(oneCardRecoloured)->Unit(benchmark::kMillisecond);
BENCHMARK(lightScaledUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
