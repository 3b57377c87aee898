// Ocean: the wave cycle and its shape, and the two waves over the hush.
#include "Corve/sound/scapes/Ocean.hpp"

namespace corve {

// Member order is draw order: the wave's own child, then two children for each noise (crash,
// body, foam); the first cycle is drawn from the wave's own generator.
Wave::Wave(Random& parent, float crashBrightness, float startPhase) noexcept
    : rng(parent.child()),
      crashNoise(parent, 0.2f),
      bodyNoise(parent, 0.3f),
      foamNoise(parent, 0.1f),
      crashFilter(300.0f, 0.6f),
      bodyFilter(420.0f, 0.6f),
      foamFilter(2600.0f, 0.6f),
      envelope(0.0f, 0.12f),
      wash(0.0f, 1.1f),
      brightness(crashBrightness),
      phase(startPhase) {
    newCycle();
}

void Wave::newCycle() noexcept {
    const float period = rng.uniform(8.0f, 14.0f);
    increment = 1.0f / (period * kSampleRateF);
    rise = rng.uniform(0.3f, 0.45f);
    strength = rng.uniform(0.55f, 1.0f);
    pan = Pan(rng.uniform(-0.45f, 0.45f));
}

float Wave::shape(float at, float riseFraction) noexcept {
    if (at < riseFraction) {
        const float x = at / riseFraction;
        return x * x * (3.0f - 2.0f * x);
    }
    const float y = (at - riseFraction) / (1.0f - riseFraction);
    return 0.55f * fexp(-14.0f * y) + 0.45f * fexp(-3.2f * y);
}

StereoSample Wave::next() noexcept {
    phase += increment;
    if (phase >= 1.0f) {
        phase -= 1.0f;
        newCycle();
    }

    const float env = envelope.next(shape(phase, rise) * strength);
    const float foamLevel = wash.next(env);

    if (control.tick()) {
        crashFilter.set(220.0f + brightness * (env * env), 0.6f);
    }

    const StereoSample crash = crashFilter.lowpass(crashNoise.next());
    const float crashGain = 1.5f * env;

    const StereoSample white = foamNoise.next();
    const float foamLeft = foamFilter.left.highpass(white.left);
    const float foamRight = foamFilter.right.highpass(white.right);
    const float foamGain = 0.3f * foamLevel;

    const StereoSample bodyOut = bodyFilter.lowpass(bodyNoise.next());
    const float bodyGain = 0.08f + 0.6f * env;

    // 1.414 restores the panned layers' level at the centre.
    return {bodyOut.left * bodyGain + (crash.left * crashGain + foamLeft * foamGain) * pan.left * 1.414f,
            bodyOut.right * bodyGain + (crash.right * crashGain + foamRight * foamGain) * pan.right * 1.414f};
}

Ocean::Ocean(Random& parent) noexcept
    : hushFilter(320.0f, 0.6f),
      near(parent, kNearBrightness, 0.15f),
      far(parent, kFarBrightness, 0.65f),
      hush(parent, 0.3f) {}

StereoSample Ocean::next() noexcept {
    const StereoSample n = near.next();
    const StereoSample f = far.next();
    const StereoSample h = hushFilter.lowpass(hush.next());
    return {n.left + 0.55f * f.left + 0.12f * h.left, n.right + 0.55f * f.right + 0.12f * h.right};
}

} // namespace corve
