// Wind: the gusts, tone and drift of the wind.
#include "Corve/sound/scapes/Wind.hpp"

#include <cmath>

namespace corve {

// Member order is draw order: the two noises (two children each), then one child per wanderer
// in the order gust, tone, left drift, right drift.
Wind::Wind(Random& parent) noexcept
    : source(parent, 0.1f),
      lowSource(parent, 0.4f),
      low(kRumbleCutoff, kRumbleQ),
      gust(parent.child(), 0.15f, 1.0f, 1.5f, 6.0f, 1.4f),
      tone(parent.child(), 280.0f, 620.0f, 4.0f, 10.0f, 3.0f),
      leftDrift(parent.child(), 0.85f, 1.2f, 2.0f, 6.0f, 1.5f),
      rightDrift(parent.child(), 0.85f, 1.2f, 2.0f, 6.0f, 1.5f) {}

StereoSample Wind::next() noexcept {
    const float g = gust.next();
    const float t = tone.next();
    const float dl = leftDrift.next();
    const float dr = rightDrift.next();

    if (control.tick()) {
        const float centre = t * (1.0f + g);
        const float q = 0.9f + 2.2f * (g * g);
        leftBand.set(dl * centre, q);
        rightBand.set(dr * centre, q);
    }

    const StereoSample noise = source.next();
    const float bandLeft = leftBand.bandpass(noise.left);
    const float bandRight = rightBand.bandpass(noise.right);
    const StereoSample rumble = low.lowpass(lowSource.next());

    const float bandGain = 2.2f * g * std::sqrt(g);
    const float lowGain = 0.25f + 0.55f * g;
    return {bandLeft * bandGain + rumble.left * lowGain, bandRight * bandGain + rumble.right * lowGain};
}

} // namespace corve
