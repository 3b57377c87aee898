// The forest soundscape: determinism, real-time safety, bird calls and the breeze.
#include "Corve/sound/scapes/Forest.hpp"
#include "Corve/sound/tests/PlacesChecks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace corve {
namespace {

using test::samples;

// Tests the forest from the single bird up to the whole scene. sing() runs one bird to the end of
// its call and splits it into syllables and gaps, and firstSyllableFrequencies() reads the pitch
// from the bird's phase. The scene tests call next() and watch the bird voices, the bird clock and
// the breeze filter. Where random draws matter, a second forest from the same seed supplies the
// state to count from.
static_assert(!std::is_copy_constructible_v<Forest> && !std::is_copy_assignable_v<Forest>);
static_assert(!std::is_copy_constructible_v<Bird>);

TEST(ForestTest, OneSeedFixesTheSound) {
    test::expectSeedFixesTheSound<Forest>(11, 48000);
    // Recorded from a build; any build, optimised or not, must render the very same bits.
    EXPECT_EQ(test::fingerprint<Forest>(1, 3 * 48000), 0x8a2c56984f9b68f5ULL);
}

TEST(ForestTest, RendersWithoutTheHeapAndStaysBounded) {
    test::expectRealTimeSafeAndBounded<Forest>(12, 20 * 48000, 1.5f, 0.01);
}

TEST(BirdTest, CallFromRawValueAcceptsOnlyFourCalls) {
    EXPECT_EQ(Bird::callFromRawValue(0), Bird::Call::trill);
    EXPECT_EQ(Bird::callFromRawValue(3), Bird::Call::warble);
    EXPECT_FALSE(Bird::callFromRawValue(4).has_value());
}

// What sing() measured of one call. Syllables and gaps alternate and a syllable comes first, so
// gaps[i] lies between syllables[i] and syllables[i + 1].
struct Song {
    Bird::Call call;
    float base;
    std::vector<std::int64_t> syllables; // lengths in samples
    std::vector<std::int64_t> gaps;
    std::int64_t activeFrames = 0;
};

// Sings one bird from start to idle, measuring its syllables and gaps.
Song sing(Random& rng) {
    Bird bird;
    bird.start(rng);
    // The call and its base frequency are drawn by start(), so they can be copied only after it.
    Song song{bird.call, bird.baseFrequency, {}, {}, 0};
    bool inGap = false;
    std::int64_t run = 0;
    while (bird.isActive) {
        // Read before next(), which counts the gap down: the frame about to be rendered belongs to
        // the state seen here.
        const bool gapNow = bird.gap > 0;
        // A change of state closes the run before it, and inGap still names the kind of that run.
        // The test on run keeps an empty run out of the lists on the first frame.
        if (gapNow != inGap && run > 0) {
            (inGap ? song.gaps : song.syllables).push_back(run);
            run = 0;
        }
        inGap = gapNow;
        const StereoSample s = bird.next(rng);
        if (gapNow) {
            EXPECT_EQ(s, StereoSample{}) << "a gap is silent";
        }
        // The run still open when the bird falls idle has no change of state to close it, so it is
        // stored after the loop.
        ++run;
        ++song.activeFrames;
        EXPECT_LT(song.activeFrames, samples(5.0)) << "a bird must finish its call";
        // The expectation above only records a failure. This break is what ends the loop for a
        // bird that never falls idle.
        if (song.activeFrames >= samples(5.0)) {
            break;
        }
    }
    (inGap ? song.gaps : song.syllables).push_back(run);
    return song;
}

TEST(BirdTest, EachCallSingsItsSyllablesGapsAndPitchesThenFallsIdle) {
    struct Range {
        int minSyllables;
        int maxSyllables;
        float minBase;
        float maxBase;
    };
    // Indexed by the call's raw value, as are Bird::kTimings and seenCounts.
    const std::array<Range, 4> ranges{
        {{6, 11, 3800, 4800}, {2, 3, 2300, 3000}, {3, 5, 4800, 5800}, {4, 7, 2800, 4000}}};
    std::array<std::array<bool, 16>, 4> seenCounts{};
    Random rng(5);
    for (int i = 0; i < 400; ++i) {
        const Song song = sing(rng);
        const auto c = static_cast<std::size_t>(song.call);
        const Range& range = ranges[c];
        const Bird::Timing& timing = Bird::kTimings[c];
        SCOPED_TRACE(::testing::Message() << "bird " << i << " call " << c);

        const int count = static_cast<int>(song.syllables.size());
        ASSERT_GE(count, range.minSyllables);
        ASSERT_LE(count, range.maxSyllables);
        // The two assertions above keep count at 11 or less, inside the 16 columns.
        seenCounts[c][static_cast<std::size_t>(count)] = true;
        // Syllable, gap, syllable ...: one gap fewer than syllables, and the voice is idle right
        // after the last syllable's final sample.
        ASSERT_EQ(song.gaps.size() + 1, song.syllables.size());
        EXPECT_GE(song.base, range.minBase);
        EXPECT_LE(song.base, range.maxBase);
        for (std::int64_t length : song.syllables) {
            // One sample of slack leaves room for a drawn length rounded down to whole samples.
            EXPECT_GE(length, samples(timing.syllableMin) - 1);
            EXPECT_LE(length, samples(timing.syllableMax));
        }
        for (std::int64_t gap : song.gaps) {
            // A gap lasts at least one sample, however short its drawn time. A gap of 0 would
            // never be seen by sing() and two syllables would merge into one.
            EXPECT_GE(gap, std::max<std::int64_t>(1, samples(timing.gapMin) - 1));
            EXPECT_LE(gap, samples(timing.gapMax));
        }
    }
    for (std::size_t c = 0; c < 4; ++c) {
        for (int n = ranges[c].minSyllables; n <= ranges[c].maxSyllables; ++n) {
            // Both ends of the range have to turn up as well, so a draw that never reaches its
            // largest count fails here.
            EXPECT_TRUE(seenCounts[c][static_cast<std::size_t>(n)]) << "call " << c << " never sang " << n;
        }
    }
}

// Instantaneous frequency (Hz) at each sample of a bird's first syllable, from its phase steps.
std::vector<double> firstSyllableFrequencies(Bird::Call call) {
    Random rng(9);
    Bird bird;
    for (;;) {
        // Starts the same bird again, without singing it, until the wanted call is drawn.
        bird.start(rng);
        if (bird.call == call) {
            break;
        }
    }
    std::vector<double> out;
    // Taken right after start(), while it is still the first syllable's length.
    const std::int64_t length = bird.length;
    float last = bird.phase;
    // Leaves out the syllable's last frame, after which the bird has already moved on to its gap.
    for (std::int64_t n = 0; n + 1 < length; ++n) {
        bird.next(rng);
        double step = static_cast<double>(bird.phase) - static_cast<double>(last);
        if (step < 0) {
            // The phase counts in cycles and wraps at 1. From 0.98 to 0.06 the step is -0.92,
            // which becomes 0.08 cycles, or 3840 Hz.
            step += 1.0;
        }
        out.push_back(step * 48000.0);
        last = bird.phase;
    }
    return out;
}

TEST(BirdTest, ChipGlideSlowsDownWhileTrillFallsLinearly) {
    // Halfway through, a chip has covered 3/4 of its fall to 0.65; a trill half of its fall to 0.8.
    const struct {
        Bird::Call call;
        // Ratios to the frequency at the syllable's start, so the randomly drawn base frequency
        // cancels out. For the chip, 1 - 0.75 x 0.35 gives 0.7375 at the middle.
        double endRatio;
        double midRatio;
    } cases[] = {{Bird::Call::chip, 0.65, 1.0 - 0.75 * 0.35}, {Bird::Call::trill, 0.8, 0.9}};
    for (const auto& c : cases) {
        const std::vector<double> f = firstSyllableFrequencies(c.call);
        const double start = f.front();
        EXPECT_NEAR(f[f.size() / 2] / start, c.midRatio, 0.01);
        EXPECT_NEAR(f.back() / start, c.endRatio, 0.01);
    }
}

TEST(ForestTest, FirstBirdWithinOneAndAHalfToFourSecondsThenEveryThreeToEleven) {
    Random parent(21);
    Forest forest(parent);
    std::vector<std::int64_t> starts;
    std::array<bool, Forest::kBirdVoices> wasActive{};
    for (std::int64_t n = 0; n < samples(90.0); ++n) {
        forest.next();
        for (std::size_t v = 0; v < Forest::kBirdVoices; ++v) {
            const bool active = forest.birds.voices()[v].isActive;
            // A bird that starts sings for at least its first syllable, so it is active after the frame.
            if (active && !wasActive[v]) {
                // Stored as the number of frames rendered so far, which compares directly with a
                // time converted by samples().
                starts.push_back(n + 1);
            }
            wasActive[v] = active;
        }
    }
    // Even with the longest waits the eighth bird starts by 4 + 7 x 11 = 81 s, inside the 90 s
    // rendered.
    ASSERT_GE(starts.size(), 8u);
    EXPECT_GE(starts.front(), samples(1.5));
    EXPECT_LE(starts.front(), samples(4.0));
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // Every call ends well before the next clock (at most about 1.8 s), so no bird is skipped.
        EXPECT_GE(starts[i] - starts[i - 1], samples(3.0) - 1);
        EXPECT_LE(starts[i] - starts[i - 1], samples(11.0));
    }
}

TEST(ForestTest, BirdFindingBothVoicesSingingIsSkippedWithoutDrawingItsSong) {
    Random parent(3);
    Forest forest(parent);
    Random twinParent(3);
    Forest twin(twinParent);
    for (Bird& bird : forest.birds.voices()) {
        bird.isActive = true;
        // In the middle of a gap a bird is silent and stays active for the frame below, so both
        // voices are still taken when the clock runs out.
        bird.gap = 1000;
        bird.remaining = 2;
    }
    // Makes the next bird due in the very next frame.
    forest.birdClock.countdown = 1;
    forest.next();
    // Only the clock's reload was drawn.
    EXPECT_EQ(forest.rng.state(), test::stateAfterDraws(twin.rng, 1));
    EXPECT_GE(forest.birdClock.countdown, samples(3.0) - 1);
    for (const Bird& bird : forest.birds.voices()) {
        // Each bird went on by exactly one frame of its gap; a restarted one would have lost these
        // values.
        EXPECT_EQ(bird.gap, 999);
        EXPECT_EQ(bird.remaining, 2);
    }
}

TEST(ForestTest, BreezeFilterFollowsTheGust) {
    const struct {
        float gust;
        double cutoff;
    } cases[] = {{1.0f, 1130.0}, {0.35f, 642.5}};
    for (const auto& c : cases) {
        Random parent(4);
        Forest forest(parent);
        // With both limits, the target and the smoothed value all equal, the gust has nowhere to
        // move and stays at the case's value.
        forest.gust.low = forest.gust.high = forest.gust.target = forest.gust.smoother.value = c.gust;
        for (int n = 0; n < 32; ++n) {
            forest.next();
        }
        EXPECT_NEAR(test::tunedFrequency(forest.breezeFilter.left), c.cutoff, 0.05);
        EXPECT_NEAR(test::tunedFrequency(forest.breezeFilter.right), c.cutoff, 0.05);
    }
}

} // namespace
} // namespace corve
