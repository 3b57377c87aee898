// Stream: running water.
//
//   Stream stream(parent)  derives its generators from `parent` (advanced)
//   stream.next()          one stereo frame
//
// A band of pink noise whose centre (650..1500 Hz, retuned every 32 frames) and level wander, a
// faint white hiss above 3200 Hz, and two Poisson event streams whose rates follow the flow
// (0.7..1.2): small rising bubbles, 75 per second at flow 1 (sine chirps, log-uniform 380..2600
// Hz, lower ones louder and longer by sqrt(1000 / f)), and gurgles, 14 per second (ringing
// band-passes, 300..1400 Hz, Q 6..16). An event that finds its pool full is lost and costs no
// random draws.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"
#include "Corve/sound/dsp/Voices.hpp"

namespace corve {

struct Stream {
    static constexpr float kBubbleRate = 75.0f; // per second at flow 1
    static constexpr float kGurgleRate = 14.0f;
    static constexpr int kBubbleVoices = 32;
    static constexpr int kGurgleVoices = 10;

    Random rng; // event timing, bubble and gurgle parameters, and the gurgles' noise
    StereoNoise<PinkNoise> bed;
    StereoNoise<WhiteNoise> hiss;
    StereoSVF bedFilter;  // band-pass per channel
    StereoSVF hissFilter; // high-pass per channel
    Wander flow;          // amount of water: bed level and event rates
    Wander color;         // centre of the bed band in Hz
    ControlTick control;
    VoicePool<Bubble> bubbles;
    VoicePool<Resonance> gurgles;
    EventClock bubbleClock; // starts at 1: the first frame fires both clocks
    EventClock gurgleClock;

    explicit Stream(Random& parent);
    CORVE_SOUND_MOVE_ONLY(Stream);

    StereoSample next() noexcept;

private:
    void startBubble(Bubble& voice) noexcept;
    void startGurgle(Resonance& voice) noexcept;
};

} // namespace corve
