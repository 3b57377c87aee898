// Cafe: the talkers and their syllables, the cups and clinks, and the cafe mix.
#include "Corve/sound/scapes/Cafe.hpp"

namespace corve {

// ---- Talker ----

Talker::Talker(Random& parent, float voiceSize)
    : rng(parent.child()),
      noise(parent),
      voice(voiceSize),
      basePitch(rng.uniform(0.9f, 1.1f) * 120.0f * (voiceSize * voiceSize)),
      pan(rng.uniform(-0.75f, 0.75f)),
      pitch(basePitch),
      buzzStep(pitch / kSampleRateF),
      // Talkers start at different moments.
      silence(intervalSamples(rng.uniform(0.0f, 2.5f))) {}

void Talker::retuneFormants() noexcept {
    const float f1 = firstSmoother.next(firstTarget);
    const float f2 = secondSmoother.next(secondTarget);
    firstFormant.set(f1, 3.0f);
    secondFormant.set(f2, 4.0f);
}

void Talker::beginSyllable() noexcept {
    if (syllables == 0) {
        syllables = static_cast<int>(rng.next() % 12 + 3);
    }
    syllables -= 1;
    position = 0;
    length = intervalSamples(rng.uniform(0.09f, 0.28f));
    loudness = rng.uniform(0.4f, 1.0f);
    firstTarget = 300.0f * fpow(2.8333333f, rng.uniform()) * voice;
    secondTarget = 900.0f * fpow(2.5555556f, rng.uniform()) * voice;
    // Early syllables of a phrase sit higher and the last fall toward the base pitch.
    pitch = (1.0f + 0.04f * static_cast<float>(syllables)) * basePitch * rng.uniform(0.92f, 1.08f);
    buzzStep = pitch / kSampleRateF;
}

void Talker::endSyllable() noexcept {
    position = length;
    if (syllables > 0) {
        silence = intervalSamples(rng.uniform(0.02f, 0.12f));
    } else {
        silence = intervalSamples(rng.uniform(0.5f, 3.5f));
    }
}

// ---- Cafe ----

Cafe::Cafe(Random& parent)
    : rng(parent.child()),
      talkers{Talker(parent, Talker::kLowerVoice), Talker(parent, Talker::kHigherVoice),
              Talker(parent, Talker::kLowerVoice), Talker(parent, Talker::kHigherVoice),
              Talker(parent, Talker::kLowerVoice), Talker(parent, Talker::kHigherVoice),
              Talker(parent, Talker::kLowerVoice)},
      roomTone(parent, 0.5f),
      clinkClock(intervalSamples(rng.uniform(2.0f, 5.0f))) {}

void Cafe::updateClinks() noexcept {
    if (clinkClock.tick(rng, 3.0f, 11.0f)) {
        tapFrequency = rng.uniform(1900.0f, 3200.0f);
        const float u = rng.uniform();
        taps = u < 0.35f ? static_cast<int>((rng.next() & 1) | 2) : 1;
        tapCountdown = 0;
    }
    if (taps > 0) {
        tapCountdown -= 1;
        // A due clink waits, drawing nothing, until a voice is free.
        if (tapCountdown <= 0 && clinks.hasIdleVoice()) {
            taps -= 1;
            tapCountdown = intervalSamples(rng.uniform(0.12f, 0.25f));
            const float frequency = tapFrequency * rng.uniform(0.98f, 1.02f);
            const float level = rng.uniform(0.04f, 0.09f);
            const float position = rng.uniform(-0.7f, 0.7f);
            clinks.startFirstIdle([&](Clink& clink) { clink.start(rng, frequency, level, position); });
        }
    }
}

StereoSample Cafe::next() noexcept {
    StereoSample voices;
    for (Talker& talker : talkers) {
        const StereoSample s = talker.next();
        voices.left += s.left;
        voices.right += s.right;
    }
    const StereoSample murmur = murmurFilter.lowpass(voices);

    updateClinks();
    const StereoSample c = clinks.render(rng);

    const StereoSample wet = room.process(((murmur.right + c.right) + (murmur.left + c.left)) * 0.5f);

    StereoSample tone = toneFilter.lowpass(roomTone.next());
    tone.left *= 0.35f;
    tone.right *= 0.35f;

    return {tone.left + wet.left * 0.55f + murmur.left * 0.7f + c.left,
            tone.right + wet.right * 0.55f + murmur.right * 0.7f + c.right};
}

} // namespace corve
