// Modulators: the control-side building blocks of the generators.
//
//   Smoother s(start, seconds)   value += (target - value) * smoothingRate(seconds) per next(target)
//   ControlTick                  tick() is true on every 32nd call (recompute tunings then)
//   EventClock c(countdown)      tick(rng, min, max): fires when the countdown runs out and reloads
//                                it with a uniform interval in min..max seconds;
//                                tickExponential(rng, rate): Poisson events, `rate` per second.
//                                Draws happen only when it fires. A clock built with 1 fires on
//                                its first tick.
//   Decay d(level, seconds)      next(): value *= decayCoefficient(seconds); below 1e-5 it is 0
//   Pan p(position)              equal-power gains for -1 (left) .. +1 (right)
//   Wander w(rng, low, high, minInterval, maxInterval, seconds)
//                                random walk: a new target in low..high every minInterval..
//                                maxInterval seconds (target drawn first, interval second),
//                                approached with a Smoother of `seconds`
//
// The order of random draws is part of each type's contract: the same seed must give the same
// sound. Plain values with public fields; no allocation.
#pragma once

#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <cstdint>

namespace corve {

struct Smoother {
    float value = 0.0f;
    float coefficient = 0.0f;

    Smoother() noexcept = default;
    Smoother(float start, float seconds) noexcept : value(start), coefficient(smoothingRate(seconds)) {}
    CORVE_SOUND_MOVE_ONLY(Smoother);

    float next(float target) noexcept {
        value += (target - value) * coefficient;
        return value;
    }
};

struct ControlTick {
    int counter = 0;

    ControlTick() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(ControlTick);

    bool tick() noexcept {
        counter = (counter + 1) & 31;
        return counter == 0;
    }
};

struct EventClock {
    std::int64_t countdown = 0;

    EventClock() noexcept = default;
    explicit EventClock(std::int64_t initialCountdown) noexcept : countdown(initialCountdown) {}
    CORVE_SOUND_MOVE_ONLY(EventClock);

    bool tick(Random& rng, float minSeconds, float maxSeconds) noexcept {
        countdown -= 1;
        if (countdown > 0) {
            return false;
        }
        countdown = intervalSamples(rng.uniform(minSeconds, maxSeconds));
        return true;
    }

    bool tickExponential(Random& rng, float rate) noexcept {
        countdown -= 1;
        if (countdown > 0) {
            return false;
        }
        const float u = rng.uniform();
        const float l = u > 0.000001f ? flog(u) : -13.8155107f;
        const float r = rate > 0.001f ? rate : 0.001f;
        // (l / r) * -48000 == -(l / r) * 48000 exactly: only the sign flips.
        countdown = intervalSamples(-(l / r));
        return true;
    }
};

struct Decay {
    float value = 0.0f;
    float coefficient = 0.0f;

    Decay() noexcept = default;
    Decay(float level, float seconds) noexcept : value(level), coefficient(decayCoefficient(seconds)) {}
    CORVE_SOUND_MOVE_ONLY(Decay);

    float next() noexcept {
        value *= coefficient;
        if (value < 0.00001f) {
            value = 0.0f;
        }
        return value;
    }
};

struct Pan {
    float left = 0.707106829f;
    float right = 0.707106769f;

    Pan() noexcept = default;
    explicit Pan(float position) noexcept;
    CORVE_SOUND_MOVE_ONLY(Pan);
};

struct Wander {
    Random rng;
    Smoother smoother;
    float target = 0.0f;
    std::int64_t countdown = 0;
    float low = 0.0f;
    float high = 0.0f;
    float minInterval = 0.0f;
    float maxInterval = 0.0f;

    Wander(Random generator, float lowValue, float highValue, float minIntervalSeconds, float maxIntervalSeconds,
           float seconds) noexcept;
    CORVE_SOUND_MOVE_ONLY(Wander);

    float next() noexcept {
        countdown -= 1;
        if (countdown <= 0) {
            target = rng.uniform(low, high);
            countdown = intervalSamples(rng.uniform(minInterval, maxInterval));
        }
        return smoother.next(target);
    }
};

} // namespace corve
