// Chime: the soft two-note bell at the end of a focus session.
//
//   Chime chime;            idle; lives inside the soundscape mix
//   chime.trigger()         first strike (E5, 659.26 Hz, level 0.16) on partials 0-7 and the
//                           second (B5, 987.77 Hz, level 0.13) due 15,360 samples (0.32 s) later;
//                           re-triggering restarts the first strike and the countdown while the
//                           earlier second strike rings on (at the level its fade had reached)
//   chime.isActive          call next() only while true
//   chime.next()            one stereo frame; after 4.5 s the chime fades out over 1.5 s and is
//                           idle and reset at 6.0 s (sample 288,000)
//   chime.render(l, r, n)   up to n frames at once, the same as n calls of next() while active
//
// Sixteen sine partials: four of a bell spectrum per strike, each as a pair detuned by +-0.35 Hz
// and panned apart (a slow shimmer). Each strike ramps in over 192 samples so it never clicks.
// A strike on partials that still ring moves their sound to a tail that ramps out over the same
// 192 samples while the new strike ramps in: cutting them off at once was a click.
#pragma once

#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corve {

class Chime {
public:
    static constexpr std::array<float, 4> kRatios{1.0f, 2.0f, 2.76f, 4.07f};
    static constexpr std::array<float, 4> kLevels{1.0f, 0.28f, 0.14f, 0.05f};
    static constexpr std::array<float, 4> kTimes{2.6f, 1.5f, 0.8f, 0.4f};

    static constexpr float kFirstFrequency = 659.26f;
    static constexpr float kFirstLevel = 0.16f;
    static constexpr float kSecondFrequency = 987.77f;
    static constexpr float kSecondLevel = 0.13f;
    static constexpr std::int64_t kSecondStrikeDelay = 15360;
    static constexpr std::int64_t kFadeStart = 216000;
    static constexpr std::int64_t kFadeLength = 72000;
    // The 4 ms attack ramp's step; slightly below 1/192 as float.
    static constexpr float kAttackStep = 0.00520833302f;
    static constexpr float kDetune = 0.35f;
    static constexpr float kSpread = 0.35f;

    struct Partial {
        float phase = 0.0f;
        float increment = 0.0f;
        Decay envelope;
        float attack = 1.0f;
        Pan pan;
    };

    // The ringing sound a strike took over from its partial, ramped out over 192 samples: the
    // envelope starts at the partial's heard level (attack included); `release` 0 is idle.
    struct Tail {
        float phase = 0.0f;
        float increment = 0.0f;
        Decay envelope;
        float release = 0.0f;
        Pan pan;
    };

    Chime() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(Chime);

    void trigger() noexcept;
    // Sets partials base..base + 7 (base 0: first strike, 8: second) to one struck note.
    void strike(std::size_t base, float frequency, float level) noexcept;
    StereoSample next() noexcept;
    // The next frames at once, each the same bits as next() would give, into left/right; stops
    // after the frame on which the chime falls idle and returns how many frames it wrote.
    std::size_t render(float* left, float* right, std::size_t count) noexcept;

    // Fade of the whole chime at a given age: 1 until 4.5 s, then linear to 0 at 6.0 s.
    static float fadeGain(std::int64_t age) noexcept {
        const std::int64_t over = age > kFadeStart ? age - kFadeStart : 0;
        return 1.0f - static_cast<float>(over) / static_cast<float>(kFadeLength);
    }

    std::array<Partial, 16> partials{};
    std::array<Tail, 16> tails{};
    std::int64_t secondStrike = 0;
    std::int64_t age = 0;
    bool isActive = false;
};

} // namespace corve
