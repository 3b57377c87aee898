// Cafe: the "cafe" soundscape. The murmur of seven talkers, cups set down on saucers as one to
// three light clinks, a low room tone, and a room reverb around the talkers and the clinks.
//
//   Cafe cafe(rng);           builds from the mix's construction generator (draws from it)
//   cafe.next()               one stereo frame (SoundGenerator)
//   cafe.render(l, r, n)      n frames at once, the same bits as n calls of next()
//   cafe.updateClinks()       the per-frame cup and clink step
//
//   Talker(rng, voice)        one synthetic voice: a softened sawtooth buzz and pink breath
//                             through two band-passes at moving vowel formants, speaking phrases
//                             of 3 to 14 syllables (0.09 to 0.28 s each, 0.02 to 0.12 s apart)
//                             with 0.5 to 3.5 s pauses between phrases. `voice` scales the pitch
//                             (squared) and the formants: 0.85 lower, 1.15 higher.
//
// No speech is produced, only its rhythm, pitch contour and vowel colour. Cups come every 3 to
// 11 s (the first 2 to 5 s after the cafe first sounds); about one in three brings two or three
// clinks, 0.12 to 0.25 s apart. A clink that finds all four voices busy waits for a free one.
// Building allocates (room and pool); next() never does.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/Room.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"
#include "Corve/sound/dsp/Voices.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corve {

struct Talker {
    static constexpr float kLowerVoice = 0.85f;
    static constexpr float kHigherVoice = 1.15f;

    Talker(Random& parent, float voiceSize);
    CORVE_SOUND_MOVE_ONLY(Talker);

    // Per-frame code lives here so the cafe's loop over its talkers can inline it.
    StereoSample next() noexcept {
        const float e = envelope();
        const float g = gain.next(e);

        if (control.tick()) {
            retuneFormants();
        }

        buzzPhase += buzzStep;
        wrapPhase(buzzPhase);
        const float buzz = buzzFilter.process(2.0f * buzzPhase - 1.0f) * 1.4f;
        const float x = noise.next() * 0.9f + buzz;
        const float first = firstFormant.bandpass(x);
        const float y = first + 0.5f * secondFormant.bandpass(x);
        return {y * g * pan.left, y * g * pan.right};
    }

    float envelope() noexcept {
        if (silence > 0) {
            silence -= 1;
            if (silence == 0) {
                beginSyllable();
            }
            return 0.0f;
        }
        position += 1;
        if (position >= length) {
            endSyllable();
        }
        const float t = static_cast<float>(position) / static_cast<float>(length);
        // About loudness * sin(pi t); exactly 0 at the syllable's end.
        return loudness * -parabolicShape(t - 1.0f);
    }

    void retuneFormants() noexcept;
    void beginSyllable() noexcept;
    void endSyllable() noexcept;

    // Declaration order is construction order, and so the order of the draws: the parent gives
    // `rng` then `noise`; `rng` then gives the pitch, the place and the first silence.
    Random rng;
    PinkNoise noise;
    OnePole buzzFilter{1200.0f};
    SVF firstFormant{500.0f, 3.0f};
    SVF secondFormant{1500.0f, 4.0f};
    float firstTarget = 500.0f;
    float secondTarget = 1500.0f;
    // Stepped only on control ticks, so their glide takes 32 x 0.04 s.
    Smoother firstSmoother{500.0f, 0.04f};
    Smoother secondSmoother{1500.0f, 0.04f};
    Smoother gain{0.0f, 0.015f};
    ControlTick control;
    float voice;
    float basePitch;
    Pan pan;
    float pitch;
    float buzzStep; // pitch / 48000: the sawtooth's phase step, set with the pitch
    float buzzPhase = 0.0f;
    std::int64_t position = 0;
    std::int64_t length = 1;
    std::int64_t silence;
    int syllables = 0;
    float loudness = 0.0f;
};

class Cafe {
public:
    static constexpr float kSlotGain = 0.899f;
    static constexpr std::size_t kTalkers = 7;
    static constexpr std::size_t kClinkVoices = 4;

    explicit Cafe(Random& parent);
    CORVE_SOUND_MOVE_ONLY(Cafe);

    StereoSample next() noexcept;
    void render(float* left, float* right, std::size_t count) noexcept;
    void updateClinks() noexcept;
    // One frame of everything but the talkers, around their summed voices.
    StereoSample aroundVoices(StereoSample voices) noexcept;

    // Declaration order is construction order, and so the order of the draws from the parent.
    Random rng;
    std::array<Talker, kTalkers> talkers;
    StereoNoise<BrownNoise> roomTone;
    StereoSVF toneFilter{260.0f, 0.6f};
    StereoSVF murmurFilter{2600.0f, 0.6f};
    VoicePool<Clink> clinks{kClinkVoices};
    EventClock clinkClock;
    int taps = 0;
    std::int64_t tapCountdown = 0;
    float tapFrequency = 0.0f;
    Room room{0.82f, 0.35f};
};

static_assert(SoundGenerator<Cafe>);

} // namespace corve
