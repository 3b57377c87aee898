// A window's worth of depth: a 1280 × 800 canopy light behind 20 cards, drawn once from nothing
// (tree, layout, display list, pixels) and repainted with nothing changed.
#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/Elevation.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/ViewHost.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

using namespace corve;

namespace {

constexpr ui::Size kWindow{1280, 800};

// Four rows of five 200 × 140 frames with gaps of 32: 5 × 200 + 4 × 32 = 1128 points across and 4
// × 140 + 3 × 32 = 656 down, so the grid fits inside the 1280 × 800 window.
ui::View canopyWithCards() {
    std::vector<ui::View> rows;
    for (int r = 0; r < 4; ++r) {
        std::vector<ui::View> cards;
        for (int c = 0; c < 5; ++c)
            cards.push_back(
                elevation(ui::Rectangle().fill(ui::Style(ui::Color::clear())).frame(200, 140), CorveElevation::card));
        rows.push_back(ui::HStack(ui::VerticalAlignment::center, 32, std::move(cards)));
    }
    return ui::ZStack(
        {ui::View(CorveLight::canopy()), ui::VStack(ui::HorizontalAlignment::center, 32, std::move(rows))});
}

void BM_CanopyAndCardsFirstFrame(benchmark::State& state) {
    (void)corveGrainTexture(); // decoded once per process, not per frame
    // Allocated outside the loop, so its cost is not timed; each pass draws into the same bitmap.
    ui::Bitmap target(static_cast<int>(kWindow.width), static_cast<int>(kWindow.height));
    for (auto _ : state) {
        // Host and renderer are built anew in each pass, so neither carries state over from the
        // last. The size is set before the update, which lays out the tree whose display list is
        // then drawn.
        ui::ViewHost host(canopyWithCards());
        host.setSize(kWindow);
        host.update();
        ui::RasterRenderer renderer;
        renderer.render(host.displayList(), target);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_CanopyAndCardsFirstFrame)->Unit(benchmark::kMillisecond);

void BM_CanopyAndCardsRepaint(benchmark::State& state) {
    ui::ViewHost host(canopyWithCards());
    host.setSize(kWindow);
    host.update();
    // Taken once before timing, so the loop measures rendering alone, without tree or layout work.
    const ui::DisplayList list = host.displayList();
    ui::Bitmap target(static_cast<int>(kWindow.width), static_cast<int>(kWindow.height));
    ui::RasterRenderer renderer;
    // An untimed first render: the renderer lives on through the loop, so the timed passes repeat
    // a list it has already drawn.
    renderer.render(list, target);
    for (auto _ : state) {
        renderer.render(list, target);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_CanopyAndCardsRepaint)->Unit(benchmark::kMillisecond);

} // namespace
