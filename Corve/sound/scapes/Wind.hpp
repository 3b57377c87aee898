// Wind: the "wind" soundscape, and at 0.35 of its level part of the storm.
//
//   Wind wind(parent)      derives its noises and four wanderers from `parent` (advanced)
//   wind.next()            one stereo frame
//
// Pink noise through one resonant band-pass per channel whose centre follows a slowly drifting
// tone and rises with the gusts, over a brown-noise rumble that swells with them too:
//   gust g in 0.15..1, tone t in 280..620 Hz, a drift factor per channel in 0.85..1.2;
//   every 32 frames: centre = t (1 + g), Q = 0.9 + 2.2 g^2, each band at drift * centre;
//   out = band * 2.2 g sqrt(g) + rumble * (0.25 + 0.55 g)
// A strong gust opens the bands up to twice the tone, narrows them and lifts them with g^1.5;
// a lull leaves them broad and quiet near the tone. The wind owns no generator of its own: its
// randomness lives in the noises and the wanderers.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

namespace corve {

struct Wind {
    static constexpr float kRumbleCutoff = 180.0f;
    static constexpr float kRumbleQ = 0.6f;

    StereoNoise<PinkNoise> source;
    StereoNoise<BrownNoise> lowSource;
    SVF leftBand; // default tuning until the first control update
    SVF rightBand;
    StereoSVF low;
    Wander gust;      // strength of the wind
    Wander tone;      // base centre frequency in Hz
    Wander leftDrift; // per-channel frequency factors
    Wander rightDrift;
    ControlTick control;

    explicit Wind(Random& parent) noexcept;
    CORVE_SOUND_MOVE_ONLY(Wind);

    StereoSample next() noexcept;
};

} // namespace corve
