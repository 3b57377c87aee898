// Rain, thunder and the storm.
//
//   Rain rain(parent, Rain::kRainStyle)    the "rain" soundscape
//   Rain rain(parent, Rain::kStormStyle)   the denser, darker rain inside the storm
//   Thunder thunder(parent)                occasional low rolls, 16..38 s apart (first after 4..10 s)
//   Storm storm(parent)                    rain (storm style) + thunder + 0.35 * wind, built in
//                                          that order from `parent`
//   x.next()                               one stereo frame
//
// Rain: a pink-noise bed (high-passed at 320 Hz, low-passed at the style's brightness) scaled by
// a wandering intensity in 0.82..1.12, a low brown-noise body, and two Poisson event streams at
// the style's rates times the intensity: drops (noise-excited ringing band-passes, log-uniform
// 1100..8000 Hz) and plinks (short rising chirps, 1500..4200 Hz). A drop or plink that finds its
// pool full is lost and costs no random draws.
//
// Thunder: a roll rises with a smoothstep over 0.3..1.4 s, then decays (1/e in 1.8..3.6 s) until
// below 1e-4; brown rumble and pink texture through low-passes that open with the envelope
// (retuned every 32 frames), scaled by a fast wanderer and panned. While no roll sounds the
// thunder outputs exact zeros and only its clock advances. A new roll replaces a sounding one.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"
#include "Corve/sound/dsp/Voices.hpp"
#include "Corve/sound/scapes/Wind.hpp"

#include <cstdint>

namespace corve {

struct Rain {
    struct Style {
        float dropRate;   // drops per second at intensity 1
        float plinkRate;  // plinks per second at intensity 1
        float bedLevel;   // pink bed gain (times the intensity)
        float bodyLevel;  // brown body gain
        float dropLevel;  // scale of each drop's starting level
        float brightness; // bed low-pass cutoff in Hz
    };

    static constexpr Style kRainStyle{55.0f, 6.0f, 1.0f, 0.55f, 1.3f, 7000.0f};
    static constexpr Style kStormStyle{140.0f, 10.0f, 1.35f, 1.1f, 1.1f, 5200.0f};
    static constexpr int kDropVoices = 40;
    static constexpr int kPlinkVoices = 10;

    Style style;
    Random rng; // event timing, drop and plink parameters, and the drops' noise
    StereoNoise<PinkNoise> bed;
    StereoNoise<BrownNoise> body;
    StereoSVF bedHighpass;
    StereoSVF bedLowpass;
    StereoSVF bodyLowpass;
    Wander intensity;
    VoicePool<Resonance> drops;
    VoicePool<Bubble> plinks;
    EventClock dropClock; // starts at 1: the first frame fires both clocks
    EventClock plinkClock;

    Rain(Random& parent, const Style& style);
    CORVE_SOUND_MOVE_ONLY(Rain);

    StereoSample next() noexcept;

private:
    void startDrop(Resonance& voice) noexcept;
    void startPlink(Bubble& voice) noexcept;
};

struct Thunder {
    Random rng;
    StereoNoise<BrownNoise> rumble;
    StereoNoise<PinkNoise> texture;
    StereoSVF rumbleFilter;
    StereoSVF textureFilter;
    EventClock clock; // samples to the next roll
    Wander rolls;
    ControlTick control;
    Decay envelope;
    std::int64_t age = 0;    // samples since the roll began
    std::int64_t attack = 1; // attack length in samples
    float level = 0.0f;
    Pan pan;
    bool isActive = false;

    explicit Thunder(Random& parent) noexcept;
    CORVE_SOUND_MOVE_ONLY(Thunder);

    StereoSample next() noexcept;

private:
    void startRoll() noexcept;
};

struct Storm {
    static constexpr float kWindLevel = 0.35f;

    Rain rain;
    Thunder thunder;
    Wind wind;

    explicit Storm(Random& parent);
    CORVE_SOUND_MOVE_ONLY(Storm);

    StereoSample next() noexcept;
};

} // namespace corve
