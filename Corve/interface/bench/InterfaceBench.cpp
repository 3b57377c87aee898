// Parsing icon data, drawing a cached icon path into a rectangle, and a flow of 30 chips.
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Icons.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

namespace {

const std::string& globeData() { return corve::GlyphLayer::globe()[1].d; }

void BM_SvgPathGlobe(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corve::svgPath(globeData()));
}
BENCHMARK(BM_SvgPathGlobe);

void BM_CachedShapeInRect(benchmark::State& state) {
    const corve::SVGShape shape{globeData(), 16};
    (void)shape.path({0, 0, 1, 1});
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shape.path({x, 0, 36, 24}));
        x = x > 100 ? 0 : x + 1;
    }
}
BENCHMARK(BM_CachedShapeInRect);

// Sizes and places 30 chips of fixed ideal sizes through the layout protocol, as a host does.
void BM_FlowOf30Chips(benchmark::State& state) {
    std::vector<ui::View> chips;
    for (int i = 0; i < 30; ++i) chips.push_back(ui::Rectangle().frame(40 + (i * 17) % 50, 28));
    ui::ViewHarness harness(ui::CustomLayout(corve::FlowLayout(8, 8), std::move(chips)).id("flow"), {360, 800});
    auto* flow = const_cast<ui::Element*>(harness.findId("flow"));
    std::vector<ui::LayoutSubview> subviews;
    for (auto& child : flow->children) subviews.emplace_back(*child);
    const corve::FlowLayout layout(8, 8);
    for (auto _ : state) {
        const ui::Size size = layout.sizeThatFits(ui::ProposedSize(360.0, std::nullopt), subviews);
        layout.placeSubviews({0, 0, size.width, size.height}, ui::ProposedSize(360.0, std::nullopt), subviews);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_FlowOf30Chips);

} // namespace
