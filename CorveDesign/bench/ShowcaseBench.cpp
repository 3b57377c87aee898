// The showcase page laid out and painted at its 1240-point width, from a fresh view tree and a
// fresh renderer each time.
#include "CorveDesign/CorveDesignGallery.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/ViewHarness.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace corve;

namespace {

void BM_ShowcaseLayoutAndPaint(benchmark::State& state) {
    CorveFonts::registerFonts();
    ui::ViewHarness probe(ui::View(CorveDesignGallery{}), {CorveDesignGallery::width, 10000});
    const ui::Size ideal = probe.host().root()->measure(ui::ProposedSize(CorveDesignGallery::width, std::nullopt));
    const ui::Size page{CorveDesignGallery::width, std::ceil(ideal.height)};
    ui::Bitmap target(static_cast<int>(page.width), static_cast<int>(page.height));
    for (auto _ : state) {
        ui::RasterRenderer renderer; // nothing kept from an earlier paint
        ui::ViewHarness h(ui::View(CorveDesignGallery{}), page);
        renderer.render(h.displayList(), target, 1);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["height"] = page.height;
}
BENCHMARK(BM_ShowcaseLayoutAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
