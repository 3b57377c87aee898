// Cost of each building block per stereo frame at 48 kHz ("ns/frame"), in 1 s render blocks.
#include "Corve/sound/dsp/Chime.hpp"
#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Room.hpp"
#include "Corve/sound/dsp/Voices.hpp"

#include <benchmark/benchmark.h>

namespace corve {
namespace {

// Times single audio building blocks one frame at a time, so their costs can be compared. The
// benchmarks here set up a source or filter outside the timed loop and hand renderFrames a lambda
// that yields one StereoSample. State captured by reference carries on from one iteration to the
// next, so later iterations measure a running signal, not a fresh start. Pool benchmarks with
// sounding voices go through renderFullPool, which keeps the pool full. Random generators start
// from a fixed seed, which makes runs repeatable.
constexpr int kFrames = 48000;

// Runs `frame` kFrames times per iteration and reports the time per frame.
template <typename Frame>
void renderFrames(benchmark::State& state, Frame&& frame) {
    DenormalFlush flush;
    float sink = 0.0f;
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) {
            const StereoSample s = frame();
            // Adding both channels makes each frame's result count, so the compiler cannot drop
            // the work that produced it.
            sink += s.left + s.right;
        }
        // Once per iteration is enough to keep the sum alive, and it leaves the per-frame loop
        // without a barrier.
        benchmark::DoNotOptimize(sink);
    }
    // The rate flag multiplies kFrames by the iterations and divides by the time, and kInvert
    // turns that into time per frame: 10 iterations in 4.8 ms are 480,000 frames, or 10 ns each.
    state.counters["ns/frame"] =
        benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RandomUniform(benchmark::State& state) {
    Random rng(1);
    // Two draws per frame, one for each channel, so the figure covers both.
    renderFrames(state, [&] { return StereoSample{rng.uniform(), rng.uniform()}; });
}
BENCHMARK(BM_RandomUniform);

template <typename N>
void BM_StereoNoise(benchmark::State& state) {
    Random rng(1);
    StereoNoise<N> noise(rng, 0.2f);
    renderFrames(state, [&] { return noise.next(); });
}
BENCHMARK(BM_StereoNoise<WhiteNoise>);
BENCHMARK(BM_StereoNoise<PinkNoise>);
BENCHMARK(BM_StereoNoise<BrownNoise>);

void BM_StereoSVFLowpass(benchmark::State& state) {
    StereoSVF filter(600.0f, 0.6f);
    float x = 0.25f;
    renderFrames(state, [&] {
        // The sign flips every frame and the right channel gets the opposite sign, so the filter
        // never settles on a constant input.
        x = -x;
        return filter.lowpass(x, -x);
    });
}
BENCHMARK(BM_StereoSVFLowpass);

void BM_SVFBandpassPair(benchmark::State& state) {
    StereoSVF filter(4200.0f, 0.6f);
    float x = 0.25f;
    renderFrames(state, [&] {
        x = -x;
        // Calls the two channel filters separately, where the lowpass benchmark makes one stereo
        // call.
        return StereoSample{filter.left.bandpass(x), filter.right.bandpass(-x)};
    });
}
BENCHMARK(BM_SVFBandpassPair);

void BM_SVFRetuneEveryFrame(benchmark::State& state) {
    StereoSVF filter(600.0f, 0.6f);
    float cutoff = 400.0f;
    renderFrames(state, [&] {
        // The cutoff climbs from 400 by 0.01 a frame and restarts after passing 1200, about 80,000
        // frames later, so each set() gets a new value.
        cutoff = cutoff > 1200.0f ? 400.0f : cutoff + 0.01f;
        filter.set(cutoff, 0.6f);
        // Reading a coefficient from each side uses the result of set() without the cost of
        // filtering a sample.
        return StereoSample{filter.left.a1, filter.right.a2};
    });
}
BENCHMARK(BM_SVFRetuneEveryFrame);

void BM_OnePoleAndDCBlockerPair(benchmark::State& state) {
    OnePole left(1200.0f);
    OnePole right(1200.0f);
    DCBlocker dcLeft;
    DCBlocker dcRight;
    float x = 0.25f;
    renderFrames(state, [&] {
        x = -x;
        return StereoSample{dcLeft.process(left.process(x)), dcRight.process(right.process(-x))};
    });
}
BENCHMARK(BM_OnePoleAndDCBlockerPair);

void BM_SmootherAndDecayPair(benchmark::State& state) {
    Smoother a(0.0f, 0.06f);
    Smoother b(0.0f, 0.06f);
    Decay da(1.0f, 100.0f);
    Decay db(1.0f, 100.0f);
    renderFrames(state, [&] { return StereoSample{a.next(1.0f) * da.next(), b.next(0.5f) * db.next()}; });
}
BENCHMARK(BM_SmootherAndDecayPair);

void BM_Wander(benchmark::State& state) {
    Random rng(1);
    Wander wander(rng.child(), 0.35f, 1.0f, 0.03f, 0.15f, 0.03f);
    renderFrames(state, [&] {
        const float v = wander.next();
        return StereoSample{v, v};
    });
}
BENCHMARK(BM_Wander);

void BM_EventClockExponential(benchmark::State& state) {
    Random rng(1);
    EventClock clock(1);
    renderFrames(state, [&] {
        const float fired = clock.tickExponential(rng, 75.0f) ? 1.0f : 0.0f;
        return StereoSample{fired, 0.0f};
    });
}
BENCHMARK(BM_EventClockExponential);

void BM_PanConstruct(benchmark::State& state) {
    float p = -1.0f;
    renderFrames(state, [&] {
        // About 20,000 steps cross the range from -1 to 1, so the constructor cannot be computed
        // once and reused.
        p = p > 1.0f ? -1.0f : p + 0.0001f;
        const Pan pan(p);
        return StereoSample{pan.left, pan.right};
    });
}
BENCHMARK(BM_PanConstruct);

void BM_ChimeBothStrikes(benchmark::State& state) {
    Chime chime;
    chime.trigger();
    int age = 0;
    renderFrames(state, [&] {
        // Keep to the first two seconds, when all sixteen partials sound.
        if (++age == 2 * kFrames) {
            // Falls every 96,000 frames, across two iterations. Partials still ringing from the
            // earlier strikes are handed to tails, so a short stretch after it also pays for
            // those.
            chime.trigger();
            age = 0;
        }
        return chime.next();
    });
}
BENCHMARK(BM_ChimeBothStrikes);

void BM_Room(benchmark::State& state) {
    Room room(0.82f, 0.35f);
    Random rng(1);
    WhiteNoise noise(rng);
    renderFrames(state, [&] { return room.process(noise.next()); });
}
BENCHMARK(BM_Room);

template <typename V, typename Start>
void renderFullPool(benchmark::State& state, std::size_t count, Start start) {
    Random rng(1);
    VoicePool<V> pool(count);
    renderFrames(state, [&] {
        // Refills voices that ended since the last frame. The loop stops only when no idle voice
        // is found, so `start` must leave its voice sounding. The search is part of the measured
        // time.
        while (pool.startFirstIdle([&](V& v) { start(v, rng); })) {
        }
        return pool.render(rng);
    });
}

void BM_PoolResonance40Active(benchmark::State& state) {
    renderFullPool<Resonance>(state, 40, [](Resonance& v, Random& rng) {
        v.start(rng.uniform(1100.0f, 8000.0f), 2.0f, 0.5f, 0.004f, rng.uniform(-0.9f, 0.9f));
    });
}
BENCHMARK(BM_PoolResonance40Active);

void BM_PoolBubble32Active(benchmark::State& state) {
    renderFullPool<Bubble>(state, 32, [](Bubble& v, Random& rng) {
        v.start(rng.uniform(380.0f, 2600.0f), 1.3f, 0.01f, 0.1f, rng.uniform(-0.85f, 0.85f));
    });
}
BENCHMARK(BM_PoolBubble32Active);

void BM_PoolClink4Active(benchmark::State& state) {
    renderFullPool<Clink>(state, 4, [](Clink& v, Random& rng) { v.start(rng, 2500.0f, 0.06f, 0.2f); });
}
BENCHMARK(BM_PoolClink4Active);

void BM_PoolResonance40Idle(benchmark::State& state) {
    Random rng(1);
    VoicePool<Resonance> pool(40);
    // No voice is ever started, so this is the bare cost of passing over 40 silent ones, a
    // baseline for the active Resonance pool.
    renderFrames(state, [&] { return pool.render(rng); });
}
BENCHMARK(BM_PoolResonance40Idle);

} // namespace
} // namespace corve
