// Cafe: the talkers and their syllables, the cups and clinks, and the cafe mix.
#include "Corve/sound/scapes/Cafe.hpp"

#include "Corve/sound/dsp/Lanes.hpp"

#include <cstdint>
#include <cstring>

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

// Runs on control ticks, so targets set by beginSyllable reach the filters one smoother step at a
// time. The Q values repeat those the filters are built with.
void Talker::retuneFormants() noexcept {
    const float f1 = firstSmoother.next(firstTarget);
    const float f2 = secondSmoother.next(secondTarget);
    firstFormant.set(f1, 3.0f);
    secondFormant.set(f2, 4.0f);
}

void Talker::beginSyllable() noexcept {
    if (syllables == 0) {
        // A draw of 25 leaves remainder 1 and gives a phrase of 4 syllables.
        syllables = static_cast<int>(rng.next() % 12 + 3);
    }
    // From here the count means syllables still to come, which the pitch below and the choice of
    // gap in endSyllable rely on.
    syllables -= 1;
    position = 0;
    length = intervalSamples(rng.uniform(0.09f, 0.28f));
    loudness = rng.uniform(0.4f, 1.0f);
    // A uniform power of a ratio spreads the formant evenly in pitch rather than in Hz: before
    // voice scaling, 0 gives 300, 0.5 about 505 and 1 gives 850.
    firstTarget = 300.0f * fpow(2.8333333f, rng.uniform()) * voice;
    secondTarget = 900.0f * fpow(2.5555556f, rng.uniform()) * voice;
    // Early syllables of a phrase sit higher and the last fall toward the base pitch.
    pitch = (1.0f + 0.04f * static_cast<float>(syllables)) * basePitch * rng.uniform(0.92f, 1.08f);
    buzzStep = pitch / kSampleRateF;
}

void Talker::endSyllable() noexcept {
    // Pins position / length to exactly 1, so the envelope worked out after this call is zero. A
    // positive silence must follow, because beginSyllable runs only when one counts down to 0.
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
        // The low bit with 2 set gives 2 or 3. A new cup replaces any clinks still owed to the
        // last one.
        taps = u < 0.35f ? static_cast<int>((rng.next() & 1) | 2) : 1;
        // Makes the first clink due in this same frame, as the step below takes the countdown to
        // -1.
        tapCountdown = 0;
    }
    if (taps > 0) {
        tapCountdown -= 1;
        // A due clink waits, drawing nothing, until a voice is free.
        if (tapCountdown <= 0 && clinks.hasIdleVoice()) {
            taps -= 1;
            tapCountdown = intervalSamples(rng.uniform(0.12f, 0.25f));
            // Each value is drawn in its own statement because C++ leaves the order of argument
            // evaluation open, which would leave the order of the draws open too.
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
    return aroundVoices(voices);
}

// Advances the clink clock, room tone, filters and reverb by one frame, so it must run exactly
// once per frame. next() and render() both end here.
StereoSample Cafe::aroundVoices(StereoSample voices) noexcept {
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

namespace {

// Rounds up so a partly filled last group is counted: with four lanes, (7 + 3) / 4 gives 2 groups.
constexpr std::size_t kGroups = (Cafe::kTalkers + kLaneWidth - 1) / kLaneWidth;

// parabolicShape on each lane.
Lanes shapeOf(Lanes x) noexcept {
    // Approximates sin(pi x) for x from -1 to 1. At 0.25 the parabola gives 0.75, and the
    // correction below brings it to about 0.708 against a true 0.707.
    const Lanes y = 4.0f * x * (1.0f - magnitude(x));
    return y + 0.225f * (y * magnitude(y) - y);
}

// The state a talker's frame carries to the next, a lane per talker (the lanes past the last
// talker idle at zero), taken from the talkers before a run and handed back after it.
struct TalkerLanes {
    Lanes gain{}, gainRate{};
    Lanes phase{}, step{};
    Lanes buzz{}, buzzRate{};
    PinkLanes noise;
    SVFLanes firstFormant;
    SVFLanes secondFormant;
    Lanes panLeft{}, panRight{};
    Lanes loudness{};
};

} // namespace

// Splits each frame in three: branches and random draws go talker by talker, the sample arithmetic
// runs on lanes, and aroundVoices finishes the mix. To match next() bit for bit, the lanes must
// keep the scalar order of operations, since rounding depends on it.
void Cafe::render(float* left, float* right, std::size_t count) noexcept {
    std::array<TalkerLanes, kGroups> lanes{};
    for (std::size_t i = 0; i < kTalkers; ++i) {
        const Talker& t = talkers[i];
        TalkerLanes& l = lanes[i / kLaneWidth];
        const std::size_t j = i % kLaneWidth;
        l.gain[j] = t.gain.value;
        l.gainRate[j] = t.gain.coefficient;
        l.phase[j] = t.buzzPhase;
        l.step[j] = t.buzzStep;
        l.buzz[j] = t.buzzFilter.state;
        l.buzzRate[j] = t.buzzFilter.coefficient;
        l.noise.take(j, t.noise);
        l.firstFormant.take(j, t.firstFormant);
        l.secondFormant.take(j, t.secondFormant);
        l.panLeft[j] = t.pan.left;
        l.panRight[j] = t.pan.right;
        l.loudness[j] = t.loudness;
    }

    constexpr std::size_t kLanes = kGroups * kLaneWidth;
    for (std::size_t n = 0; n < count; ++n) {
        // Each talker's syllables, formant glides and noise draw, as Talker::next takes them.
        alignas(16) std::array<float, kLanes> position{};
        alignas(16) std::array<float, kLanes> length{};
        alignas(16) std::array<std::int32_t, kLanes> speaking{};
        alignas(16) std::array<float, kLanes> white{};
        // Silent and spare lanes then divide 0 by 1 instead of 0 by 0.
        length.fill(1.0f);
        for (std::size_t i = 0; i < kTalkers; ++i) {
            Talker& t = talkers[i];
            TalkerLanes& l = lanes[i / kLaneWidth];
            const std::size_t j = i % kLaneWidth;
            if (t.silence > 0) {
                t.silence -= 1;
                if (t.silence == 0) {
                    t.beginSyllable();
                    // The lanes make the sound during a run, so a new syllable's step and loudness
                    // must be copied in. Its formant targets arrive through the tuning below.
                    l.step[j] = t.buzzStep;
                    l.loudness[j] = t.loudness;
                }
            } else {
                t.position += 1;
                if (t.position >= t.length) {
                    t.endSyllable();
                }
                // A selected lane has all its bits set, which is -1. The frame that begins a
                // syllable stays at 0, as Talker::envelope returns 0 there.
                speaking[i] = -1;
                position[i] = static_cast<float>(t.position);
                length[i] = static_cast<float>(t.length);
            }
            if (t.control.tick()) {
                t.retuneFormants();
                l.firstFormant.tune(j, t.firstFormant);
                l.secondFormant.tune(j, t.secondFormant);
            }
            white[i] = 2.0f * t.noise.rng.uniform() - 1.0f;
        }

        alignas(16) std::array<float, kLanes> voiceLeft;
        alignas(16) std::array<float, kLanes> voiceRight;
        for (std::size_t g = 0; g < kGroups; ++g) {
            TalkerLanes& l = lanes[g];
            const std::size_t at = g * kLaneWidth;
            LaneMask talking;
            std::memcpy(&talking, speaking.data() + at, sizeof talking);
            const Lanes t = loadLanes(position.data() + at) / loadLanes(length.data() + at);
            // Halfway through a syllable t - 1 is -0.5, where shapeOf gives -1, so e peaks at the
            // full loudness.
            const Lanes e = selectLanes(talking, l.loudness * -shapeOf(t - 1.0f), Lanes{});
            l.gain += (e - l.gain) * l.gainRate;

            l.phase += l.step;
            // Conversion to integer truncates, so a phase of 1.3 has a whole part of 1 and wraps
            // to 0.3.
            const Lanes whole = __builtin_convertvector(__builtin_convertvector(l.phase, LaneMask), Lanes);
            l.phase = selectLanes(l.phase >= 1.0f, l.phase - whole, l.phase);
            l.buzz += (2.0f * l.phase - 1.0f - l.buzz) * l.buzzRate;
            const Lanes buzz = l.buzz * 1.4f;

            const Lanes x = l.noise.next(loadLanes(white.data() + at)) * 0.9f + buzz;
            const Lanes first = l.firstFormant.bandpass(x);
            const Lanes y = first + 0.5f * l.secondFormant.bandpass(x);
            const Lanes voiced = y * l.gain;
            storeLanes(voiceLeft.data() + at, voiced * l.panLeft);
            storeLanes(voiceRight.data() + at, voiced * l.panRight);
        }

        StereoSample voices;
        // Adds in index order, as next() does, because float sums depend on order, and leaves out
        // the spare lanes.
        for (std::size_t i = 0; i < kTalkers; ++i) {
            voices.left += voiceLeft[i];
            voices.right += voiceRight[i];
        }
        const StereoSample out = aroundVoices(voices);
        left[n] = out.left;
        right[n] = out.right;
    }

    for (std::size_t i = 0; i < kTalkers; ++i) {
        Talker& t = talkers[i];
        const TalkerLanes& l = lanes[i / kLaneWidth];
        const std::size_t j = i % kLaneWidth;
        // Hands back what the lanes advanced, or the next call would resume from the state before
        // this run. Syllable counters, step and loudness were changed in the talkers themselves.
        t.gain.value = l.gain[j];
        t.buzzPhase = l.phase[j];
        t.buzzFilter.state = l.buzz[j];
        l.noise.give(j, t.noise);
        l.firstFormant.give(j, t.firstFormant);
        l.secondFormant.give(j, t.secondFormant);
    }
}

} // namespace corve
