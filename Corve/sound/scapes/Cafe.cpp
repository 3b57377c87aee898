// Cafe: the talkers and their syllables, the cups and clinks, and the cafe mix.
#include "Corve/sound/scapes/Cafe.hpp"

#include <bit>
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
    return aroundVoices(voices);
}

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

// Four talkers side by side: element-wise single-precision operations, each the same as the
// scalar one, so every talker's samples keep their bits.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t kWidth = 4;
constexpr std::size_t kGroups = (Cafe::kTalkers + kWidth - 1) / kWidth;

Lanes lanesOf(const float* values) noexcept {
    Lanes v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

Lanes select(LaneMask mask, Lanes yes, Lanes no) noexcept {
    return std::bit_cast<Lanes>((mask & std::bit_cast<LaneMask>(yes)) | (~mask & std::bit_cast<LaneMask>(no)));
}

Lanes magnitude(Lanes x) noexcept { return std::bit_cast<Lanes>(std::bit_cast<LaneMask>(x) & 0x7FFFFFFF); }

// parabolicShape on each lane.
Lanes shapeOf(Lanes x) noexcept {
    const Lanes y = 4.0f * x * (1.0f - magnitude(x));
    return y + 0.225f * (y * magnitude(y) - y);
}

// The state a talker's frame carries from one to the next, a lane per talker (the last lanes of
// the last group idle at zero), taken from the talkers before a run and handed back after it.
struct TalkerLanes {
    Lanes gain{}, gainRate{};
    Lanes phase{}, step{};
    Lanes buzz{}, buzzRate{};
    Lanes b0{}, b1{}, b2{}, b3{}, b4{}, b5{}, b6{};
    Lanes firstIc1{}, firstIc2{}, firstK{}, firstA1{}, firstA2{}, firstA3{};
    Lanes secondIc1{}, secondIc2{}, secondK{}, secondA1{}, secondA2{}, secondA3{};
    Lanes panLeft{}, panRight{};
    Lanes loudness{};
};

void tuneLane(std::array<TalkerLanes, kGroups>& lanes, std::size_t i, const Talker& t) noexcept {
    TalkerLanes& l = lanes[i / kWidth];
    const std::size_t j = i % kWidth;
    l.firstK[j] = t.firstFormant.k;
    l.firstA1[j] = t.firstFormant.a1;
    l.firstA2[j] = t.firstFormant.a2;
    l.firstA3[j] = t.firstFormant.a3;
    l.secondK[j] = t.secondFormant.k;
    l.secondA1[j] = t.secondFormant.a1;
    l.secondA2[j] = t.secondFormant.a2;
    l.secondA3[j] = t.secondFormant.a3;
}

} // namespace

void Cafe::render(float* left, float* right, std::size_t count) noexcept {
    std::array<TalkerLanes, kGroups> lanes{};
    for (std::size_t i = 0; i < kTalkers; ++i) {
        const Talker& t = talkers[i];
        TalkerLanes& l = lanes[i / kWidth];
        const std::size_t j = i % kWidth;
        l.gain[j] = t.gain.value;
        l.gainRate[j] = t.gain.coefficient;
        l.phase[j] = t.buzzPhase;
        l.step[j] = t.buzzStep;
        l.buzz[j] = t.buzzFilter.state;
        l.buzzRate[j] = t.buzzFilter.coefficient;
        l.b0[j] = t.noise.b0;
        l.b1[j] = t.noise.b1;
        l.b2[j] = t.noise.b2;
        l.b3[j] = t.noise.b3;
        l.b4[j] = t.noise.b4;
        l.b5[j] = t.noise.b5;
        l.b6[j] = t.noise.b6;
        l.firstIc1[j] = t.firstFormant.ic1;
        l.firstIc2[j] = t.firstFormant.ic2;
        l.secondIc1[j] = t.secondFormant.ic1;
        l.secondIc2[j] = t.secondFormant.ic2;
        l.panLeft[j] = t.pan.left;
        l.panRight[j] = t.pan.right;
        l.loudness[j] = t.loudness;
        tuneLane(lanes, i, t);
    }

    for (std::size_t n = 0; n < count; ++n) {
        // Each talker's syllables, formant glides and noise draw, as Talker::next takes them.
        alignas(16) std::array<float, kGroups * kWidth> position{};
        alignas(16) std::array<float, kGroups * kWidth> length{};
        alignas(16) std::array<std::int32_t, kGroups * kWidth> speaking{};
        alignas(16) std::array<float, kGroups * kWidth> white{};
        length.fill(1.0f);
        for (std::size_t i = 0; i < kTalkers; ++i) {
            Talker& t = talkers[i];
            if (t.silence > 0) {
                t.silence -= 1;
                if (t.silence == 0) {
                    t.beginSyllable();
                    lanes[i / kWidth].step[i % kWidth] = t.buzzStep;
                    lanes[i / kWidth].loudness[i % kWidth] = t.loudness;
                }
            } else {
                t.position += 1;
                if (t.position >= t.length) {
                    t.endSyllable();
                }
                speaking[i] = -1;
                position[i] = static_cast<float>(t.position);
                length[i] = static_cast<float>(t.length);
            }
            if (t.control.tick()) {
                t.retuneFormants();
                tuneLane(lanes, i, t);
            }
            white[i] = 2.0f * t.noise.rng.uniform() - 1.0f;
        }

        alignas(16) std::array<float, kGroups * kWidth> voiceLeft;
        alignas(16) std::array<float, kGroups * kWidth> voiceRight;
        for (std::size_t g = 0; g < kGroups; ++g) {
            TalkerLanes& l = lanes[g];
            LaneMask talking;
            std::memcpy(&talking, speaking.data() + g * kWidth, sizeof talking);
            const Lanes t = lanesOf(position.data() + g * kWidth) / lanesOf(length.data() + g * kWidth);
            const Lanes e = select(talking, l.loudness * -shapeOf(t - 1.0f), Lanes{});
            l.gain += (e - l.gain) * l.gainRate;

            l.phase += l.step;
            l.phase =
                select(l.phase >= 1.0f,
                       l.phase - __builtin_convertvector(__builtin_convertvector(l.phase, LaneMask), Lanes), l.phase);
            l.buzz += (2.0f * l.phase - 1.0f - l.buzz) * l.buzzRate;
            const Lanes buzz = l.buzz * 1.4f;

            const Lanes w = lanesOf(white.data() + g * kWidth);
            l.b0 = 0.99886f * l.b0 + 0.0555179f * w;
            l.b1 = 0.99332f * l.b1 + 0.0750759f * w;
            l.b2 = 0.969f * l.b2 + 0.153852f * w;
            l.b3 = 0.8665f * l.b3 + 0.3104856f * w;
            l.b4 = 0.55f * l.b4 + 0.5329522f * w;
            l.b5 = -0.7616f * l.b5 - 0.016898f * w;
            const Lanes pink = l.b0 + l.b1 + l.b2 + l.b3 + l.b4 + l.b5 + l.b6 + 0.5362f * w;
            l.b6 = 0.115926f * w;
            const Lanes x = pink * 0.13f * 0.9f + buzz;

            Lanes h = x - l.firstIc2;
            Lanes band = l.firstA1 * l.firstIc1 + l.firstA2 * h;
            Lanes low = l.firstIc2 + l.firstA2 * l.firstIc1 + l.firstA3 * h;
            l.firstIc1 = 2.0f * band - l.firstIc1;
            l.firstIc2 = 2.0f * low - l.firstIc2;
            const Lanes first = l.firstK * band;

            h = x - l.secondIc2;
            band = l.secondA1 * l.secondIc1 + l.secondA2 * h;
            low = l.secondIc2 + l.secondA2 * l.secondIc1 + l.secondA3 * h;
            l.secondIc1 = 2.0f * band - l.secondIc1;
            l.secondIc2 = 2.0f * low - l.secondIc2;
            const Lanes y = first + 0.5f * (l.secondK * band);

            const Lanes voiced = y * l.gain;
            const Lanes outLeft = voiced * l.panLeft;
            const Lanes outRight = voiced * l.panRight;
            std::memcpy(voiceLeft.data() + g * kWidth, &outLeft, sizeof outLeft);
            std::memcpy(voiceRight.data() + g * kWidth, &outRight, sizeof outRight);
        }

        StereoSample voices;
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
        const TalkerLanes& l = lanes[i / kWidth];
        const std::size_t j = i % kWidth;
        t.gain.value = l.gain[j];
        t.buzzPhase = l.phase[j];
        t.buzzFilter.state = l.buzz[j];
        t.noise.b0 = l.b0[j];
        t.noise.b1 = l.b1[j];
        t.noise.b2 = l.b2[j];
        t.noise.b3 = l.b3[j];
        t.noise.b4 = l.b4[j];
        t.noise.b5 = l.b5[j];
        t.noise.b6 = l.b6[j];
        t.firstFormant.ic1 = l.firstIc1[j];
        t.firstFormant.ic2 = l.firstIc2[j];
        t.secondFormant.ic1 = l.secondIc1[j];
        t.secondFormant.ic2 = l.secondIc2[j];
    }
}

} // namespace corve
