// Cost of the weather and water soundscapes: one iteration renders one second of audio (48,000
// stereo frames, in 512-frame buffers like the audio thread), so the time per iteration in ms,
// divided by 10, is the share of one core in percent while it plays. "x realtime" is seconds of
// audio rendered per second of CPU; the target is at least 100 (at most 1 % of a core).
#include "Corve/sound/scapes/Generator.hpp"
#include "Corve/sound/scapes/Ocean.hpp"
#include "Corve/sound/scapes/Rain.hpp"
#include "Corve/sound/scapes/Stream.hpp"
#include "Corve/sound/scapes/Wind.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace corve {
namespace {

constexpr std::size_t kFramesPerSecond = 48000;
constexpr std::size_t kBuffer = 512;

template <typename G>
void renderSeconds(benchmark::State& state, G& generator) {
    std::array<float, kBuffer> left{};
    std::array<float, kBuffer> right{};
    // Warm up past the first events so the measured seconds are typical ones.
    for (std::size_t done = 0; done < 5 * kFramesPerSecond; done += kBuffer) {
        renderFrames(generator, left.data(), right.data(), kBuffer);
    }
    for (auto _ : state) {
        for (std::size_t done = 0; done < kFramesPerSecond; done += kBuffer) {
            const std::size_t frames = std::min(kBuffer, kFramesPerSecond - done);
            renderFrames(generator, left.data(), right.data(), frames);
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["x realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Rain(benchmark::State& state) {
    Random parent(1);
    Rain rain(parent, Rain::kRainStyle);
    renderSeconds(state, rain);
}
BENCHMARK(BM_Rain)->Unit(benchmark::kMillisecond);

void BM_Storm(benchmark::State& state) {
    Random parent(1);
    Storm storm(parent);
    renderSeconds(state, storm);
}
BENCHMARK(BM_Storm)->Unit(benchmark::kMillisecond);

void BM_Wind(benchmark::State& state) {
    Random parent(1);
    Wind wind(parent);
    renderSeconds(state, wind);
}
BENCHMARK(BM_Wind)->Unit(benchmark::kMillisecond);

void BM_Ocean(benchmark::State& state) {
    Random parent(1);
    Ocean ocean(parent);
    renderSeconds(state, ocean);
}
BENCHMARK(BM_Ocean)->Unit(benchmark::kMillisecond);

void BM_Stream(benchmark::State& state) {
    Random parent(1);
    Stream stream(parent);
    renderSeconds(state, stream);
}
BENCHMARK(BM_Stream)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corve
