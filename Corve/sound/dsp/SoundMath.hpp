// SoundMath: the shared constants and small arithmetic helpers of the synthesis code.
//
//   kSampleRateF                 48,000 samples per second, the only rate we render at
//   kPi, kTwoPi                  pi as 3.1415925f (one ulp below the nearest float) and 2 * that
//   fexp, flog, ftan, fsin, ...  transcendental functions evaluated in double and rounded once
//                                to float: every platform's float library differs by an ulp here
//                                and there, the correctly rounded value does not
//   smoothingRate(t)             1 - e^(-1 / (t * 48000)) in float: a Smoother with this
//                                coefficient closes ~63 % of the distance in t seconds
//   decayCoefficient(t)          e^(-1 / max(1, t * 48000)): a Decay falls to 1/e in t seconds
//   intervalSamples(seconds)     max(1, integer part of seconds * 48000), saturating
//   parabolicShape / parabolicSine  the cheap sine used by modulators and voices
//   wrapPhase(phase)             phase >= 1 -> subtract its integer part
//   StereoSample                 one (left, right) frame
//
// All arithmetic is single precision and written in the order the sounds were designed with;
// the library is compiled with -ffp-contract=off so no multiply-add is fused. Changing the order
// of an expression changes the sound's bits: keep it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corve {

inline constexpr float kSampleRateF = 48000.0f;
inline constexpr float kPi = 3.1415925f;
inline constexpr float kTwoPi = 6.28318501f;

// One stereo frame.
struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;

    friend bool operator==(const StereoSample&, const StereoSample&) = default;
};

// Transcendentals in double, rounded once to float.
inline float fexp(float x) noexcept { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float flog(float x) noexcept { return static_cast<float>(std::log(static_cast<double>(x))); }
inline float fsin(float x) noexcept { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float fcos(float x) noexcept { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float ftan(float x) noexcept { return static_cast<float>(std::tan(static_cast<double>(x))); }
inline float fasin(float x) noexcept { return static_cast<float>(std::asin(static_cast<double>(x))); }
inline float ftanh(float x) noexcept { return static_cast<float>(std::tanh(static_cast<double>(x))); }
inline float fexp2(float x) noexcept { return static_cast<float>(std::exp2(static_cast<double>(x))); }
inline float fpow(float x, float y) noexcept {
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

// r(t): per-sample smoothing rate for a time constant of t seconds.
inline float smoothingRate(float seconds) noexcept {
    const float samples = seconds * kSampleRateF;
    return 1.0f - fexp(-1.0f / samples);
}

// d(t): per-sample multiplier of an envelope that falls to 1/e in t seconds (at least one sample).
inline float decayCoefficient(float seconds) noexcept {
    const float samples = std::max(1.0f, seconds * kSampleRateF);
    return fexp(-1.0f / samples);
}

// max(1, integer part of seconds * 48000). Saturates instead of overflowing, and a NaN gives 1.
inline std::int64_t intervalSamples(float seconds) noexcept {
    const float samples = seconds * kSampleRateF;
    if (!(samples >= 2.0f)) {
        return 1;
    }
    if (samples >= 9.2e18f) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(samples);
}

// y = 4x(1 - |x|); y + 0.225 (y|y| - y) for x in [-1, 1]: approximately -sin(pi x).
inline float parabolicShape(float x) noexcept {
    const float y = 4.0f * x * (1.0f - std::fabs(x));
    return y + 0.225f * (y * std::fabs(y) - y);
}

// Approximately sin(2 pi phase) for a phase in [0, 1).
inline float parabolicSine(float phase) noexcept { return -parabolicShape(2.0f * phase - 1.0f); }

// Keeps an advancing phase in [0, 1): when it reaches 1 or more its integer part is removed.
inline void wrapPhase(float& phase) noexcept {
    if (phase >= 1.0f) {
        phase -= std::trunc(phase);
    }
}

} // namespace corve

// DSP objects are values owned by exactly one generator; a copy would duplicate its state (and,
// for delay lines, allocate). Moving is allowed so owners can be built from factory results.
#define CORVE_SOUND_MOVE_ONLY(Type)        \
    Type(const Type&) = delete;            \
    Type& operator=(const Type&) = delete; \
    Type(Type&&) noexcept = default;       \
    Type& operator=(Type&&) noexcept = default
