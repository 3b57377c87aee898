// The score's instruments and hall, one at a time.
#include "Corve/sound/score/Hall.hpp"
#include "Corve/sound/score/Score.hpp"
#include "Corve/sound/score/ScoreVoices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace corve {
namespace {

// Drives the pad, the bell, the hold voice and the hall directly, one sample at a time at 48 kHz,
// and reads their fields beside their output. The number of random draws a call makes is checked
// by comparing its generator's state with a known one. Values are compared exactly where the test
// repeats the same float arithmetic and with a tolerance elsewhere. The longer cases run in
// phases, so each block relies on the state that the block before it left behind.
TEST(ScoreVoiceMathTest, NoteStepsAndSawCorrection) {
    // A step is in cycles per sample. Note 69 is 440 Hz, and twelve notes up or down doubles or
    // halves it.
    EXPECT_FLOAT_EQ(noteStep(69.0f), 440.0f / 48000.0f);
    EXPECT_FLOAT_EQ(noteStep(81.0f), 880.0f / 48000.0f);
    EXPECT_FLOAT_EQ(noteStep(57.0f), 220.0f / 48000.0f);
    // Away from the step the saw is the plain ramp; at the wrap both sides are pulled to 0.
    const float dt = 0.01f;
    // The plain ramp is 2 * phase - 1, so 0.5 gives 0 and 0.25 gives -0.5.
    EXPECT_FLOAT_EQ(bandLimitedSaw(0.5f, dt), 0.0f);
    EXPECT_FLOAT_EQ(bandLimitedSaw(0.25f, dt), -0.5f);
    EXPECT_FLOAT_EQ(bandLimitedSaw(0.0f, dt), 0.0f);
    EXPECT_NEAR(bandLimitedSaw(1.0f - 1e-7f, dt), 0.0f, 1e-4f);
    // Phase 0.995 is half of dt before the wrap, inside the corrected zone, where the magnitude
    // must still stay below 1.
    EXPECT_LT(std::fabs(bandLimitedSaw(0.995f, dt)), 1.0f);
}

TEST(PadVoiceTest, RestartOnItsNoteKeepsPhasePanAndLevel) {
    Random rng(11);
    // Seeded like rng and advanced by hand, so equal states show how many draws start() made.
    Random replay(11);
    PadVoice pad;
    pad.start(62.0f, 0.5f, 0.2f, rng);
    // A silent pad draws three phases, a pan and a detune.
    for (int i = 0; i < 5; ++i) {
        replay.next();
    }
    EXPECT_EQ(rng.state(), replay.state());
    EXPECT_EQ(pad.level, 0.0f);
    for (int n = 0; n < 4800; ++n) {
        pad.next();
    }
    const auto phases = pad.phases;
    const float level = pad.level;
    const float panLeft = pad.pan.left;
    // The restart must find the pad sounding, or it would take the five-draw path of a silent pad.
    ASSERT_GT(level, 0.1f);

    // No sample is rendered between the release and the restart, so the level has to match exactly
    // while the target and rate are already the new ones.
    pad.release(2.0f);
    pad.start(62.0f, 0.3f, 1.0f, rng);
    replay.next(); // only the detune
    EXPECT_EQ(rng.state(), replay.state());
    EXPECT_EQ(pad.phases, phases);
    EXPECT_EQ(pad.level, level);
    EXPECT_EQ(pad.pan.left, panLeft);
    EXPECT_EQ(pad.target, 0.3f);
    EXPECT_FALSE(pad.isReleasing);
    EXPECT_EQ(pad.coefficient, smoothingRate(1.0f));
    const float f = noteStep(62.0f);
    EXPECT_EQ(pad.increments[1], f);
    const float ratio = pad.increments[2] / f;
    // The bounds are in cents, 1200 to the octave: 4.9 to 9.1 cents is a ratio of about 1.0028 to
    // 1.0053.
    EXPECT_GT(ratio, fexp2(4.9f / 1200.0f));
    EXPECT_LT(ratio, fexp2(9.1f / 1200.0f));
}

TEST(PadVoiceTest, ReleaseEndsAtExactlyZero) {
    Random rng(3);
    PadVoice pad;
    pad.start(57.0f, 0.6f, 0.01f, rng);
    for (int n = 0; n < 4800; ++n) {
        pad.next();
    }
    pad.release(0.05f);
    int n = 0;
    // Each step closes a fixed fraction of the gap to 0, which alone would only approach it, so
    // the voice cuts to exactly 0 once a step lands below kSilence. The limit of one second keeps
    // a failure from looping forever.
    while (pad.level != 0.0f && n < 48000) {
        const float before = pad.level;
        pad.next();
        ++n;
        if (pad.level == 0.0f) {
            // The step that ended it landed below the silence threshold.
            EXPECT_LT(before + (0.0f - before) * pad.coefficient, PadVoice::kSilence);
        } else {
            EXPECT_GE(pad.level, PadVoice::kSilence);
        }
    }
    EXPECT_EQ(pad.level, 0.0f);
    EXPECT_FALSE(pad.isSounding());
    const StereoSample s = pad.next();
    EXPECT_EQ(s.left, 0.0f);
    EXPECT_EQ(s.right, 0.0f);
}

TEST(ScoreBellTest, SeventhBellIsDroppedWithoutDrawing) {
    Score score(5);
    // Frees the whole pool by hand, so that the six strikes below fill it whatever the constructor
    // left active.
    for (Tine& tine : score.tines.voices()) {
        tine.isActive = false;
    }
    for (int i = 0; i < 6; ++i) {
        score.strike(69.0f + static_cast<float>(i), 0.5f);
    }
    for (const Tine& tine : score.tines.voices()) {
        ASSERT_TRUE(tine.isActive);
    }
    // A dropped strike must leave no trace. An extra draw would shift the random values of every
    // later note.
    const std::uint64_t state = score.rng.state();
    const float firstEnvelope = score.tines.voices()[0].envelope.value;
    score.strike(90.0f, 0.5f);
    EXPECT_EQ(score.rng.state(), state);
    EXPECT_EQ(score.tines.voices()[0].envelope.value, firstEnvelope);
    for (const Tine& tine : score.tines.voices()) {
        // The six accepted notes were 69 to 74, so a step for note 90 could only come from the
        // dropped strike.
        EXPECT_NE(tine.carrierStep, noteStep(90.0f));
    }
}

TEST(TineTest, VariantsAndEnding) {
    struct Case {
        float variant;
        float modulatorRatio;
        float index;
        float envelope;
        float attackStep;
    };
    // Both cases start at level 0.5. The first scales it by 0.7 to 0.35 and rises over 144 samples
    // (3 ms), the second keeps 0.5 and rises over 288 samples (6 ms).
    const Case cases[] = {{0.1f, 3.5f, 0.14f, 0.7f * 0.5f, 1.0f / 144.0f}, {0.8f, 1.0f, 0.22f, 0.5f, 1.0f / 288.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Tine tine;
        tine.start(76.0f, 0.5f, c.variant, 1.0f);
        EXPECT_TRUE(tine.isActive);
        EXPECT_EQ(tine.modulatorStep, c.modulatorRatio * noteStep(76.0f));
        EXPECT_EQ(tine.index.value, c.index);
        EXPECT_EQ(tine.envelope.value, c.envelope);
        EXPECT_EQ(tine.attackStep, c.attackStep);
        EXPECT_EQ(tine.pan.left, Pan(0.6f).left);
        Random unused(1);
        int samples = 0;
        float peak = 0.0f;
        while (tine.isActive && samples < 60 * 48000) {
            const StereoSample s = tine.next(unused);
            ASSERT_TRUE(std::isfinite(s.left) && std::isfinite(s.right));
            // The tine is panned to the right, so the right channel is the louder one to measure.
            peak = std::max(peak, std::fabs(s.right));
            ++samples;
        }
        EXPECT_FALSE(tine.isActive);
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, c.envelope);
    }
}

TEST(HoldVoiceTest, SilentAtZeroThenFollowsTheAmountAndOpensItsFilter) {
    HoldVoice voice;
    for (int n = 0; n < 48000; ++n) {
        const StereoSample s = voice.next(0.0f);
        ASSERT_EQ(s.left, 0.0f);
        ASSERT_EQ(s.right, 0.0f);
    }
    // 0.12 s of smoothing: about 63 % of the way after 5,760 samples.
    float peak = 0.0f;
    for (int n = 0; n < 5760; ++n) {
        peak = std::max(peak, std::fabs(voice.next(1.0f).left));
    }
    EXPECT_NEAR(voice.gain.value, 0.632f, 0.01f);
    EXPECT_GT(peak, 0.05f);
    // The filter follows the amount itself, not the smoothed gain: it is already at 3100 Hz while
    // the gain is near 0.63. Both cutoffs checked here fit 500 + 2600 * amount, which gives 1800
    // Hz at 0.5.
    const SVF open(3100.0f, 0.7f);
    EXPECT_EQ(voice.filter.left.a1, open.a1);
    for (int n = 0; n < 64; ++n) {
        voice.next(0.5f);
    }
    const SVF half(1800.0f, 0.7f);
    EXPECT_EQ(voice.filter.right.a1, half.a1);
}

TEST(HoldVoiceTest, ResolutionRingsOutAndIgnoresTheHoldUntilReleased) {
    HoldVoice voice;
    for (int n = 0; n < 24000; ++n) {
        voice.next(1.0f);
    }
    const float recent = voice.recent;
    ASSERT_GT(recent, 0.9f);
    voice.resolve();
    EXPECT_TRUE(voice.isLatched);
    EXPECT_TRUE(voice.isResolving);
    // The ring-out starts from the recent hold level, not from full scale.
    EXPECT_EQ(voice.resolveEnvelope.value, recent);
    EXPECT_EQ(voice.resolveEnvelope.coefficient, decayCoefficient(2.2f));
    for (int n = 0; n < 48000; ++n) {
        voice.next(1.0f);
    }
    EXPECT_LT(voice.pitch.value, 67.0f);
    EXPECT_GT(voice.pitch.value, 66.0f);
    // 2060 Hz is what 500 + 2600 * amount gives at 0.6, although the amount passed in is still 1:
    // the resolution sets its own cutoff.
    EXPECT_EQ(voice.filter.left.a1, SVF(2060.0f, 0.7f).a1);
    // Held at full the whole time: once the ring-out ends, silence.
    int n = 0;
    while (voice.isResolving && n < 40 * 48000) {
        voice.next(1.0f);
        ++n;
    }
    ASSERT_FALSE(voice.isResolving);
    for (int k = 0; k < 48000; ++k) {
        ASSERT_EQ(voice.next(1.0f).left, 0.0f);
    }
    EXPECT_TRUE(voice.isLatched);
    // A let-go below 0.05 unlatches it; a new hold sounds again.
    voice.next(0.04f);
    // A single sample under the threshold is enough.
    EXPECT_FALSE(voice.isLatched);
    float peak = 0.0f;
    for (int k = 0; k < 4800; ++k) {
        peak = std::max(peak, std::fabs(voice.next(0.5f).left));
    }
    EXPECT_GT(peak, 0.01f);
}

TEST(HoldVoiceTest, ResolveWithoutARecentHoldOnlyLatches) {
    HoldVoice voice;
    // A fresh voice has no recent hold to ring out, yet the latch still mutes the 0.8 passed in
    // below.
    voice.resolve();
    EXPECT_TRUE(voice.isLatched);
    EXPECT_FALSE(voice.isResolving);
    for (int n = 0; n < 4800; ++n) {
        ASSERT_EQ(voice.next(0.8f).left, 0.0f);
    }
}

TEST(HallTest, DelayLinesAreScaledFrom441AndZeroed) {
    const Hall hall(0.86f, 0.45f);
    // The first eight lengths serve the left side and the last eight the right. Each right length
    // is its left partner plus 25 samples, as in 1214 and 1239, and the allpasses follow the same
    // pattern.
    const std::size_t combs[16] = {1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760,
                                   1239, 1318, 1414, 1500, 1572, 1647, 1719, 1785};
    const std::size_t allpasses[8] = {605, 480, 371, 244, 630, 505, 396, 269};
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(hall.combs[i].buffer.size(), combs[i]) << i;
        for (std::size_t k = 0; k < combs[i]; ++k) {
            ASSERT_EQ(hall.combs[i].buffer[k], 0.0f);
        }
    }
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(hall.allpasses[i].buffer.size(), allpasses[i]) << i;
    }
    // The stored coefficient is compared exactly, while the one computed from 5000 Hz only has to
    // agree within 1e-6.
    EXPECT_EQ(hall.inputFilter.coefficient, 0.48029733f);
    EXPECT_NEAR(OnePole(5000.0f).coefficient, Hall::kInputCoefficient, 1e-6f);
}

TEST(HallTest, ImpulseAnswersAfterTheShortestCombOfEachSideAndDecays) {
    Hall hall(0.86f, 0.45f);
    int firstLeft = -1;
    int firstRight = -1;
    double early = 0.0;
    double late = 0.0;
    for (int n = 0; n < 8 * 48000; ++n) {
        const StereoSample s = hall.process(n == 0 ? 1.0f : 0.0f);
        ASSERT_TRUE(std::isfinite(s.left) && std::isfinite(s.right));
        if (firstLeft < 0 && s.left != 0.0f) {
            firstLeft = n;
        }
        if (firstRight < 0 && s.right != 0.0f) {
            firstRight = n;
        }
        // Compares the first second with the eighth; the time between them counts for neither.
        if (n < 48000) {
            early += static_cast<double>(std::fabs(s.left) + std::fabs(s.right));
        } else if (n >= 7 * 48000) {
            late += static_cast<double>(std::fabs(s.left) + std::fabs(s.right));
        }
    }
    EXPECT_EQ(firstLeft, 1214);
    EXPECT_EQ(firstRight, 1239);
    EXPECT_GT(early, 100.0 * late);
}

} // namespace
} // namespace corve
