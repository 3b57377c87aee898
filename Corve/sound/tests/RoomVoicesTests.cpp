// The room reverb, its lines and buffers, the voice pool and the three voice kinds.
#include "Corve/sound/dsp/Room.hpp"
#include "Corve/sound/dsp/Voices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace corve {
namespace {

// Feeds known inputs to the reverb, its parts and the voices, and compares the output with values
// worked out for 48 kHz. A voice is armed by start(), gives one sample per next(), and clears its
// isActive flag once it is quiet; the pool picks idle voices by that flag. The tests read filter,
// envelope and phase state directly, and compare generator states to prove how many random numbers
// were drawn.
TEST(RoomTest, ImpulseAnswersAfterTheShortestCombOfEachSide) {
    Room room(0.8f, 0.45f);
    int firstLeft = -1;
    int firstRight = -1;
    for (int n = 0; n < 3000; ++n) {
        // A single 1 followed by silence, so the index of the first non-zero output is the length
        // of the shortest path through the room.
        const StereoSample s = room.process(n == 0 ? 1.0f : 0.0f);
        if (firstLeft < 0 && s.left != 0.0f) {
            firstLeft = n;
            // Two allpasses at -1 each keep the sign of the comb's 0.1 echo (scaled by 1 - damping).
            EXPECT_GT(s.left, 0.0f);
        }
        if (firstRight < 0 && s.right != 0.0f) {
            firstRight = n;
        }
    }
    // About 25 ms, with the right side 25 samples later than the left. Any undelayed input in the
    // output would have made both values 0.
    EXPECT_EQ(firstLeft, 1214);
    EXPECT_EQ(firstRight, 1239);
}

TEST(RoomTest, TailDecaysAndStaysFinite) {
    Room room(0.82f, 0.35f);
    double early = 0.0;
    double late = 0.0;
    for (int n = 0; n < 5 * 48000; ++n) {
        // A burst of 480 ones, 10 ms long, then silence.
        const StereoSample s = room.process(n < 480 ? 1.0f : 0.0f);
        ASSERT_TRUE(std::isfinite(s.left) && std::isfinite(s.right));
        // Compares the first second, burst included, with the fifth (samples 192000 to 239999).
        // The samples between count toward neither sum.
        if (n < 48000) {
            early += static_cast<double>(std::fabs(s.left));
        } else if (n >= 4 * 48000) {
            late += static_cast<double>(std::fabs(s.left));
        }
    }
    EXPECT_GT(early, 100.0 * late);
}

TEST(AllpassTest, ImmediateMinusInputThenDelayedEcho) {
    AllpassFilter allpass(3);
    // With a length of 3, an input of 1 comes out at once as -1, after 3 samples as 1 and after 6
    // as 0.5, so what goes round again is halved. These values are exact in binary, which allows
    // exact comparison.
    EXPECT_EQ(allpass.process(1.0f), -1.0f);
    EXPECT_EQ(allpass.process(0.0f), 0.0f);
    EXPECT_EQ(allpass.process(0.0f), 0.0f);
    EXPECT_EQ(allpass.process(0.0f), 1.0f);
    EXPECT_EQ(allpass.process(0.0f), 0.0f);
    EXPECT_EQ(allpass.process(0.0f), 0.0f);
    EXPECT_EQ(allpass.process(0.0f), 0.5f);
}

TEST(SampleBufferTest, StartsZeroed) {
    // A delay line reads slots it has not yet written, so leftover memory contents would become
    // audible.
    SampleBuffer buffer(100000);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0.0f);
    }
}

// Draws the frequency inside the callback; the test below relies on this to show that a dropped
// event leaves the generator untouched.
void startResonance(VoicePool<Resonance>& pool, Random& rng) {
    pool.startFirstIdle([&](Resonance& v) { v.start(rng.uniform(500.0f, 900.0f), 3.0f, 0.5f, 0.02f, 0.0f); });
}

TEST(VoicePoolTest, StartsTheFirstIdleVoiceAndDropsEventsWhenFull) {
    Random rng(4);
    VoicePool<Resonance> pool(3);
    const auto active = [&] {
        std::vector<bool> flags;
        for (const Resonance& v : pool.voices()) {
            flags.push_back(v.isActive);
        }
        return flags;
    };
    startResonance(pool, rng);
    EXPECT_EQ(active(), (std::vector<bool>{true, false, false}));
    startResonance(pool, rng);
    startResonance(pool, rng);
    EXPECT_FALSE(pool.hasIdleVoice());

    // Full: nothing starts and no parameter is drawn.
    const std::uint64_t before = rng.state();
    // This coefficient depends on the tuning, so it would reveal a voice 0 that had been restarted
    // at a new frequency.
    const float firstFrequencyA1 = pool.voices()[0].filter.a1;
    bool called = false;
    EXPECT_FALSE(pool.startFirstIdle([&](Resonance&) { called = true; }));
    EXPECT_FALSE(called);
    startResonance(pool, rng);
    EXPECT_EQ(rng.state(), before);
    EXPECT_EQ(pool.voices()[0].filter.a1, firstFrequencyA1);

    // Voice 1 ends first: the next start lands there, not on a later voice.
    pool.voices()[1].isActive = false;
    startResonance(pool, rng);
    EXPECT_EQ(active(), (std::vector<bool>{true, true, true}));
    EXPECT_NE(rng.state(), before);
}

TEST(VoicePoolTest, RendersOnlyActiveVoicesInOrder) {
    Random rng(2);
    VoicePool<Bubble> empty(0);
    EXPECT_EQ(empty.render(rng), StereoSample{});

    VoicePool<Bubble> pool(4);
    EXPECT_EQ(pool.render(rng), StereoSample{});
    pool.startFirstIdle([](Bubble& b) { b.start(1000.0f, 1.0f, 0.01f, 0.5f, -1.0f); });
    // An unchanged phase shows that idle voices are skipped entirely and not merely left out of
    // the sum.
    const float phaseOfIdle = pool.voices()[1].phase;
    const StereoSample s = pool.render(rng);
    EXPECT_EQ(pool.voices()[1].phase, phaseOfIdle);
    EXPECT_EQ(s.right, 0.0f); // hard left
    EXPECT_NE(s.left, 0.0f);

    // Voices ending below one that still rings leave it sounding; voices ending above it, and
    // then it too, leave the pool silent and wholly idle.
    VoicePool<Bubble> mixed(4);
    // Each start takes the next slot, since the earlier voices are still active, so list position
    // equals voice index. Voices 0, 1 and 3 have level 0 and end in the first render, while voice
    // 2 rings on.
    for (const float level : {0.0f, 0.0f, 0.5f, 0.0f}) {
        mixed.startFirstIdle([&](Bubble& b) { b.start(1000.0f, 1.0f, 0.01f, level, 1.0f); });
    }
    const VoicePool<Bubble>& view = mixed;
    EXPECT_NE(mixed.render(rng).right, 0.0f);
    EXPECT_FALSE(view.voices()[0].isActive);
    EXPECT_FALSE(view.voices()[3].isActive);
    EXPECT_TRUE(mixed.hasIdleVoice());
    const float phase = view.voices()[2].phase;
    EXPECT_NE(mixed.render(rng).right, 0.0f);
    EXPECT_NE(view.voices()[2].phase, phase);
    int frames = 0;
    // The frame limit turns a voice that never ends into a failed check instead of an endless
    // loop.
    while (view.voices()[2].isActive && frames < 48000) {
        mixed.render(rng);
        ++frames;
    }
    EXPECT_FALSE(view.voices()[2].isActive);
    EXPECT_EQ(mixed.render(rng), StereoSample{});
}

TEST(ResonanceTest, SilentStartGoesIdleAfterOneSample) {
    Random rng(1);
    Resonance voice;
    // start() marks the voice active even at level 0. Only next() finds it quiet, so it holds its
    // place until it has been rendered once.
    voice.start(1000.0f, 2.0f, 0.0f, 0.01f, 0.0f);
    EXPECT_TRUE(voice.isActive);
    voice.next(rng);
    EXPECT_FALSE(voice.isActive);
}

TEST(ResonanceTest, EndsOnTheFirstQuietSampleAfterTheExcitationWithClearedState) {
    Random rng(6);
    Resonance voice;
    voice.start(30000.0f, 8.0f, 1.0f, 0.002f, 0.5f);
    // The damping must equal the voice's 8.0, because the coefficient depends on both settings.
    // The cap is 0.45 of the 48 kHz rate.
    SVF capped(21600.0f, 8.0f);
    EXPECT_EQ(voice.filter.a1, capped.a1); // tuned no higher than 21.6 kHz

    Resonance ringing;
    ringing.start(800.0f, 12.0f, 1.0f, 0.001f, 0.0f);
    int samples = 0;
    while (samples < 48000) {
        const StereoSample s = ringing.next(rng);
        ++samples;
        // Dividing by the pan gain recovers the voice's output before panning.
        const float y = s.left / ringing.pan.left;
        // Both conditions are needed: the filter rings on after the excitation has faded, and a
        // ringing output passes through zero in every cycle while the excitation is still strong.
        const bool quiet = ringing.envelope.value < 0.0001f && std::fabs(y) < 0.0001f;
        ASSERT_EQ(ringing.isActive, !quiet) << samples;
        if (quiet) {
            break;
        }
    }
    EXPECT_FALSE(ringing.isActive);
    // One decay time is 0.001 s, or 48 samples, and ln(10000) is about 9.2, so the excitation
    // alone lasts about 442 samples. The bound of 432 leaves a little slack.
    EXPECT_GT(samples, 48 * 9); // 1e-4 of the level takes ln(1e4) decay times
    // Leftover filter state would otherwise sound in the next event that reuses this voice.
    EXPECT_EQ(ringing.filter.ic1, 0.0f);
    EXPECT_EQ(ringing.filter.ic2, 0.0f);
}

TEST(BubbleTest, GlideRaisesPitchByRatioOverThreeDurationsAndCaps) {
    Random rng(1);
    struct Case {
        float frequency;
        float ratio;
        float duration;
        float finalIncrement; // after three durations
    };
    const std::vector<Case> cases = {
        {1000.0f, 1.0f, 0.01f, 1000.0f / 48000.0f}, // glide 1 keeps the pitch exactly
        {1000.0f, 1.5f, 0.01f, 1500.0f / 48000.0f},
        {15000.0f, 3.0f, 0.01f, 0.4f}, // capped at 19.2 kHz
    };
    for (const Case& c : cases) {
        Bubble b;
        b.start(c.frequency, c.ratio, c.duration, 1.0f, 0.0f);
        // Keep it sounding for the whole glide; only the pitch is under test.
        b.envelope.coefficient = 1.0f;
        // For 0.01 s this is about 1440 samples.
        const int n = static_cast<int>(3.0f * c.duration * 48000.0f);
        for (int i = 0; i < n; ++i) {
            b.next(rng);
            // Checked at each step because the cap has to hold during the glide too. The last case
            // would otherwise head for 45 kHz.
            ASSERT_LE(b.increment, 0.4f);
        }
        EXPECT_NEAR(b.increment, c.finalIncrement, c.finalIncrement * 1e-4f) << c.frequency << " " << c.ratio;
    }
    Bubble steady;
    steady.start(1000.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    const float increment = steady.increment;
    for (int i = 0; i < 100; ++i) {
        steady.next(rng);
    }
    // Exact equality, unlike the tolerance above: a ratio of 1 must not let rounding drift the
    // pitch.
    EXPECT_EQ(steady.increment, increment);
}

TEST(BubbleTest, RampsInAndEndsWithItsEnvelope) {
    Random rng(1);
    Bubble b;
    b.start(2000.0f, 1.2f, 0.005f, 0.5f, 0.0f);
    b.next(rng);
    EXPECT_EQ(b.attack, 0.02f);
    int samples = 1;
    while (b.isActive) {
        b.next(rng);
        ++samples;
    }
    EXPECT_EQ(b.envelope.value < 0.0001f, true);
    // ln(5000) is about 8.52 and one duration is 240 samples, so the bubble lasts about 2044
    // samples.
    EXPECT_NEAR(samples, std::log(0.5 / 0.0001) * 0.005 * 48000, 2.0);
}

TEST(ClinkTest, DrawsOneScaleCapsHighPartialsAndEndsWithItsFundamental) {
    Random rng(10);
    // A second generator with the same seed predicts the draw that start() makes.
    Random replay(10);
    Clink clink;
    clink.start(rng, 8000.0f, 0.1f, 0.3f);
    const float scale = replay.uniform(0.7f, 1.3f);
    EXPECT_EQ(rng.state(), replay.state()); // exactly one draw
    EXPECT_EQ(clink.a.increment, 8000.0f / 48000.0f);
    EXPECT_EQ(clink.b.increment, 2.46f * 8000.0f / 48000.0f); // 19.68 kHz, under the cap
    EXPECT_EQ(clink.c.increment, 0.45f);
    EXPECT_EQ(clink.d.increment, 0.45f);
    EXPECT_EQ(clink.a.envelope.coefficient, decayCoefficient(0.32f * scale));
    EXPECT_EQ(clink.d.envelope.value, 0.1f * 0.16f);

    int samples = 0;
    while (clink.isActive) {
        clink.next(rng);
        ++samples;
    }
    EXPECT_LT(clink.a.envelope.value, 0.0001f);
    // ln(1000) is about 6.91, which gives roughly 106,100 samples times the drawn scale, so
    // between about 74,300 and 137,900. The tolerance is relative because the length varies this
    // much.
    const double expected = std::log(0.1 / 0.0001) * 0.32 * static_cast<double>(scale) * 48000;
    EXPECT_NEAR(samples, expected, expected * 0.001);
}

} // namespace
} // namespace corve
