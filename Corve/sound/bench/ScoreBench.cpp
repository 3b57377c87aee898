// Render cost of the onboarding score, in 10 ms blocks (480 frames) as an audio device asks for
// them. "core %" is the share of one core that one second of audio costs.
#include "Corve/sound/dsp/AudioRenderer.hpp"
#include "Corve/sound/score/ScoreRenderer.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace corve {
namespace {

constexpr std::size_t kBlock = 480; // divides one second exactly
constexpr std::size_t kSecond = 48000;

// progress and hold as the onboarding would leave them; the busiest moment is late in the
// onboarding with the hold voice sounding and the commit chord (five pads) ringing.
void BM_Score(benchmark::State& state, double progress, double hold, bool commit) {
    ScoreRenderer renderer(7);
    ScoreControls& controls = renderer.controls();
    std::array<float, kBlock> left{};
    std::array<float, kBlock> right{};
    const std::array<AudioBuffer, 2> buffers{{{left.data(), kBlock}, {right.data(), kBlock}}};
    controls.sendCue(ScoreCue::journey);
    controls.setProgress(progress);
    controls.setHoldAmount(hold);
    controls.requestFade(1.0f, 1.0f);
    if (commit) {
        renderer.render(kBlock, buffers);
        controls.sendCue(ScoreCue::resolved);
    }
    // Past the first chord change and bells before timing.
    for (std::size_t n = 0; n < 20 * kSecond; n += kBlock) {
        renderer.render(kBlock, buffers);
    }
    double busy = 0.0; // seconds spent rendering
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (std::size_t n = 0; n < kSecond; n += kBlock) {
            renderer.render(kBlock, buffers);
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
            benchmark::ClobberMemory();
        }
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    // One iteration renders one second of audio: the time it takes is the share of a core.
    const double perSecond = busy / static_cast<double>(state.iterations());
    state.counters["core %"] = 100.0 * perSecond;
    state.counters["ns/frame"] = perSecond * 1e9 / static_cast<double>(kSecond);
}

BENCHMARK_CAPTURE(BM_Score, journey, 0.5, 0.0, false)->Name("Score/journey")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Score, holding, 0.9, 1.0, false)->Name("Score/holding")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Score, commit, 0.9, 1.0, true)->Name("Score/commit")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corve
