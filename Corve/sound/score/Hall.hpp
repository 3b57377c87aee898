// Hall: the large stereo reverb of the onboarding score.
//
//   Hall hall(feedback, damping)   sixteen damped combs (eight per side) and eight allpasses
//                                  (four per side), tuned for 44.1 kHz and scaled to 48 kHz; the
//                                  right side's lines are 23 samples longer. The score uses
//                                  Hall(0.86, 0.45).
//   hall.process(x)                one mono sample in, one stereo sample out: a one-pole
//                                  low-pass near 5 kHz, each comb fed 0.03 of it, the comb sums
//                                  through their side's allpass chain
//
// Building allocates and zero-writes all 24 delay lines (on the main thread); processing never
// allocates.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Room.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <array>
#include <cstddef>

namespace corve {

class Hall {
public:
    static constexpr std::array<int, 8> kCombTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllpassTunings{556, 441, 341, 225};
    static constexpr int kStereoSpread = 23;
    // The input filter's coefficient: 1 - e^(-2 pi 5000 / 48000).
    static constexpr float kInputCoefficient = 0.48029733f;
    static constexpr float kInputGain = 0.03f;

    Hall(float feedback, float damping);
    CORVE_SOUND_MOVE_ONLY(Hall);

    StereoSample process(float x) noexcept {
        const float input = inputFilter.process(x) * kInputGain;
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t i = 0; i < 8; ++i) {
            left += combs[i].process(input, feedback, damping);
            right += combs[i + 8].process(input, feedback, damping);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            left = allpasses[i].process(left);
        }
        for (std::size_t i = 4; i < 8; ++i) {
            right = allpasses[i].process(right);
        }
        return {left, right};
    }

    // 0-7 left, 8-15 right; 0-3 left, 4-7 right.
    std::array<CombFilter, 16> combs;
    std::array<AllpassFilter, 8> allpasses;
    OnePole inputFilter;
    float feedback;
    float damping;
};

} // namespace corve
