// The fireplace soundscape: determinism, real-time safety, flares, crackles and pops.
#include "Corve/sound/scapes/Fireplace.hpp"
#include "Corve/sound/tests/PlacesChecks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace corve {
namespace {

using test::samples;

// Runs a fire frame by frame and reads its clocks, voices and activity directly. The rate tests go
// through listen(), which compares the voice pool before and after updateEvents() to see what
// started, then renders the pool so that voices can end. Other tests set a clock's countdown by
// hand to force or hold off an event. A twin built from the same seed supplies the random state
// that draw counts are measured from.
static_assert(!std::is_copy_constructible_v<Fireplace> && !std::is_copy_assignable_v<Fireplace>);

TEST(FireplaceTest, OneSeedFixesTheSound) {
    test::expectSeedFixesTheSound<Fireplace>(31, 48000);
    // Recorded from a build; any build, optimised or not, must render the very same bits.
    EXPECT_EQ(test::fingerprint<Fireplace>(1, 3 * 48000), 0xf1e3dee3ad132204ULL);
}

TEST(FireplaceTest, RendersWithoutTheHeapAndStaysBounded) {
    test::expectRealTimeSafeAndBounded<Fireplace>(32, 20 * 48000, 2.5f, 0.02);
}

TEST(FireplaceTest, ActivityDecaysWithASevenTenthsSecondTimeConstant) {
    EXPECT_EQ(Fireplace::kActivityDecay, decayCoefficient(0.7f));
}

TEST(FireplaceTest, FirstFrameFlaresAndCracklesAndNoPopComesWithinTheFirstSecond) {
    Random parent(33);
    Fireplace fire(parent);
    fire.next();
    // The lower bound is the smallest rise, 0.5, after one decay step, as the activity may already
    // have decayed once in the frame that raised it.
    EXPECT_GE(fire.activity, 0.5f * Fireplace::kActivityDecay);
    EXPECT_LE(fire.activity, 2.2f);
    ASSERT_TRUE(fire.crackles.voices()[0].isActive);
    EXPECT_GE(test::tunedFrequency(fire.crackles.voices()[0].filter), 1799.0);

    // Pops ring below 1400 Hz, crackles above 1800 Hz.
    for (std::int64_t n = 1; n < 47999; ++n) {
        // Frame 0 was rendered above, so the loop stops one frame short of a full second.
        fire.next();
        for (const Resonance& voice : fire.crackles.voices()) {
            if (voice.isActive) {
                // 1700 Hz lies in the empty band between the highest pop, 1400 Hz, and the lowest
                // crackle, 1800 Hz.
                ASSERT_GT(test::tunedFrequency(voice.filter), 1700.0) << "pop at frame " << n;
            }
        }
    }
}

// Runs the fire for `seconds` and sorts every started voice into crackles and pops by its tuning.
struct Census {
    int crackles = 0;
    int pops = 0;
    int flares = 0;
    // Frame numbers count from the start of listen(), not from the fire's construction.
    std::vector<std::int64_t> flareFrames;
};

// Calls updateEvents() and the pool's render() itself instead of next(), so that it can look at a
// new voice between its start and its first rendered sample.
Census listen(Fireplace& fire, double seconds) {
    Census census;
    std::vector<bool> wasActive(Fireplace::kCrackleVoices, false);
    for (std::int64_t n = 0; n < samples(seconds); ++n) {
        // Voices start only when a clock runs out: look at the pool only then.
        const bool due = fire.crackleClock.countdown <= 1 || fire.popClock.countdown <= 1;
        if (due) {
            for (std::size_t v = 0; v < Fireplace::kCrackleVoices; ++v) {
                wasActive[v] = fire.crackles.voices()[v].isActive;
            }
        }
        const float activityBefore = fire.activity;
        fire.updateEvents();
        // Without a flare the activity can only decay, so a rise marks one. The smallest rise of
        // 0.5 far outweighs a single frame's decay, about 0.00003 of the activity.
        if (fire.activity > activityBefore) {
            ++census.flares;
            census.flareFrames.push_back(n);
        }
        // The due test also keeps the loop away from wasActive on other frames, when it holds an
        // old snapshot.
        for (std::size_t v = 0; due && v < Fireplace::kCrackleVoices; ++v) {
            const Resonance& voice = fire.crackles.voices()[v];
            if (voice.isActive && !wasActive[v]) {
                const double f = test::tunedFrequency(voice.filter);
                // The filter stores its damping k, which is 1 / Q.
                const double q = 1.0 / static_cast<double>(voice.filter.k);
                // The angle of the two gains recovers the pan position p as (p + 1) x pi / 4: -0.6
                // gives about 0.314 and 0.6 about 1.257.
                const double pan = std::atan2(static_cast<double>(voice.pan.right), voice.pan.left);
                if (f < 1600.0) {
                    ++census.pops;
                    EXPECT_GE(f, 349.9);
                    EXPECT_LE(f, 1400.1);
                    EXPECT_GE(q, 1.9999);
                    EXPECT_LE(q, 5.0001);
                    // No sample has been rendered yet, so the envelope still holds the level the
                    // voice was struck with.
                    EXPECT_GE(voice.envelope.value, 0.4999f); // level 0.5...1.1
                    EXPECT_LE(voice.envelope.value, 1.1001f);
                    EXPECT_GE(pan, (-0.6 + 1.0) * 3.14159265 / 4.0 - 1e-4);
                    EXPECT_LE(pan, (0.6 + 1.0) * 3.14159265 / 4.0 + 1e-4);
                } else {
                    ++census.crackles;
                    EXPECT_LE(f, 9000.1);
                    EXPECT_GE(q, 0.6999);
                    EXPECT_LE(q, 2.0001);
                    EXPECT_GE(voice.envelope.value, 0.0999f); // level 0.1...1.9
                    EXPECT_LE(voice.envelope.value, 1.9001f);
                }
            }
        }
        // This has to follow the checks, as it decays the envelopes. Without it no voice would
        // ever fall idle and the pool would fill up. It shares the fire's generator, so the
        // sound's draws and the events' draws form one stream.
        fire.crackles.render(fire.rng);
    }
    return census;
}

TEST(FireplaceTest, CracklesAndPopsKeepTheirRangesAndRatesOverALongFire) {
    Random parent(34);
    Fireplace fire(parent);
    const double seconds = 300.0;
    const Census census = listen(fire, seconds);

    // Flares every 0.8 to 4.5 s, the first on the first frame.
    ASSERT_FALSE(census.flareFrames.empty());
    EXPECT_EQ(census.flareFrames.front(), 0);
    for (std::size_t i = 1; i < census.flareFrames.size(); ++i) {
        const std::int64_t interval = census.flareFrames[i] - census.flareFrames[i - 1];
        // The interval may be one sample short of 0.8 s, which leaves room for a drawn time
        // rounded down to whole samples.
        EXPECT_GE(interval, samples(0.8) - 1);
        EXPECT_LE(interval, samples(4.5));
    }
    // Mean activity is about (mean rise 1.35 every 2.65 s) x 0.7 s = 0.36, so some 13 crackles a
    // second on average; pops at 0.35 a second.
    const double crackleRate = census.crackles / seconds;
    EXPECT_GT(crackleRate, 9.0);
    EXPECT_LT(crackleRate, 18.0);
    const double popRate = census.pops / seconds;
    // 0.35 a second over 300 s is 105 pops with a standard deviation of about 10, so the limits of
    // 75 and 135 lie nearly three deviations away.
    EXPECT_GT(popRate, 0.25);
    EXPECT_LT(popRate, 0.45);
}

TEST(FireplaceTest, WithoutFlaresCracklesStillComeThreeTimesASecond) {
    Random parent(35);
    Fireplace fire(parent);
    // The largest countdown cannot run out in the 9.6 million frames of this test, so flares and
    // pops stay away and only the base crackle rate is left.
    fire.flareClock.countdown = std::numeric_limits<std::int64_t>::max();
    fire.popClock.countdown = std::numeric_limits<std::int64_t>::max();
    const Census census = listen(fire, 200.0);
    EXPECT_EQ(census.flares, 0);
    EXPECT_EQ(census.pops, 0);
    // Poisson: 600 expected, standard deviation about 24.
    EXPECT_GT(census.crackles, 520);
    // The limits are 80 either side of 600, a little over three standard deviations.
    EXPECT_LT(census.crackles, 680);
}

TEST(FireplaceTest, WithEveryVoiceBusyClocksReloadButNothingStartsOrIsDrawn) {
    const struct {
        const char* name;
        bool crackle;
    } cases[] = {{"crackle", true}, {"pop", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Random parent(36);
        Fireplace fire(parent);
        Random twinParent(36);
        // The twin is never stepped, so its generator stays where the fire's own began.
        Fireplace twin(twinParent);
        for (Resonance& voice : fire.crackles.voices()) {
            // The 5000 Hz tuning marks the voices: one that was restarted would almost surely show
            // another frequency below.
            voice.start(5000.0f, 1.0f, 1.0f, 10.0f, 0.0f);
        }
        fire.flareClock.countdown = 1000;
        // A countdown of 1 runs out in the next updateEvents(). The other clocks are set to 1000
        // so that they neither fire nor draw.
        fire.crackleClock.countdown = c.crackle ? 1 : 1000;
        fire.popClock.countdown = c.crackle ? 1000 : 1;
        fire.updateEvents();
        // One draw for the clock's exponential reload, none for a voice.
        EXPECT_EQ(fire.rng.state(), test::stateAfterDraws(twin.rng, 1));
        EXPECT_GT((c.crackle ? fire.crackleClock : fire.popClock).countdown, 0);
        for (const Resonance& voice : fire.crackles.voices()) {
            EXPECT_NEAR(test::tunedFrequency(voice.filter), 5000.0, 0.5);
        }
    }
}

} // namespace
} // namespace corve
