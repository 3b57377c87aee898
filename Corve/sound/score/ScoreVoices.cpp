// ScoreVoices: how the pads, drone, tines and the hold voice start, move and end.
#include "Corve/sound/score/ScoreVoices.hpp"

namespace corve {

// Sets the targets, rates and phase steps that the per-sample next() methods follow; no sample is
// computed here. Starting or releasing a pad leaves its level where it is unless the pad was
// silent, so the level glides on from there. The hold voice swaps its smoothed gain for a decaying
// envelope once resolve() finds that it was heard lately.
void PadVoice::start(float newNote, float newLevel, float attackSeconds, Random& rng) noexcept {
    if (!isSounding()) {
        // A fresh note: new phases and place. A sounding pad keeps both, so a held note never clicks.
        phases[0] = rng.uniform();
        phases[1] = rng.uniform();
        phases[2] = rng.uniform();
        pan = Pan(rng.uniform(-0.35f, 0.35f));
        level = 0.0f;
    }
    note = newNote;
    isReleasing = false;
    target = newLevel;
    coefficient = smoothingRate(attackSeconds);
    const float f = noteStep(newNote);
    // Cents over 1200 are octaves, so a draw of 7 gives 2^(7/1200), about 1.00405, and the outer
    // saws sit 7 cents either side of the centre.
    const float ratio = fexp2(rng.uniform(5.0f, 9.0f) / 1200.0f);
    increments = {f / ratio, f, f * ratio};
}

void PadVoice::release(float seconds) noexcept {
    isReleasing = true;
    target = 0.0f;
    coefficient = smoothingRate(seconds);
}

Drone::Drone(Random& rng, float rootNote) noexcept
    : root(noteStep(rootNote)),
      fifth(noteStep(rootNote + 7.0f)),
      filter(160.0f, 0.6f),
      breath(rng.child(), 0.8f, 1.05f, 6.0f, 12.0f, 4.0f) {}

void Tine::start(float note, float level, float variant, float panDraw) noexcept {
    isActive = true;
    carrier = 0.0f;
    modulator = 0.0f;
    attack = 0.0f;
    carrierStep = noteStep(note);
    if (variant < 0.3f) {
        modulatorStep = 3.5f * carrierStep;
        index = Decay(0.14f, 1.2f);
        envelope = Decay(0.7f * level, 4.0f);
        attackStep = 1.0f / 144.0f;
    } else {
        modulatorStep = carrierStep;
        index = Decay(0.22f, 0.35f);
        envelope = Decay(level, 2.8f);
        attackStep = 1.0f / 288.0f;
    }
    pan = Pan(-0.6f + 1.2f * panDraw);
}

HoldVoice::HoldVoice() noexcept
    : pitch(kNote, 0.35f),
      gain(0.0f, 0.12f),
      filter(500.0f, 0.7f),
      recentDecay(decayCoefficient(0.6f)),
      increment(noteStep(kNote)) {}

void HoldVoice::resolve() noexcept {
    // Latched even when nothing was heard, so a press still held at the commit cannot swell the
    // voice again.
    isLatched = true;
    if (recent > 0.01f) {
        isResolving = true;
        resolveEnvelope.value = recent;
        resolveEnvelope.coefficient = decayCoefficient(2.2f);
    }
}

void HoldVoice::retune(float amount) noexcept {
    pitch.next(isResolving ? kResolvedNote : kNote);
    increment = noteStep(pitch.value);
    // Half a press puts the cutoff at 500 + 1300 = 1800 Hz.
    filter.set(isResolving ? 2060.0f : 500.0f + 2600.0f * amount, 0.7f);
}

} // namespace corve
