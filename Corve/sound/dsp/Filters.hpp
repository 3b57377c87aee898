// Filters: the state-variable filter, its stereo pair, the one-pole low-pass and the DC blocker.
//
//   SVF f(cutoff, q)       zero-delay-feedback state-variable filter (trapezoidal); SVF() is
//                          tuned to 1000 Hz, Q 0.707
//   f.set(cutoff, q)       retune without clearing the state (no click); cutoff is capped at
//                          21,600 Hz; costs one tan, so moving tunings are updated every 32
//                          samples (see ControlTick)
//   f.lowpass(x) / f.bandpass(x) / f.highpass(x)
//                          one step each; the band-pass has unity gain at the cutoff
//   StereoSVF              two SVFs with one tuning; lowpass(l, r) steps both; use .left/.right
//                          directly for a band-pass or high-pass per channel
//   OnePole p(cutoff)      state += (x - state) * (1 - e^(-2 pi cutoff / 48000))
//   DCBlocker              y = x - lastInput + 0.9975 * lastOutput
//
// Plain values: no allocation, fields public so owners can reset or inspect them.
#pragma once

#include "Corve/sound/dsp/SoundMath.hpp"

namespace corve {

// The filter's state and its steps, on one float or on lanes of floats side by side: the same
// operations in the same order either way, so both give the same bits.
template <class T>
struct SVFState {
    T ic1{};
    T ic2{};
    T k{};
    T a1{};
    T a2{};
    T a3{};

    struct Outputs {
        T band;
        T low;
    };

    Outputs step(T x) noexcept {
        const T h = x - ic2;
        const T band = a1 * ic1 + a2 * h;
        const T low = ic2 + a2 * ic1 + a3 * h;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return {band, low};
    }

    T lowpass(T x) noexcept { return step(x).low; }

    T bandpass(T x) noexcept { return k * step(x).band; }

    T highpass(T x) noexcept {
        const Outputs o = step(x);
        return x - k * o.band - o.low;
    }
};

struct SVF : SVFState<float> {
    SVF() noexcept : SVF(1000.0f, 0.707f) {}
    SVF(float cutoff, float q) noexcept { set(cutoff, q); }
    CORVE_SOUND_MOVE_ONLY(SVF);

    void set(float cutoff, float q) noexcept;

    // Clears the integrators (the tuning stays).
    void reset() noexcept {
        ic1 = 0.0f;
        ic2 = 0.0f;
    }
};

struct StereoSVF {
    SVF left;
    SVF right;

    StereoSVF() noexcept = default;
    StereoSVF(float cutoff, float q) noexcept : left(cutoff, q), right(cutoff, q) {}
    CORVE_SOUND_MOVE_ONLY(StereoSVF);

    void set(float cutoff, float q) noexcept {
        left.set(cutoff, q);
        right.set(cutoff, q);
    }

    StereoSample lowpass(float l, float r) noexcept { return {left.lowpass(l), right.lowpass(r)}; }
    StereoSample lowpass(StereoSample s) noexcept { return lowpass(s.left, s.right); }
};

struct OnePole {
    float state = 0.0f;
    float coefficient = 0.0f;

    explicit OnePole(float cutoff) noexcept;
    CORVE_SOUND_MOVE_ONLY(OnePole);

    float process(float x) noexcept {
        state += (x - state) * coefficient;
        return state;
    }
};

struct DCBlocker {
    float lastInput = 0.0f;
    float lastOutput = 0.0f;

    DCBlocker() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(DCBlocker);

    float process(float x) noexcept {
        const float y = x - lastInput + 0.9975f * lastOutput;
        lastInput = x;
        lastOutput = y;
        return y;
    }
};

} // namespace corve
