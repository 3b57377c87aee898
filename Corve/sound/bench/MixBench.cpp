// Cost of the soundscape mix as a share of one core ("core%": time spent per second of audio),
// rendered the way the output pulls it: 512-frame buffers at 48 kHz.
//   MixSlot/<slot>        one soundscape at full level (shows which are the heaviest)
//   MixWorstCase/<slot>   cafe and another heavy one crossfading back and forth, chime ringing
//   MixSwitchTwice/<n>    a second switch halfway through a crossfade: three heavy slots
//                         sounding at once (cafe and two of storm, ocean, stream), chime ringing
#include "Corve/sound/scapes/Mix.hpp"
#include "Corve/sound/scapes/RenderControls.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace corve {
namespace {

constexpr std::size_t kBuffer = 512;

void renderSeconds(Mix& mix, const RenderControls& controls, std::vector<float>& left, std::vector<float>& right,
                   std::size_t frames) {
    for (std::size_t done = 0; done < frames; done += kBuffer) {
        const std::size_t n = std::min(kBuffer, frames - done);
        mix.render(left.data(), right.data(), n, controls);
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 100 x this thread's CPU seconds over the seconds of audio rendered since `start`.
void reportCorePercent(benchmark::State& state, double start, double audioSecondsPerIteration) {
    const double audio = audioSecondsPerIteration * static_cast<double>(state.iterations());
    state.counters["core%"] = 100.0 * (threadSeconds() - start) / audio;
}

void BM_MixSlot(benchmark::State& state) {
    const auto slot = static_cast<std::size_t>(state.range(0));
    auto mix = std::make_unique<Mix>(0xB0B);
    RenderControls controls;
    controls.setVolume(0.7f);
    controls.setTarget(slot, 1.0f);
    std::vector<float> left(kBuffer);
    std::vector<float> right(kBuffer);
    renderSeconds(*mix, controls, left, right, 57600); // faded in
    const double start = threadSeconds();
    for (auto _ : state) {
        renderSeconds(*mix, controls, left, right, 48000);
    }
    reportCorePercent(state, start, 1.0);
    state.SetLabel(std::string(rawValue(allSoundscapes[slot])));
}
BENCHMARK(BM_MixSlot)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// Cafe, the costliest slot by far, crossfading with each of the next three (storm, ocean and
// stream cost about the same), each iteration one full 1.2 s crossfade, the direction reversed
// every time, and the chime struck again each time so that both its strikes always sound.
void BM_MixWorstCase(benchmark::State& state) {
    const auto kFirst = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kSecond = slotIndex(Soundscape::cafe);
    auto mix = std::make_unique<Mix>(0xB0B);
    RenderControls controls;
    controls.setVolume(1.0f);
    controls.setTarget(kFirst, 1.0f);
    std::vector<float> left(kBuffer);
    std::vector<float> right(kBuffer);
    renderSeconds(*mix, controls, left, right, 57600);
    bool toSecond = true;
    const double start = threadSeconds();
    for (auto _ : state) {
        controls.setTarget(kFirst, toSecond ? 0.0f : 1.0f);
        controls.setTarget(kSecond, toSecond ? 1.0f : 0.0f);
        controls.ringChime();
        toSecond = !toSecond;
        renderSeconds(*mix, controls, left, right, 57600);
    }
    reportCorePercent(state, start, 1.2);
    state.SetLabel(std::string(rawValue(allSoundscapes[kFirst])) + " + cafe + chime");
}
BENCHMARK(BM_MixWorstCase)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// Playing one soundscape, switching to a second and, halfway through that crossfade, to a third:
// for the next 0.6 s the first is still fading out, the second turns back from level 0.5 and the
// third fades in, so three generators render at once; the chime is struck at the second switch.
// Only those 0.6 s are timed. Each iteration starts from the previous one's last soundscape
// playing alone, so the three slots take every role in turn.
void BM_MixSwitchTwice(benchmark::State& state) {
    static constexpr std::array<std::array<Soundscape, 2>, 3> kPairs{{
        {Soundscape::storm, Soundscape::ocean},
        {Soundscape::storm, Soundscape::stream},
        {Soundscape::ocean, Soundscape::stream},
    }};
    const auto& pair = kPairs[static_cast<std::size_t>(state.range(0))];
    const std::array<std::size_t, 3> slots{slotIndex(pair[0]), slotIndex(pair[1]), slotIndex(Soundscape::cafe)};
    auto mix = std::make_unique<Mix>(0xB0B);
    RenderControls controls;
    controls.setVolume(1.0f);
    const auto play = [&](std::size_t slot) {
        for (const std::size_t s : slots) {
            controls.setTarget(s, s == slot ? 1.0f : 0.0f);
        }
    };
    std::vector<float> left(kBuffer);
    std::vector<float> right(kBuffer);
    std::size_t playing = 0;
    play(slots[playing]);
    renderSeconds(*mix, controls, left, right, 57600 + kBuffer);
    double timed = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t second = (playing + 1) % 3;
        const std::size_t third = (playing + 2) % 3;
        play(slots[second]);
        renderSeconds(*mix, controls, left, right, 28800);
        play(slots[third]);
        controls.ringChime();
        if (mix->faders[slots[playing]].level <= 0.0f || mix->faders[slots[second]].level <= 0.0f) {
            state.SkipWithError("the first two slots should both still sound at the second switch");
            state.ResumeTiming();
            break;
        }
        state.ResumeTiming();
        const double start = threadSeconds();
        renderSeconds(*mix, controls, left, right, 28800);
        timed += threadSeconds() - start;
        state.PauseTiming();
        // The first two reach silence and the third full level: the next switch starts clean.
        renderSeconds(*mix, controls, left, right, 57600 + kBuffer);
        playing = third;
        state.ResumeTiming();
    }
    state.counters["core%"] = 100.0 * timed / (0.6 * static_cast<double>(state.iterations()));
    state.SetLabel(std::string(rawValue(pair[0])) + " + " + std::string(rawValue(pair[1])) + " + cafe + chime");
}
BENCHMARK(BM_MixSwitchTwice)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corve
