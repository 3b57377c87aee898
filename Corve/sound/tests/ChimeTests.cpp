// The session chime: strikes, attack, fade and retrigger.
#include "Corve/sound/dsp/Chime.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace corve {
namespace {

bool sounding(const Chime::Partial& p) { return p.envelope.value >= 0.0001f; }

TEST(ChimeTest, TriggerStrikesTheFirstNoteAsDetunedPannedPairs) {
    Chime chime;
    EXPECT_FALSE(chime.isActive);
    chime.trigger();
    EXPECT_TRUE(chime.isActive);
    EXPECT_EQ(chime.secondStrike, 15360);
    for (std::size_t k = 0; k < 4; ++k) {
        const Chime::Partial& lower = chime.partials[2 * k];
        const Chime::Partial& upper = chime.partials[2 * k + 1];
        const float f = Chime::kRatios[k] * 659.26f;
        EXPECT_EQ(lower.increment, (f - 0.35f) / 48000.0f);
        EXPECT_EQ(upper.increment, (f + 0.35f) / 48000.0f);
        EXPECT_EQ(lower.envelope.value, Chime::kLevels[k] * 0.16f);
        EXPECT_EQ(lower.envelope.coefficient, decayCoefficient(Chime::kTimes[k]));
        EXPECT_GT(lower.pan.left, lower.pan.right); // the lower copy leans left
        EXPECT_LT(upper.pan.left, upper.pan.right);
        EXPECT_EQ(lower.attack, 0.0f);
    }
    for (std::size_t i = 8; i < 16; ++i) {
        EXPECT_FALSE(sounding(chime.partials[i]));
    }
}

TEST(ChimeTest, SecondStrikeOnThe15360thSample) {
    Chime chime;
    chime.trigger();
    for (int call = 1; call < 15360; ++call) {
        chime.next();
        ASSERT_FALSE(sounding(chime.partials[8])) << call;
    }
    chime.next();
    ASSERT_TRUE(sounding(chime.partials[8]));
    EXPECT_EQ(chime.partials[8].increment, (987.77f - 0.35f) / 48000.0f);
    // The new strike's first sample was already rendered, at the first attack step.
    EXPECT_EQ(chime.partials[8].attack, Chime::kAttackStep);
    EXPECT_EQ(chime.secondStrike, 0);
}

TEST(ChimeTest, AttackRampsOverAbout192Samples) {
    Chime chime;
    chime.trigger();
    int samplesToFull = 0;
    while (chime.partials[0].attack < 1.0f) {
        chime.next();
        ++samplesToFull;
    }
    // 192 steps of a hair under 1/192 summed in float fall just short of 1: full on the 193rd.
    EXPECT_EQ(samplesToFull, 193);

    // The very first sample is scaled by one attack step: a strike never clicks.
    Chime fresh;
    fresh.trigger();
    const StereoSample first = fresh.next();
    EXPECT_LT(std::fabs(first.left), 0.16f * Chime::kAttackStep * 2.0f);
}

TEST(ChimeTest, FadesFromFourAndAHalfSecondsAndGoesIdleAtSix) {
    struct Case {
        std::int64_t age;
        float gain;
    };
    for (const Case& c : {Case{1, 1.0f}, Case{216000, 1.0f}, Case{252000, 0.5f}, Case{288000, 0.0f}}) {
        EXPECT_EQ(Chime::fadeGain(c.age), c.gain) << c.age;
    }

    Chime chime;
    chime.trigger();
    std::int64_t calls = 0;
    StereoSample last{1.0f, 1.0f};
    while (chime.isActive) {
        last = chime.next();
        ++calls;
        ASSERT_LE(calls, 288000);
    }
    EXPECT_EQ(calls, 288000);
    EXPECT_EQ(last, StereoSample{});
    for (const Chime::Partial& p : chime.partials) {
        EXPECT_EQ(p.envelope.value, 0.0f);
        EXPECT_EQ(p.increment, 0.0f);
        EXPECT_EQ(p.attack, 1.0f);
    }
}

TEST(ChimeTest, RetriggerRestartsFirstStrikeWhileSecondRingsOn) {
    Chime chime;
    chime.trigger();
    for (int i = 0; i < 20000; ++i) {
        chime.next();
    }
    const float secondLevel = chime.partials[8].envelope.value;
    const float secondPhase = chime.partials[8].phase;
    ASSERT_GT(secondLevel, 0.0f);
    chime.trigger();
    EXPECT_EQ(chime.age, 0);
    EXPECT_EQ(chime.secondStrike, 15360);
    EXPECT_EQ(chime.partials[0].envelope.value, 0.16f);
    EXPECT_EQ(chime.partials[0].phase, 0.0f);
    EXPECT_EQ(chime.partials[8].envelope.value, secondLevel);
    EXPECT_EQ(chime.partials[8].phase, secondPhase);
}

// Striking partials that still ring must not cut them off: the largest sample-to-sample step
// across a strike's first samples stays within the largest step of the 100 ms before it. Cut
// off at once, the ringing sound dropped out in one sample: a step up to five times as large.
TEST(ChimeTest, StrikingWhileItRingsNeverJumps) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> triggers; // samples rendered before each trigger after the first
        std::int64_t strikeAt;              // samples after the last trigger until the checked strike
        std::size_t ringEndsBefore = 0;     // the measured 100 ms end this long before it
    };
    const Case cases[] = {
        {"struck again before the second note", {5000}, 0},
        {"struck again with both notes ringing", {48000}, 0},
        {"struck again while it fades out", {240000}, 0},
        // Measured against the ring before the first of the two strikes, which may not click either.
        {"struck again within a strike's ramp", {48000, 50}, 0, 50},
        {"second note landing on the earlier second note", {48000}, Chime::kSecondStrikeDelay - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chime chime;
        chime.trigger();
        std::vector<StereoSample> out;
        for (const std::int64_t gap : c.triggers) {
            for (std::int64_t i = 0; i < gap; ++i) {
                out.push_back(chime.next());
            }
            chime.trigger();
        }
        for (std::int64_t i = 0; i < c.strikeAt + 200; ++i) {
            out.push_back(chime.next());
        }
        const auto largestStep = [&](std::size_t from, std::size_t to) {
            float largest = 0.0f;
            for (std::size_t n = from; n < to; ++n) {
                largest = std::max(
                    {largest, std::fabs(out[n].left - out[n - 1].left), std::fabs(out[n].right - out[n - 1].right)});
            }
            return largest;
        };
        const std::size_t strike = out.size() - 200; // index of the strike's first sample
        const float ring = largestStep(strike - c.ringEndsBefore - 4800, strike - c.ringEndsBefore);
        ASSERT_GT(ring, 0.001f);
        EXPECT_LE(largestStep(strike, strike + 8), ring);
        // The cut sound is gone once the new strike is at full level.
        for (const Chime::Tail& t : chime.tails) {
            EXPECT_EQ(t.release, 0.0f);
        }
    }
}

TEST(ChimeTest, ChannelsDiffer) {
    Chime chime;
    chime.trigger();
    double difference = 0.0;
    for (int i = 0; i < 48000; ++i) {
        const StereoSample s = chime.next();
        difference += static_cast<double>(std::fabs(s.left - s.right));
    }
    EXPECT_GT(difference, 1.0);
}

// Rendering runs of frames gives the same bits and the same state as one frame at a time: across
// both strikes, a retrigger within a strike's ramp, one during the fade, and the chime's end.
TEST(ChimeTest, RenderedRunsMatchFrameByFrame) {
    for (const std::size_t run :
         {std::size_t{1}, std::size_t{7}, std::size_t{32}, std::size_t{33}, std::size_t{256}, std::size_t{4096}}) {
        SCOPED_TRACE(run);
        Chime single;
        Chime runs;
        std::vector<float> left(run);
        std::vector<float> right(run);
        std::int64_t frames = 0;
        const auto retriggerAt = [](std::int64_t f) { return f == 48000 || f == 48100 || f == 280000; };
        single.trigger();
        runs.trigger();
        while (runs.isActive) {
            const std::size_t written = runs.render(left.data(), right.data(), run);
            ASSERT_GE(written, 1u);
            for (std::size_t i = 0; i < written; ++i) {
                ASSERT_TRUE(single.isActive) << frames;
                const StereoSample s = single.next();
                ASSERT_EQ(std::bit_cast<std::uint32_t>(s.left), std::bit_cast<std::uint32_t>(left[i])) << frames;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(s.right), std::bit_cast<std::uint32_t>(right[i])) << frames;
                ++frames;
            }
            ASSERT_EQ(runs.isActive, single.isActive) << frames;
            ASSERT_EQ(runs.age, single.age);
            ASSERT_EQ(runs.secondStrike, single.secondStrike);
            if (written < run) {
                EXPECT_FALSE(runs.isActive);
            }
            // Retriggers land on run boundaries, as the mix's requests land on buffer boundaries.
            for (std::int64_t f = frames - static_cast<std::int64_t>(written) + 1; f <= frames; ++f) {
                if (retriggerAt(f)) {
                    single.trigger();
                    runs.trigger();
                    break;
                }
            }
        }
        EXPECT_GT(frames, 280000 + 200000);
        EXPECT_FALSE(single.isActive);
    }
}

} // namespace
} // namespace corve
