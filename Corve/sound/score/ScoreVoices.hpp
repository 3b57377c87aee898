// ScoreVoices: the instruments of the onboarding score.
//
//   noteStep(n)              phase step of MIDI note n: 440 * 2^((n - 69) / 12) / 48000
//   bandLimitedSaw(p, dt)    saw 2p - 1 with a two-sample polynomial correction of its step
//                            (PolyBLEP), for a phase p in [0, 1) advancing by dt
//   PadVoice                 one sustained chord note: three saws detuned by 5..9 cents, the flat
//                            one leaning left, the sharp one right, the centre one in both.
//                            start(note, level, attack, rng) retargets a sounding pad without a
//                            click; a silent one draws new phases (3 u) and a pan (1 u) first;
//                            every start draws the detune (1 u). release(seconds) fades it to 0.
//   Drone(rng, root)         root and fifth as slowly beating sine pairs over a low-passed saw,
//                            breathing through a Wander (a child of rng); the owner retunes
//                            `filter` every 32 samples
//   Tine                     two-operator FM bell, a Voice for VoicePool; the owner starts it
//                            with start(note, level, u1, u2): u1 < 0.3 gives the bright, longer
//                            variant, u2 the pan
//   HoldVoice                swells, brightens and trembles with the press-and-hold amount;
//                            resolve() latches it and lets a held voice ring out a semitone lower
//
// All per-sample work uses the parabolic sine and the saw correction: no library call per sample
// (the hold voice's pitch and filter are retuned every 32 samples). Plain values; nothing here
// allocates.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace corve {

inline float noteStep(float note) noexcept { return 440.0f * fexp2((note - 69.0f) / 12.0f) / kSampleRateF; }

inline float bandLimitedSaw(float phase, float step) noexcept {
    float s = 2.0f * phase - 1.0f;
    if (phase < step) {
        const float t = phase / step;
        s = s - (2.0f * t - t * t - 1.0f);
    } else if (phase > 1.0f - step) {
        const float t = (phase - 1.0f) / step;
        s = s - (t * t + 2.0f * t + 1.0f);
    }
    return s;
}

struct PadVoice {
    static constexpr float kSilence = 0.0001f;

    float note = 0.0f;
    bool isReleasing = false;
    float level = 0.0f;
    float target = 0.0f;
    float coefficient = 0.0f;
    std::array<float, 3> phases{};
    std::array<float, 3> increments{};
    Pan pan;

    PadVoice() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(PadVoice);

    bool isSounding() const noexcept { return target > 0.0f || level > kSilence; }

    void start(float newNote, float newLevel, float attackSeconds, Random& rng) noexcept;
    void release(float seconds) noexcept;

    StereoSample next() noexcept {
        level += (target - level) * coefficient;
        if (target == 0.0f && level < kSilence) {
            level = 0.0f;
        }
        float s[3];
        for (std::size_t i = 0; i < 3; ++i) {
            phases[i] += increments[i];
            wrapPhase(phases[i]);
            s[i] = bandLimitedSaw(phases[i], increments[i]);
        }
        const float centre = 0.7f * level * s[1];
        const float left = 0.5f * level * 1.414f * pan.left * (s[0] + 0.35f * s[2]) + centre;
        const float right = 0.5f * level * 1.414f * pan.right * (s[2] + 0.35f * s[0]) + centre;
        return {left, right};
    }
};

struct Drone {
    // Each sine pair is detuned by this phase step either way: a beat of about 0.24 Hz.
    static constexpr float kBeat = 0.0000025f;

    std::array<float, 2> rootPhases{0.0f, 0.37f};
    std::array<float, 2> fifthPhases{0.11f, 0.6f};
    float sawPhase = 0.0f;
    float root;
    float fifth;
    SVF filter;
    Wander breath;

    Drone(Random& rng, float rootNote) noexcept;
    CORVE_SOUND_MOVE_ONLY(Drone);

    StereoSample next(float fifthLevel) noexcept {
        rootPhases[0] += root - kBeat;
        rootPhases[1] += root + kBeat;
        fifthPhases[0] += fifth - kBeat;
        fifthPhases[1] += fifth + kBeat;
        sawPhase += root;
        wrapPhase(rootPhases[0]);
        wrapPhase(rootPhases[1]);
        wrapPhase(fifthPhases[0]);
        wrapPhase(fifthPhases[1]);
        wrapPhase(sawPhase);
        const float lp = filter.lowpass(bandLimitedSaw(sawPhase, root));
        const float b = breath.next();
        const float left = (parabolicSine(rootPhases[0]) + fifthLevel * parabolicSine(fifthPhases[0]) + 0.45f * lp) * b;
        const float right =
            (parabolicSine(rootPhases[1]) + fifthLevel * parabolicSine(fifthPhases[1]) + 0.45f * lp) * b;
        return {left, right};
    }
};

struct Tine {
    bool isActive = false;
    float carrier = 0.0f;
    float modulator = 0.0f;
    float carrierStep = 0.0f;
    float modulatorStep = 0.0f;
    Decay index; // modulation depth in cycles
    Decay envelope;
    float attack = 0.0f;
    float attackStep = 0.0f;
    Pan pan;

    Tine() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(Tine);

    // variant and panDraw are two uniform draws of the owner, taken only once a tine is free.
    void start(float note, float level, float variant, float panDraw) noexcept;

    StereoSample next(Random&) noexcept {
        attack = std::min(1.0f, attack + attackStep);
        modulator += modulatorStep;
        carrier += carrierStep;
        wrapPhase(modulator);
        wrapPhase(carrier);
        const float i = index.next();
        const float e = envelope.next();
        if (e < 0.0001f) {
            isActive = false;
        }
        float q = carrier + i * parabolicSine(modulator);
        q -= std::floor(q);
        const float out = parabolicSine(q) * e * attack;
        return {out * pan.left, out * pan.right};
    }
};

struct HoldVoice {
    static constexpr float kNote = 67.0f;
    static constexpr float kResolvedNote = 66.0f;

    std::array<float, 3> phases{0.0f, 0.3f, 0.7f}; // left saw, right saw, octave sine
    Smoother pitch;                                // MIDI note, stepped every 32 samples
    Smoother gain;
    StereoSVF filter;
    float vibrato = 0.0f;
    ControlTick control;
    Decay resolveEnvelope;
    bool isResolving = false;
    bool isLatched = false;
    float recent = 0.0f; // peak follower of the amplitude
    float recentDecay;
    float increment;

    HoldVoice() noexcept;
    CORVE_SOUND_MOVE_ONLY(HoldVoice);

    // The commit: ignore the hold amount until it drops below 0.05; a voice heard lately rings
    // out from its recent level over 2.2 s, gliding a semitone down with its filter open.
    void resolve() noexcept;

    StereoSample next(float amount) noexcept {
        if (isLatched && amount < 0.05f && !isResolving) {
            isLatched = false;
        }
        float a;
        if (isResolving) {
            a = resolveEnvelope.next();
            recent = std::max(recent * recentDecay, a);
            if (a < 0.0001f) {
                isResolving = false;
                gain = Smoother(0.0f, 0.12f);
            }
        } else {
            a = gain.next(isLatched ? 0.0f : amount);
            recent = std::max(recent * recentDecay, a);
        }
        if (control.tick()) {
            retune(amount);
        }
        if (a <= 0.0001f) {
            return {};
        }
        vibrato += 5.0f / kSampleRateF;
        wrapPhase(vibrato);
        const float dt = increment * (1.0f + 0.003f * amount * parabolicSine(vibrato));
        phases[0] += 0.997f * dt;
        phases[1] += 1.003f * dt;
        phases[2] += 2.0f * dt;
        wrapPhase(phases[0]);
        wrapPhase(phases[1]);
        wrapPhase(phases[2]);
        const float octave = 0.25f * parabolicSine(phases[2]);
        const float left = 0.5f * bandLimitedSaw(phases[0], dt) + octave;
        const float right = 0.5f * bandLimitedSaw(phases[1], dt) + octave;
        const StereoSample out = filter.lowpass(left, right);
        return {out.left * a, out.right * a};
    }

private:
    void retune(float amount) noexcept;
};

} // namespace corve
