// Fireplace: the "fireplace" soundscape. A low roar of low-passed brown noise and a breathy band
// of pink noise, both flickering and swelling, under a stream of short crackles and now and then
// a deeper pop, each a ringing noise burst (Resonance) from a pool of 32 voices.
//
//   Fireplace fire(rng);      builds from the mix's construction generator (draws from it)
//   fire.next()               one stereo frame (SoundGenerator); runs updateEvents() first
//   fire.updateEvents()       the per-frame event step: flares, crackles, pops
//
// Crackles come in bursts: every 0.8 to 4.5 s a flare raises `activity` by 0.5 to 2.2, which
// decays with a 0.7 s time constant, and crackles arrive as a Poisson stream of
// 3 + 28 * activity per second. Pops arrive at 0.35 per second, the first after one second.
// A start that finds every voice busy is lost and draws nothing. Building allocates the pool;
// next() never allocates.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"
#include "Corve/sound/dsp/Voices.hpp"

#include <cstddef>

namespace corve {

class Fireplace {
public:
    static constexpr float kSlotGain = 0.952f;
    static constexpr std::size_t kCrackleVoices = 32;
    static constexpr float kActivityDecay = 0.999970257f; // e^(-1 / (0.7 s * 48000)) in float
    static constexpr float kPopRate = 0.35f;

    explicit Fireplace(Random& parent);
    CORVE_SOUND_MOVE_ONLY(Fireplace);

    StereoSample next() noexcept;
    void updateEvents() noexcept;

    // Declaration order is construction order, and so the order of the draws from the parent.
    Random rng;
    StereoNoise<BrownNoise> roar;
    StereoNoise<PinkNoise> breath;
    StereoSVF roarFilter{320.0f, 0.6f};
    StereoSVF breathFilter{750.0f, 0.7f};
    Wander flicker;
    Wander swell;
    VoicePool<Resonance> crackles{kCrackleVoices};
    float activity = 0.0f;
    float activityDecay = kActivityDecay;
    EventClock flareClock{1};
    EventClock crackleClock{1};
    EventClock popClock{48000};
};

static_assert(SoundGenerator<Fireplace>);

} // namespace corve
