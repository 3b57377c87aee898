// Text styles as screens use them: a text style applied in a view's body after first use, a screen of
// about 200 styled texts evaluated, and registering the bundle's six faces.
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/ViewHost.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

using namespace corve;

namespace {

void BM_ApplyTextSpec(benchmark::State& state) {
    CorveFonts::registerFonts();
    const ui::View content = ui::Text(std::string("Focus session"));
    const CorveTextSpec& s = spec(CorveTextRole::body);
    benchmark::DoNotOptimize(applyTextSpec(content, s, 1)); // first use fills the metrics cache
    for (auto _ : state) benchmark::DoNotOptimize(applyTextSpec(content, s, 1));
}
BENCHMARK(BM_ApplyTextSpec);

void BM_NaturalLineHeightCached(benchmark::State& state) {
    CorveFonts::registerFonts();
    detail::naturalLineHeight(CorveTypeface::sans, CorveWeight::bold, 28);
    for (auto _ : state)
        benchmark::DoNotOptimize(detail::naturalLineHeight(CorveTypeface::sans, CorveWeight::bold, 28));
}
BENCHMARK(BM_NaturalLineHeightCached);

// A screen of 200 texts in the nine roles, rebuilt and laid out as after a state change.
void BM_ScreenOf200Texts(benchmark::State& state) {
    CorveFonts::registerFonts();
    std::vector<ui::View> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(
            corveText(ui::Text("Row " + std::to_string(i)), allCorveTextRoles[static_cast<std::size_t>(i) % 9]));
    ui::ViewHost host(ui::ScrollView(ui::VStack(std::move(rows))));
    host.setSize({800, 600});
    host.update();
    for (auto _ : state) {
        host.invalidate();
        host.update();
    }
}
BENCHMARK(BM_ScreenOf200Texts)->Unit(benchmark::kMicrosecond);

void BM_RegisterSixFaces(benchmark::State& state) {
    const auto files = CorveFonts::fontURLs();
    if (files.empty()) {
        state.SkipWithError("no design bundle beside the benchmark");
        return;
    }
    for (auto _ : state) {
        ui::FontRegistry fresh;
        for (const auto& f : files) benchmark::DoNotOptimize(fresh.registerFile(f.string()));
    }
}
BENCHMARK(BM_RegisterSixFaces)->Unit(benchmark::kMillisecond);

} // namespace
