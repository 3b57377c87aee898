// How many of a row's 60 chips the picker shows in two lines of 620 points: every chip's text
// measured once in the design faces, then the more label tried where it can decide. Warm: the
// text engine's cache of measured runs holds them (as on every redraw after the first); cold: the
// cache emptied before each count.
#include "Corve/onboarding/PickerPanel.hpp"

#include "CorveDesign/CorveTypography.hpp"
#include "ui/text/TextLayout.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace corve;

namespace {

std::vector<ReviewChip> sixtyChips() {
    std::vector<ReviewChip> chips;
    const char* tags[] = {"Block", "Limit", "Links only"};
    for (int i = 0; i < 60; ++i)
        chips.push_back(
            {"app." + std::to_string(i), "Application " + std::to_string(i), std::string(tags[i % 3]), std::nullopt});
    return chips;
}

void BM_VisibleChipCountWarm(benchmark::State& state) {
    CorveFonts::registerFonts();
    const std::vector<ReviewChip> chips = sixtyChips();
    const ChipMeasurer& measure = ChipMeasurer::fonts();
    for (auto _ : state) {
        const std::size_t shown = PickerPanel::visibleChipCount(chips, 2, 620, measure);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_VisibleChipCountWarm)->Unit(benchmark::kMicrosecond);

void BM_VisibleChipCountCold(benchmark::State& state) {
    CorveFonts::registerFonts();
    const std::vector<ReviewChip> chips = sixtyChips();
    const ChipMeasurer& measure = ChipMeasurer::fonts();
    for (auto _ : state) {
        state.PauseTiming();
        ui::clearTextCache();
        state.ResumeTiming();
        const std::size_t shown = PickerPanel::visibleChipCount(chips, 2, 620, measure);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_VisibleChipCountCold)->Unit(benchmark::kMicrosecond);

} // namespace
