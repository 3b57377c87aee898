// One 20 Hz report of a hold: the key's state rebuilt at the new progress, drawn and painted
// (1 and 2 pixels per point). The flare and the key's surface keep their pixels; the ring and
// the mark are drawn anew.
#include "Corve/interface/HoldToClose.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

#include <memory>

using namespace corve;

namespace {

constexpr ui::Size kArea{300, 300}; // the key with room for its flare

struct HeldKey {
    std::shared_ptr<double> progress;
    ui::View body(ui::Context&) const { return ui::View(HoldToCloseFace{*progress, true, false, false, false}); }
};

void BM_HoldReportRepaint(benchmark::State& state) {
    const double kScale = static_cast<double>(state.range(0));
    auto progress = std::make_shared<double>(0);
    ui::ViewWindowContent content{ui::View(HeldKey{progress})};
    ui::Bitmap target(static_cast<int>(kArea.width * kScale), static_cast<int>(kArea.height * kScale));
    ui::RasterRenderer renderer;
    renderer.render(content.draw(kArea, 0), target, kScale);
    double t = 0;
    for (auto _ : state) {
        t += 0.05;
        *progress = *progress >= 1 ? 0 : std::min(1.0, *progress + 0.05 / 1.2);
        content.host().invalidate();
        renderer.render(content.draw(kArea, t), target, kScale);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["cachedPerFrame"] = renderer.lastStats().cacheHits;
}
BENCHMARK(BM_HoldReportRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
