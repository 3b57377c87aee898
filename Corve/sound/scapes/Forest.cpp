// Forest: the birds and their calls over the breeze.
#include "Corve/sound/scapes/Forest.hpp"

namespace corve {

// ---- Bird ----

void Bird::start(Random& rng) noexcept {
    isActive = true;
    // The two low bits give 0 to 3, exactly the values that name a call. This must be set first,
    // as chooseCall and timing() depend on it.
    call = static_cast<Call>(rng.next() & 3);
    level = rng.uniform(0.1f, 0.24f);
    pan = Pan(rng.uniform(-0.8f, 0.8f));
    gap = 0;
    chooseCall(rng);
    beginSyllable(rng);
}

void Bird::chooseCall(Random& rng) noexcept {
    // Both draws come before the switch, so each call uses up the same two.
    const std::uint64_t n = rng.next();
    const float u = rng.uniform();
    switch (call) {
    case Call::trill:
        // Gives 6 to 11 syllables: a draw of 10 leaves remainder 4 and gives 10.
        remaining = static_cast<int>(n % 6 + 6);
        baseFrequency = 3800.0f + 1000.0f * u;
        vibratoDepth = 0.0f;
        break;
    case Call::whistle:
        remaining = static_cast<int>((n & 1) | 2);
        baseFrequency = 2300.0f + 700.0f * u;
        vibratoRate = 7.0f;
        vibratoDepth = 0.012f;
        break;
    case Call::chip:
        remaining = static_cast<int>(n % 3 + 3);
        baseFrequency = 4800.0f + 1000.0f * u;
        vibratoDepth = 0.0f;
        break;
    case Call::warble:
        // Setting bit 2 above the two low bits gives 4 to 7.
        remaining = static_cast<int>((n & 3) | 4);
        baseFrequency = 2800.0f + 1200.0f * u;
        vibratoRate = 28.0f;
        vibratoDepth = 0.02f;
        break;
    }
}

void Bird::beginSyllable(Random& rng) noexcept {
    position = 0;
    // The envelope starts from zero, so restarting the tone here makes no audible step.
    // vibratoPhase is left to run on.
    phase = 0.0f;
    amplitude = level * rng.uniform(0.75f, 1.0f);
    // Drawn for every call so the sequence does not depend on the call; the warble ignores it.
    const float jitter = rng.uniform(0.97f, 1.03f);
    length = intervalSamples(rng.uniform(timing().syllableMin, timing().syllableMax));
    switch (call) {
    case Call::trill:
        startFrequency = jitter * baseFrequency;
        endFrequency = 0.8f * startFrequency;
        break;
    case Call::whistle:
        startFrequency = jitter * baseFrequency;
        endFrequency = startFrequency * rng.uniform(0.92f, 1.22f);
        break;
    case Call::chip:
        startFrequency = jitter * baseFrequency;
        endFrequency = 0.65f * startFrequency;
        break;
    case Call::warble:
        // Two independent steps, so the end lies between 0.85 * 0.85, about 0.72, and 1.2 * 1.2 =
        // 1.44 times the base.
        startFrequency = baseFrequency * rng.uniform(0.85f, 1.2f);
        endFrequency = startFrequency * rng.uniform(0.85f, 1.2f);
        break;
    }
}

void Bird::endSyllable(Random& rng) noexcept {
    // The count includes the syllable just finished, so a count of 3 sings three and then frees
    // the voice without another draw.
    remaining -= 1;
    if (remaining <= 0) {
        isActive = false;
        return;
    }
    // The next syllable is set up at once, but next() returns silence, with both phases held,
    // until the gap has run out.
    gap = intervalSamples(rng.uniform(timing().gapMin, timing().gapMax));
    beginSyllable(rng);
}

StereoSample Bird::next(Random& rng) noexcept {
    if (gap > 0) {
        gap -= 1;
        return {};
    }
    const float t = static_cast<float>(position) / static_cast<float>(length);
    // The chip's glide slows towards its end; the others glide linearly.
    const float shape = call == Call::chip ? 1.0f - (1.0f - t) * (1.0f - t) : t;

    // -parabolicShape(2p - 1) follows sin(2 pi p), so at a vibrato phase of 0.25 a whistle's
    // factor peaks at 1.012. A depth of 0 gives 1 whatever the rate.
    const float vibrato = 1.0f - parabolicShape(2.0f * vibratoPhase - 1.0f) * vibratoDepth;
    vibratoPhase += vibratoRate / kSampleRateF;
    wrapPhase(vibratoPhase);

    phase += (startFrequency + (endFrequency - startFrequency) * shape) * vibrato / kSampleRateF;
    wrapPhase(phase);
    const float doubled = 2.0f * phase;
    // phase is below 1, so doubled is below 2 and one subtraction wraps it: 0.7 gives 1.4, then
    // 0.4.
    const float octavePhase = doubled >= 1.0f ? doubled - 1.0f : doubled;
    position += 1;

    // Half-sine over the syllable; a sine with a faint octave above it.
    const float envelope = -parabolicShape(t - 1.0f);
    const float tone = -parabolicShape(2.0f * phase - 1.0f) - 0.08f * parabolicShape(2.0f * octavePhase - 1.0f);

    // Tone and envelope are worked out before this, since endSyllable may rewind position and
    // phase for the next syllable.
    if (position >= length) {
        endSyllable(rng);
    }
    const float out = tone * (envelope * envelope) * amplitude;
    return {out * pan.left, out * pan.right};
}

// ---- Forest ----

Forest::Forest(Random& parent)
    : rng(parent.child()),
      breeze(parent, 0.2f),
      leaves(parent, 0.05f),
      gust(parent.child(), 0.35f, 1.0f, 2.0f, 7.0f, 1.8f),
      rustle(parent.child(), 0.2f, 1.0f, 0.03f, 0.15f, 0.03f),
      birdClock(intervalSamples(rng.uniform(1.5f, 4.0f))) {}

StereoSample Forest::next() noexcept {
    const float g = gust.next();
    // The gust moves each frame, but the cutoff follows only on control ticks: g at 0.35 sets
    // 642.5 Hz and at 1 sets 1130 Hz.
    if (control.tick()) {
        breezeFilter.set(750.0f * g + 380.0f, 0.6f);
    }
    StereoSample b = breezeFilter.lowpass(breeze.next());

    const StereoSample w = leaves.next();
    float leafLeft = leafFilter.left.bandpass(w.left);
    float leafRight = leafFilter.right.bandpass(w.right);

    const float r = rustle.next();

    // Comes before birds.render, so a bird that starts here sounds in this same frame.
    if (birdClock.tick(rng, 3.0f, 11.0f)) {
        birds.startFirstIdle([this](Bird& bird) { bird.start(rng); });
    }

    // Leaves follow the square of the gust, so they all but vanish in calm spells.
    const float leafGain = 0.3f * g * g * r;
    // From a gust of 1 down to 0.35 this falls only from 1.2 to 0.81, while the squared gust in
    // leafGain falls to 0.1225.
    const float breezeGain = 0.6f * g + 0.6f;
    leafLeft *= leafGain;
    leafRight *= leafGain;
    b.left *= breezeGain;
    b.right *= breezeGain;

    const StereoSample song = birdFilter.lowpass(birds.render(rng));
    // The breeze reaches the room only faintly; the birds carry it.
    const StereoSample wet = room.process((song.left + song.right) * 0.5f + (b.left + b.right) * 0.5f * 0.05f);

    return {wet.left * 0.4f + song.left * 0.8f + b.left + leafLeft,
            wet.right * 0.4f + song.right * 0.8f + b.right + leafRight};
}

} // namespace corve
