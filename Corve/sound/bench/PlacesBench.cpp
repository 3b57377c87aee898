// Render cost of the forest, fireplace and cafe soundscapes, in 10 ms blocks (480 frames) as an
// audio device asks for them. "core %" is the share of one core that one second of audio costs.
#include "Corve/sound/scapes/Cafe.hpp"
#include "Corve/sound/scapes/Fireplace.hpp"
#include "Corve/sound/scapes/Forest.hpp"
#include "Corve/sound/scapes/Generator.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace corve {
namespace {

constexpr std::size_t kBlock = 480; // divides one second exactly
constexpr std::size_t kSecond = 48000;

template <typename G>
void BM_Soundscape(benchmark::State& state) {
    Random rng(7);
    G generator(rng);
    std::array<float, kBlock> left{};
    std::array<float, kBlock> right{};
    // Past the first events (first bird, cup, flare) before timing.
    for (std::size_t n = 0; n < 5 * kSecond; n += kBlock) {
        renderFrames(generator, left.data(), right.data(), kBlock);
    }
    double busy = 0.0; // seconds spent rendering
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (std::size_t n = 0; n < kSecond; n += kBlock) {
            renderFrames(generator, left.data(), right.data(), kBlock);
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

BENCHMARK(BM_Soundscape<Forest>)->Name("Soundscape/forest")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soundscape<Fireplace>)->Name("Soundscape/fireplace")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soundscape<Cafe>)->Name("Soundscape/cafe")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corve
