// Noise: the noise colours, the correlated stereo pair, and the two generator concepts.
//
//   SoundGenerator     concept: g.next() -> StereoSample, one frame per call. Every soundscape
//                      generator (Rain, Wind, Forest, ...) satisfies it; the mixer calls next()
//                      once per output frame while the slot is audible.
//   NoiseSource        concept: constructible from a parent Random& (it derives its own child),
//                      next() -> float. WhiteNoise, PinkNoise, BrownNoise.
//   WhiteNoise         (2u - 1) * 0.43, flat spectrum, within -0.43..0.43
//   PinkNoise          Paul Kellet's refined filter over white noise, * 0.13 (-3 dB/octave)
//   BrownNoise         leaky integrator 0.9974 / 0.0405, DC-blocked, * 1.1 (-6 dB/octave)
//   StereoNoise<N> s(parent, correlation)
//                      two independent N (left child first) mixed so that the channels keep
//                      unit power and correlate by `correlation` (clamped to 0..1)
//   ColoredNoise<N>    a StereoNoise<N> as a SoundGenerator (the three noise soundscapes)
//
// Values only; nothing allocates.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <concepts>

namespace corve {

template <typename G>
concept SoundGenerator = requires(G g) {
    { g.next() } -> std::same_as<StereoSample>;
};

template <typename N>
concept NoiseSource = std::constructible_from<N, Random&> && requires(N n) {
    { n.next() } -> std::same_as<float>;
};

// One step of the pink filter's poles for a white draw w, on one float or on lanes of floats side by
// side: the same operations in the same order either way.
template <class T>
T pinkStep(T& b0, T& b1, T& b2, T& b3, T& b4, T& b5, T& b6, T w) noexcept {
    b0 = 0.99886f * b0 + 0.0555179f * w;
    b1 = 0.99332f * b1 + 0.0750759f * w;
    b2 = 0.969f * b2 + 0.153852f * w;
    b3 = 0.8665f * b3 + 0.3104856f * w;
    b4 = 0.55f * b4 + 0.5329522f * w;
    b5 = -0.7616f * b5 - 0.016898f * w;
    const T out = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362f * w;
    b6 = 0.115926f * w;
    return out * 0.13f;
}

struct WhiteNoise {
    Random rng;

    explicit WhiteNoise(Random& parent) noexcept : rng(parent.child()) {}
    CORVE_SOUND_MOVE_ONLY(WhiteNoise);

    float next() noexcept { return (2.0f * rng.uniform() - 1.0f) * 0.43f; }
};

struct PinkNoise {
    Random rng;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float b3 = 0.0f;
    float b4 = 0.0f;
    float b5 = 0.0f;
    float b6 = 0.0f;

    explicit PinkNoise(Random& parent) noexcept : rng(parent.child()) {}
    CORVE_SOUND_MOVE_ONLY(PinkNoise);

    float next() noexcept {
        const float w = 2.0f * rng.uniform() - 1.0f;
        return pinkStep(b0, b1, b2, b3, b4, b5, b6, w);
    }
};

struct BrownNoise {
    Random rng;
    float level = 0.0f;
    DCBlocker dcBlocker;

    explicit BrownNoise(Random& parent) noexcept : rng(parent.child()) {}
    CORVE_SOUND_MOVE_ONLY(BrownNoise);

    float next() noexcept {
        const float w = 2.0f * rng.uniform() - 1.0f;
        level = 0.9974f * level + 0.0405f * w;
        return dcBlocker.process(level) * 1.1f;
    }
};

// Mixing gains for a channel correlation c: direct = cos(asin(c) / 2), cross = sin(asin(c) / 2).
struct CorrelationGains {
    float direct;
    float cross;
};
CorrelationGains correlationGains(float correlation) noexcept;

template <NoiseSource N>
struct StereoNoise {
    N left;
    N right;
    float direct;
    float cross;

    StereoNoise(Random& parent, float correlation) noexcept
        : left(parent),
          right(parent),
          direct(correlationGains(correlation).direct),
          cross(correlationGains(correlation).cross) {}
    CORVE_SOUND_MOVE_ONLY(StereoNoise);

    StereoSample next() noexcept {
        const float l = left.next();
        const float r = right.next();
        return {direct * l + cross * r, cross * l + direct * r};
    }
};

template <NoiseSource N>
struct ColoredNoise {
    StereoNoise<N> noise;

    ColoredNoise(Random& parent, float correlation) noexcept : noise(parent, correlation) {}
    CORVE_SOUND_MOVE_ONLY(ColoredNoise);

    StereoSample next() noexcept { return noise.next(); }
};

static_assert(NoiseSource<WhiteNoise> && NoiseSource<PinkNoise> && NoiseSource<BrownNoise>);
static_assert(SoundGenerator<ColoredNoise<PinkNoise>>);

} // namespace corve
