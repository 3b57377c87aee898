// Ocean: the wave cycle and its shape, and the two waves over the hush.
#include "Corve/sound/scapes/Ocean.hpp"

#include "Corve/sound/dsp/Lanes.hpp"

#include <array>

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
    // Until this runs, the increment and strength are 0 and the wave would neither move nor sound.
    // It leaves the phase alone, so the first cycle begins part-way through, at startPhase.
    newCycle();
}

// Draws one cycle's settings; the order of the four draws is part of the sound. A period of 10 s
// at 48,000 frames per second gives an increment of 1/480,000.
void Wave::newCycle() noexcept {
    const float period = rng.uniform(8.0f, 14.0f);
    increment = 1.0f / (period * kSampleRateF);
    rise = rng.uniform(0.3f, 0.45f);
    strength = rng.uniform(0.55f, 1.0f);
    // The pan jumps instead of gliding, but at the wrap the shape has decayed to about 0.45
    // e^(-3.2), or 0.018 of its peak.
    pan = Pan(rng.uniform(-0.45f, 0.45f));
}

// Both halves meet at 1 when `at` equals riseFraction, since 0.55 + 0.45 = 1. With a rise of 0.4,
// phase 0.2 gives x = 0.5 and a result of 0.5; phase 0.7 gives y = 0.5 and about 0.09. The
// fraction must lie strictly between 0 and 1, or a division by zero becomes possible; newCycle()
// draws 0.3 to 0.45.
float Wave::shape(float at, float riseFraction) noexcept {
    if (at < riseFraction) {
        const float x = at / riseFraction;
        return x * x * (3.0f - 2.0f * x);
    }
    const float y = (at - riseFraction) / (1.0f - riseFraction);
    return 0.55f * fexp(-14.0f * y) + 0.45f * fexp(-3.2f * y);
}

// Shared by next() and Ocean::render() so that both step the cycle identically. It must run
// exactly once per frame, before the crash filter is used.
float Wave::advance(float& foamLevel) noexcept {
    phase += increment;
    if (phase >= 1.0f) {
        // Subtracting 1 keeps the fraction past the wrap, and once is enough because an increment
        // is far below 1. The new cycle is drawn before the shape is read, so this frame already
        // uses its rise and strength.
        phase -= 1.0f;
        newCycle();
    }

    const float env = envelope.next(shape(phase, rise) * strength);
    // The wash smooths the envelope, which is itself already smoothed, so the foam swells after
    // the crash and lingers behind it.
    foamLevel = wash.next(env);

    if (control.tick()) {
        // Squaring keeps the crash dull until the wave is nearly up: with a brightness of 3600, an
        // envelope of 0.5 opens the filter to 1120 Hz and 1.0 to 3820 Hz.
        crashFilter.set(220.0f + brightness * (env * env), 0.6f);
    }
    return env;
}

// The plain form of the wave's arithmetic. Ocean::render() repeats these gains, filters and sums
// in lanes, so a change here must be made there as well.
StereoSample Wave::next() noexcept {
    float foamLevel = 0.0f;
    const float env = advance(foamLevel);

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

// The start phases lie half a cycle apart, so the two waves do not begin by breaking together;
// after that their separately drawn periods let them drift.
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

namespace {

// Lanes 0 and 1 hold one wave's left and right channels, 2 and 3 the other's.
Lanes swapChannels(Lanes v) noexcept { return __builtin_shufflevector(v, v, 1, 0, 3, 2); }

// StereoNoise's mix of its two generators, on both waves at once: direct * own + cross * other
// (the right channel's sum taken the other way round, which addition leaves the same).
struct PairLanes {
    Lanes direct{}, cross{};

    void take(std::size_t wave, float d, float c) noexcept {
        direct[2 * wave] = direct[2 * wave + 1] = d;
        cross[2 * wave] = cross[2 * wave + 1] = c;
    }
    // For one wave's channels (a, b) this yields (direct * a + cross * b, direct * b + cross * a).
    Lanes mix(Lanes v) const noexcept { return direct * v + cross * swapChannels(v); }
};

} // namespace

// Copies the filter and noise state of both waves into four lanes, runs the frames, then writes
// the state back. Cycles, smoothers, random generators, foam noise and the hush advance in their
// own members throughout. During the loop the members copied into lanes are out of date, so
// nothing may use their running state.
void Ocean::render(float* left, float* right, std::size_t count) noexcept {
    const std::array<Wave*, 2> waves{&near, &far};
    PinkLanes crashNoise;
    PairLanes crashPair, bodyPair, foamPair;
    Lanes level{}, lastInput{}, lastOutput{}; // the body's brown noise and its DC blocker
    SVFLanes crashFilter, bodyFilter, foamFilter;
    for (std::size_t w = 0; w < waves.size(); ++w) {
        const Wave& v = *waves[w];
        crashPair.take(w, v.crashNoise.direct, v.crashNoise.cross);
        bodyPair.take(w, v.bodyNoise.direct, v.bodyNoise.cross);
        foamPair.take(w, v.foamNoise.direct, v.foamNoise.cross);
        for (std::size_t c = 0; c < 2; ++c) {
            // Lane order is near left, near right, far left, far right.
            const std::size_t i = 2 * w + c;
            crashNoise.take(i, c == 0 ? v.crashNoise.left : v.crashNoise.right);
            const BrownNoise& body = c == 0 ? v.bodyNoise.left : v.bodyNoise.right;
            level[i] = body.level;
            lastInput[i] = body.dcBlocker.lastInput;
            lastOutput[i] = body.dcBlocker.lastOutput;
            crashFilter.take(i, c == 0 ? v.crashFilter.left : v.crashFilter.right);
            bodyFilter.take(i, c == 0 ? v.bodyFilter.left : v.bodyFilter.right);
            foamFilter.take(i, c == 0 ? v.foamFilter.left : v.foamFilter.right);
        }
    }

    for (std::size_t n = 0; n < count; ++n) {
        alignas(16) std::array<float, kLaneWidth> crashGain, foamGain, bodyGain, pan, crashWhite, bodyWhite, foam;
        for (std::size_t w = 0; w < waves.size(); ++w) {
            Wave& v = *waves[w];
            float foamLevel = 0.0f;
            const float env = v.advance(foamLevel);
            // advance() tunes the wave's own crash filter, but the lanes filter with a copy, so
            // the new tuning has to be carried over before this frame's crash is filtered. It uses
            // tune() and not take(), as the member's running state is still that of the start of
            // the call.
            if (v.control.counter == 0) {
                crashFilter.tune(2 * w, v.crashFilter.left);
                crashFilter.tune(2 * w + 1, v.crashFilter.right);
            }
            crashGain[2 * w] = crashGain[2 * w + 1] = 1.5f * env;
            foamGain[2 * w] = foamGain[2 * w + 1] = 0.3f * foamLevel;
            bodyGain[2 * w] = bodyGain[2 * w + 1] = 0.08f + 0.6f * env;
            pan[2 * w] = v.pan.left;
            pan[2 * w + 1] = v.pan.right;
            // Only the random draw is made per channel, mapped from 0..1 to -1..1; the pink and
            // brown colouring follows in lanes. Each channel must draw exactly once per frame to
            // stay in step with next().
            crashWhite[2 * w] = 2.0f * v.crashNoise.left.rng.uniform() - 1.0f;
            crashWhite[2 * w + 1] = 2.0f * v.crashNoise.right.rng.uniform() - 1.0f;
            foam[2 * w] = v.foamNoise.left.next();
            foam[2 * w + 1] = v.foamNoise.right.next();
            bodyWhite[2 * w] = 2.0f * v.bodyNoise.left.rng.uniform() - 1.0f;
            bodyWhite[2 * w + 1] = 2.0f * v.bodyNoise.right.rng.uniform() - 1.0f;
        }

        const Lanes crash = crashFilter.lowpass(crashPair.mix(crashNoise.next(loadLanes(crashWhite.data()))));
        const Lanes foamOut = foamFilter.highpass(foamPair.mix(loadLanes(foam.data())));
        // The brown noise is a leaky sum of the white input: each frame keeps 0.9974 of the old
        // level, which stops it from wandering off without bound.
        level = 0.9974f * level + 0.0405f * loadLanes(bodyWhite.data());
        // The DC blocker passes changes and lets a constant offset die away by 0.9975 per frame.
        // It needs the previous input, so lastInput is overwritten only afterwards, and lastOutput
        // is stored before the 1.1 gain.
        const Lanes blocked = level - lastInput + 0.9975f * lastOutput;
        lastInput = level;
        lastOutput = blocked;
        const Lanes bodyOut = bodyFilter.lowpass(bodyPair.mix(blocked * 1.1f));

        // 1.414 restores the panned layers' level at the centre.
        alignas(16) std::array<float, kLaneWidth> waveOut;
        // The terms are grouped as in Wave::next(), because floating-point sums round differently
        // when regrouped and the two paths must agree bit for bit.
        storeLanes(waveOut.data(), bodyOut * loadLanes(bodyGain.data()) +
                                       (crash * loadLanes(crashGain.data()) + foamOut * loadLanes(foamGain.data())) *
                                           loadLanes(pan.data()) * 1.414f);
        const StereoSample h = hushFilter.lowpass(hush.next());
        left[n] = waveOut[0] + 0.55f * waveOut[2] + 0.12f * h.left;
        right[n] = waveOut[1] + 0.55f * waveOut[3] + 0.12f * h.right;
    }

    // Hands the state back so that the following call, to render() or next(), carries on without a
    // click. The direct and cross weights were only read and need no return.
    for (std::size_t w = 0; w < waves.size(); ++w) {
        Wave& v = *waves[w];
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t i = 2 * w + c;
            crashNoise.give(i, c == 0 ? v.crashNoise.left : v.crashNoise.right);
            BrownNoise& body = c == 0 ? v.bodyNoise.left : v.bodyNoise.right;
            body.level = level[i];
            body.dcBlocker.lastInput = lastInput[i];
            body.dcBlocker.lastOutput = lastOutput[i];
            crashFilter.give(i, c == 0 ? v.crashFilter.left : v.crashFilter.right);
            bodyFilter.give(i, c == 0 ? v.bodyFilter.left : v.bodyFilter.right);
            foamFilter.give(i, c == 0 ? v.foamFilter.left : v.foamFilter.right);
        }
    }
}

} // namespace corve
