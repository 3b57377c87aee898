// Limiter: a linked-stereo RMS limiter with a tanh soft clip above a knee.
//
//   Limiter limiter = Limiter::forMix();    threshold 0.3 RMS, knee 0.5, ceiling 0.89,
//                                           window 30 ms, attack 10 ms, release 600 ms
//   limiter.process(l, r)                   one frame in, the limited frame out
//
// The running mean square follows the louder channel's square over `window`; when its root
// passes the threshold the shared gain falls toward threshold / rms at the attack rate and
// recovers at the release rate. After the gain, samples up to the knee pass untouched and
// larger ones bend with tanh so that none exceeds the ceiling. One square root per frame; tanh
// only beyond the knee.
#pragma once

#include "Corve/sound/dsp/SoundMath.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

struct Limiter {
    float power = 0.0f;
    float gain = 1.0f;
    float threshold;
    float knee;
    float ceiling;
    float window; // smoothing rates per sample
    float attack;
    float release;

    // Times in seconds; the rates are smoothingRate() of each.
    Limiter(float thresholdRms, float kneeLevel, float ceilingLevel, float windowSeconds, float attackSeconds,
            float releaseSeconds) noexcept
        : threshold(thresholdRms),
          knee(kneeLevel),
          ceiling(ceilingLevel),
          window(smoothingRate(windowSeconds)),
          attack(smoothingRate(attackSeconds)),
          release(smoothingRate(releaseSeconds)) {}

    static Limiter forMix() noexcept { return Limiter(0.3f, 0.5f, 0.89f, 0.030f, 0.010f, 0.6f); }

    StereoSample process(float left, float right) noexcept {
        power += (std::max(left * left, right * right) - power) * window;
        const float rms = std::sqrt(power);
        const float target = rms > threshold ? threshold / rms : 1.0f;
        gain += (target - gain) * (gain > target ? attack : release);
        return {softClip(left * gain), softClip(right * gain)};
    }

    float softClip(float y) const noexcept {
        const float magnitude = std::fabs(y);
        if (!(magnitude > knee)) {
            return y;
        }
        const float span = ceiling - knee;
        return std::copysign(knee + span * ftanh((magnitude - knee) / span), y);
    }
};

} // namespace corve
