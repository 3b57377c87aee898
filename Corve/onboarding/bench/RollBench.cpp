// A frame of the number roll mid-reel at 1280 × 800: the reel's time moves one display frame, the
// roll rebuilds with four blurred 160-point rows, and the frame is painted into pixels.
#include "Corve/onboarding/NumberRoll.hpp"

#include "CorveDesign/CorveTypography.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <memory>

using namespace corve;

namespace {

constexpr ui::Size kScreen{1280, 800};
// Rolls of 91 start again before the last stretch, where fewer rows show.
constexpr double kRestartAfter = 0.6 * NumberRollMetrics::kDuration;

void BM_RollFrameMidReel(benchmark::State& state) {
    CorveFonts::registerFonts();
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    ui::Bitmap bitmap(static_cast<int>(kScreen.width), static_cast<int>(kScreen.height));
    ui::RasterRenderer renderer;
    std::unique_ptr<ui::ViewWindowContent> content;
    double t = 0, rolled = 0;
    auto restart = [&] {
        content = std::make_unique<ui::ViewWindowContent>(
            ui::View(NumberRoll{91, "years", ui::Color::white(), true, [] {}}).environment<ui::PlatformKey>(&services));
        renderer.render(content->draw(kScreen, t += NumberRollMetrics::kFrameInterval), bitmap, 1);
        // Into the reel, where four rows show.
        world.advance(0.1);
        rolled = 0.1;
    };
    restart();
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (rolled > kRestartAfter) restart();
        world.advance(NumberRollMetrics::kFrameInterval); // the roll's frame tick sets its time
        rolled += NumberRollMetrics::kFrameInterval;
        bitmap.fill(ui::Color::black());
        state.ResumeTiming();
        const ui::DisplayList list = content->draw(kScreen, t += NumberRollMetrics::kFrameInterval);
        renderer.render(list, bitmap, 1);
        benchmark::DoNotOptimize(bitmap);
        state.PauseTiming();
        rows += static_cast<std::int64_t>(NumberRoll::reel(91, rolled / NumberRollMetrics::kDuration).size());
        state.ResumeTiming();
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RollFrameMidReel)->Unit(benchmark::kMillisecond);

} // namespace
