// A screen of 20 keys with one being pressed: each frame of the press animation (presentation,
// drawing and pixels, at 1 and 2 pixels per point). Only the pressed key is drawn anew; the
// others keep their pixels.
#include "Corve/interface/ButtonStyles.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

using namespace corve;

namespace {

// Room for the whole grid: five keys of 160 with gaps of 12 are 848 wide, and four rows of 60 with
// gaps of 16 are 288 high.
constexpr ui::Size kScreen{900, 400};

struct KeyScreen {
    ui::View body(ui::Context&) const {
        std::vector<ui::View> rows;
        for (int r = 0; r < 4; ++r) {
            std::vector<ui::View> keys;
            for (int c = 0; c < 5; ++c) {
                // The kinds run along the diagonals, 0, 1, 2, 0, 1 in the first row, so each row
                // mixes all three. The cast relies on Kind having the values 0 to 2.
                const auto kind = static_cast<KeyButtonStyle::Kind>((r + c) % 3);
                keys.push_back(ui::Button(
                                   ui::Text(std::string("Take a break")), [] {}, KeyButtonStyle{kind, 44, 20, 15})
                                   .frame(160, 60));
            }
            rows.push_back(ui::HStack(ui::VerticalAlignment::center, 12, std::move(keys)));
        }
        return ui::VStack(ui::HorizontalAlignment::center, 16, std::move(rows));
    }
};

// Argument: pixels per point.
void BM_KeyPressAnimationFrame(benchmark::State& state) {
    const double kScale = static_cast<double>(state.range(0));
    ui::ViewWindowContent content{ui::View(KeyScreen{})};
    ui::Bitmap target(static_cast<int>(kScreen.width * kScale), static_cast<int>(kScreen.height * kScale));
    ui::RasterRenderer renderer;
    // One frame is drawn and painted before the regions are read and before timing starts, so the
    // cost of the first frame stays out of the results.
    renderer.render(content.draw(kScreen, 0), target, kScale);
    const auto regions = ui::interactionRegions(*content.host().root());
    ui::PointerEvent down;
    down.kind = ui::PointerEvent::Kind::down;
    // The press lands on the first region. No release follows, so the key stays held for the whole
    // run.
    down.location = regions.front().shape.bounds().center();
    content.pointer(down);
    renderer.render(content.draw(kScreen, 1), target, kScale);
    // Frames across the 0.12 s press, then the same press again.
    double t = 1;
    for (auto _ : state) {
        t += 0.008;
        // The clock wraps just before the press would end at 1.12, so that each timed frame falls
        // within the animation: it runs from 1.008 to 1.104 and then starts over at 1.004.
        if (t > 1.11) t = 1.004;
        renderer.render(content.draw(kScreen, t), target, kScale);
        benchmark::DoNotOptimize(target.data());
    }
    // Both counters describe the last frame painted and are not averages over the run.
    state.counters["blursPerFrame"] = renderer.lastStats().blursComputed;
    state.counters["cachedPerFrame"] = renderer.lastStats().cacheHits;
}
BENCHMARK(BM_KeyPressAnimationFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// The same held press without a renderer, so that the cost of producing the display list can be
// told apart from the cost of painting it.
void BM_KeyPressDrawOnly(benchmark::State& state) {
    ui::ViewWindowContent content{ui::View(KeyScreen{})};
    content.draw(kScreen, 0);
    const auto regions = ui::interactionRegions(*content.host().root());
    ui::PointerEvent down;
    down.kind = ui::PointerEvent::Kind::down;
    down.location = regions.front().shape.bounds().center();
    content.pointer(down);
    content.draw(kScreen, 1);
    double t = 1;
    for (auto _ : state) {
        t += 0.008;
        if (t > 1.11) t = 1.004;
        benchmark::DoNotOptimize(content.draw(kScreen, t));
    }
}
BENCHMARK(BM_KeyPressDrawOnly)->Unit(benchmark::kMillisecond);
// The opposite split: one display list, made before timing, is painted again and again with
// nothing changing.
void BM_KeyScreenRepaint(benchmark::State& state) {
    const double kScale = 1;
    ui::ViewWindowContent content{ui::View(KeyScreen{})};
    const ui::DisplayList list = content.draw(kScreen, 0);
    ui::Bitmap target(static_cast<int>(kScreen.width * kScale), static_cast<int>(kScreen.height * kScale));
    ui::RasterRenderer renderer;
    for (auto _ : state) {
        renderer.render(list, target, kScale);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_KeyScreenRepaint)->Unit(benchmark::kMillisecond);
} // namespace
