// Modulators: the equal-power pan and the wandering control value.
#include "Corve/sound/dsp/Modulators.hpp"

#include <utility>

namespace corve {

Pan::Pan(float position) noexcept {
    // Past either end the angle would leave 0..pi/2 and one gain would turn negative, inverting
    // that channel.
    const float p = position <= -1.0f ? -1.0f : (position >= 1.0f ? 1.0f : position);
    const float angle = (p + 1.0f) * kPi * 0.25f;
    left = fcos(angle);
    right = fsin(angle);
}

// Starts at rest midway between low and high; the zero countdown makes the first next() draw a
// target and interval, so construction itself draws nothing.
Wander::Wander(Random generator, float lowValue, float highValue, float minIntervalSeconds, float maxIntervalSeconds,
               float seconds) noexcept
    : rng(std::move(generator)),
      smoother((lowValue + highValue) / 2.0f, seconds),
      target((lowValue + highValue) / 2.0f),
      countdown(0),
      low(lowValue),
      high(highValue),
      minInterval(minIntervalSeconds),
      maxInterval(maxIntervalSeconds) {}

} // namespace corve
