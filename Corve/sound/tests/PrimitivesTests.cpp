// The small building blocks: random numbers, filters, smoothers, clocks, pan, wander.
#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace corve {
namespace {

TEST(RandomTest, SeedsThroughSplitMix64AndNeverReachesZero) {
    // The SplitMix64 finaliser of the golden-ratio increment, the generator's published first output.
    EXPECT_EQ(Random(0).state(), 0xE220A8397B1DCDAFULL);
    // This seed makes the finaliser return 0; the forced low bit keeps xorshift alive.
    Random zeroed(0x61C8864680B583EBULL);
    EXPECT_EQ(zeroed.state(), 1u);
    // A zero state would be a dead end, since xorshift turns 0 into 0 for good.
    EXPECT_NE(zeroed.next(), 0u);
    for (std::uint64_t seed : {1ULL, 2ULL, ~0ULL}) {
        EXPECT_EQ(Random(seed).state() & 1u, 1u);
    }
}

TEST(RandomTest, SameSeedSameSequenceChildDiffers) {
    Random a(42);
    Random b(42);
    Random c(43);
    std::vector<std::uint64_t> sa;
    std::vector<std::uint64_t> sb;
    std::vector<std::uint64_t> sc;
    for (int i = 0; i < 100; ++i) {
        sa.push_back(a.next());
        sb.push_back(b.next());
        sc.push_back(c.next());
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);

    // Taking a child must not leave the two generators in step: 100 pairs of 64-bit draws are
    // compared position by position, and even one match would point to a shared stream.
    Random parent(42);
    Random child = parent.child();
    int equal = 0;
    for (int i = 0; i < 100; ++i) {
        equal += child.next() == parent.next() ? 1 : 0;
    }
    EXPECT_EQ(equal, 0);
}

TEST(RandomTest, UniformIsInHalfOpenUnitInterval) {
    // The largest value is 1 - 2^-24: 24 bits, never rounded up to 1.
    EXPECT_LT(static_cast<float>(0xFFFFFFULL) * 0x1.0p-24f, 1.0f);
    Random rng(9);
    double sum = 0.0;
    for (int i = 0; i < 1'000'000; ++i) {
        const float u = rng.uniform();
        // ASSERT stops at the first bad value, where EXPECT could print a million failures.
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        sum += static_cast<double>(u);
    }
    // One uniform draw has a standard deviation of about 0.289, so the mean of a million strays by
    // about 0.0003; the tolerance is nearly seven times that.
    EXPECT_NEAR(sum / 1e6, 0.5, 0.002);
    Random r1(9);
    Random r2(9);
    // Both generators share a seed, so the exact match shows that the ranged form uses a single
    // draw u and returns low + (high - low) * u.
    EXPECT_EQ(r1.uniform(3.0f, 5.0f), 3.0f + 2.0f * r2.uniform());
}

// The phase is worked out in double from the sample index instead of being accumulated, so
// rounding error does not build up over long inputs. At 1000 Hz one period is exactly 48 samples.
std::vector<float> sine(float frequency, int count) {
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out[static_cast<std::size_t>(i)] =
            static_cast<float>(std::sin(2.0 * 3.141592653589793 * static_cast<double>(frequency) * i / 48000.0));
    }
    return out;
}

// The cap is 0.45 of the 48 kHz rate. With g = tan(pi f / rate), an uncapped 30000 Hz would lie
// past the tangent's pole and give g = -2.41, which no stable filter can use.
TEST(SVFTest, CutoffAboveCapBehavesAsCap) {
    SVF capped(21600.0f, 0.9f);
    SVF above(30000.0f, 0.9f);
    EXPECT_EQ(above.a1, capped.a1);
    EXPECT_EQ(above.a2, capped.a2);
    EXPECT_EQ(above.a3, capped.a3);
    Random rng(1);
    for (int i = 0; i < 1000; ++i) {
        const float x = rng.uniform() - 0.5f;
        // Running both on the same noise also compares what the three coefficients leave out, such
        // as the damping and the stored state.
        ASSERT_EQ(above.bandpass(x), capped.bandpass(x));
    }
}

TEST(SVFTest, ResponsesSettleWhereTheyShould) {
    struct Case {
        const char* name;
        float frequency; // of the input sine; 0 means a constant 1
        float (*run)(SVF&, float);
        double gain; // expected steady-state RMS gain
    };
    const std::vector<Case> cases = {
        {"band-pass at cutoff", 1000.0f, [](SVF& f, float x) { return f.bandpass(x); }, 1.0},
        {"band-pass far above", 16000.0f, [](SVF& f, float x) { return f.bandpass(x); }, 0.0},
        {"low-pass of DC", 0.0f, [](SVF& f, float x) { return f.lowpass(x); }, 1.0},
        {"low-pass far above", 16000.0f, [](SVF& f, float x) { return f.lowpass(x); }, 0.0},
        {"high-pass of DC", 0.0f, [](SVF& f, float x) { return f.highpass(x); }, 0.0},
        {"high-pass far above", 16000.0f, [](SVF& f, float x) { return f.highpass(x); }, 1.0},
    };
    for (const Case& c : cases) {
        SVF filter(1000.0f, 2.0f);
        // A sine of 0 Hz would be all zeros and make the gain below 0 / 0, so DC is a constant 1
        // instead.
        const std::vector<float> in = c.frequency > 0.0f ? sine(c.frequency, 48000) : std::vector<float>(48000, 1.0f);
        double inPower = 0.0;
        double outPower = 0.0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float y = c.run(filter, in[i]);
            // The first half second is left out of both sums, so the filter's start-up transient
            // does not count towards the gain.
            if (i >= 24000) {
                inPower += static_cast<double>(in[i]) * static_cast<double>(in[i]);
                outPower += static_cast<double>(y) * static_cast<double>(y);
            }
        }
        // Both sums cover the same samples, so the count cancels in the ratio. The tolerance has
        // to admit the band-pass's gentle slope: at 16000 Hz with Q 2 it still passes about 0.02.
        EXPECT_NEAR(std::sqrt(outPower / inPower), c.gain, 0.05) << c.name;
    }
    // Sharper check at the centre: unity gain within a tenth of a percent.
    SVF filter(1000.0f, 4.0f);
    double peak = 0.0;
    const std::vector<float> in = sine(1000.0f, 96000);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float y = filter.bandpass(in[i]);
        if (i >= 48000) {
            // The largest sample can stand for the true peak only because a band-pass has no phase
            // shift at its centre: with 48 samples per period, every twelfth lands on a crest or a
            // zero. Crests midway between samples would read 0.9979 and fail.
            peak = std::max(peak, static_cast<double>(std::fabs(y)));
        }
    }
    EXPECT_NEAR(peak, 1.0, 0.001);
}

TEST(SVFTest, RetuningKeepsTheState) {
    SVF filter;
    for (int i = 0; i < 100; ++i) {
        filter.lowpass(1.0f);
    }
    const float ic1 = filter.ic1;
    const float ic2 = filter.ic2;
    // A filter can be retuned while it sounds: clearing the integrators here would put a jump in
    // the output. Only the coefficients may change, and k follows as 1 / 0.5 = 2.
    filter.set(3000.0f, 0.5f);
    EXPECT_EQ(filter.ic1, ic1);
    EXPECT_EQ(filter.ic2, ic2);
    EXPECT_EQ(filter.k, 2.0f);
}

TEST(OnePoleAndDCBlocker, StepResponses) {
    OnePole pole(1200.0f);
    DCBlocker blocker;
    float p = 0.0f;
    float d = 0.0f;
    for (int i = 0; i < 48000; ++i) {
        p = pole.process(1.0f);
        d = blocker.process(1.0f);
        // From a zero state the first output shows the update itself: the pole moves by
        // coefficient * (1 - 0), and the blocker passes the whole step before it starts to leak
        // away.
        if (i == 0) {
            EXPECT_EQ(p, pole.coefficient);
            EXPECT_EQ(d, 1.0f);
        }
    }
    EXPECT_NEAR(p, 1.0f, 1e-6f);
    EXPECT_NEAR(d, 0.0f, 1e-6f);
}

TEST(SmootherTest, ClosesSixtyThreePercentInItsTime) {
    Smoother s(0.0f, 0.01f);
    float v = 0.0f;
    // 480 samples are 0.01 s at 48 kHz, one time constant, which leaves e^-1 of the gap, so the
    // value is about 0.632.
    for (int i = 0; i < 480; ++i) {
        v = s.next(1.0f);
    }
    EXPECT_NEAR(v, 1.0 - std::exp(-1.0), 0.001);
}

TEST(ControlTickTest, FiresOnEveryThirtySecondCall) {
    ControlTick tick;
    std::vector<int> fired;
    for (int call = 1; call <= 100; ++call) {
        if (tick.tick()) {
            fired.push_back(call);
        }
    }
    EXPECT_EQ(fired, (std::vector<int>{32, 64, 96}));
}

TEST(EventClockTest, UniformIntervalsAndDrawsOnlyWhenFiring) {
    Random rng(5);
    EventClock clock(1);
    EXPECT_TRUE(clock.tick(rng, 1.0f, 1.0f)); // a clock built with 1 fires at once
    const std::uint64_t afterFirst = rng.state();
    std::vector<int> firings;
    // Ticks are counted from just after the first firing, and equal bounds make each interval
    // exactly one second, or 48000 ticks.
    for (int i = 1; i <= 3 * 48000; ++i) {
        if (clock.tick(rng, 1.0f, 1.0f)) {
            firings.push_back(i);
        }
    }
    EXPECT_EQ(firings, (std::vector<int>{48000, 96000, 144000}));
    // Three draws for three firings, none for the silent ticks.
    Random replay(5);
    // The fourth draw belongs to the firing before the loop. A draw is spent even when both bounds
    // are equal.
    for (int i = 0; i < 4; ++i) {
        replay.uniform();
    }
    EXPECT_NE(afterFirst, rng.state());
    EXPECT_EQ(replay.state(), rng.state());
}

TEST(EventClockTest, ExponentialIntervalsAverageOneOverRate) {
    Random rng(11);
    EventClock clock(1);
    long long ticks = 0;
    int events = 0;
    while (events < 20000) {
        ++ticks;
        if (clock.tickExponential(rng, 100.0f)) {
            ++events;
        }
    }
    // 100 events per second are 480 samples apart on average. Over 20000 exponential intervals the
    // mean strays by about 0.7 percent, so 3 percent leaves ample room.
    EXPECT_NEAR(static_cast<double>(ticks) / events, 480.0, 480.0 * 0.03);

    // Rates below 0.001 per second count as 0.001.
    struct Case {
        float rate;
    };
    for (const Case c : {Case{0.0f}, Case{0.0001f}, Case{-5.0f}}) {
        Random a(3);
        Random b(3);
        EventClock slow(1);
        EventClock floor(1);
        ASSERT_TRUE(slow.tickExponential(a, c.rate));
        ASSERT_TRUE(floor.tickExponential(b, 0.001f));
        // Equal seeds give both clocks the same draw, so the countdowns agree only if the two
        // rates are treated alike. At 0.001 per second the mean wait is 1000 s, or 48 million
        // samples.
        EXPECT_EQ(slow.countdown, floor.countdown) << c.rate;
        EXPECT_GT(slow.countdown, 48000) << c.rate;
    }
}

TEST(DecayTest, FallsToOneOverEAndSnapsToZero) {
    Decay d(1.0f, 0.01f);
    float v = 1.0f;
    for (int i = 0; i < 480; ++i) {
        v = d.next();
    }
    EXPECT_NEAR(v, std::exp(-1.0), 0.001);

    Decay tail(0.0001f, 0.001f);
    float previous = tail.value;
    int steps = 0;
    // The time constant is 48 samples, so falling tenfold from 0.0001 to 0.00001 takes about 48 *
    // ln 10, or 110 steps. When the loop ends, previous holds the last non-zero value.
    while (tail.value != 0.0f) {
        previous = tail.value;
        tail.next();
        ++steps;
    }
    EXPECT_GE(previous, 0.00001f); // never holds a value below the snap threshold
    EXPECT_GT(steps, 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tail.next(), 0.0f);
    }
}

TEST(PanTest, ClampsAndKeepsEqualPower) {
    const Pan hardLeft(-1.0f);
    EXPECT_EQ(hardLeft.left, 1.0f);
    EXPECT_EQ(hardLeft.right, 0.0f);
    for (float beyond : {-1.5f, -100.0f}) {
        EXPECT_EQ(Pan(beyond).left, hardLeft.left);
        EXPECT_EQ(Pan(beyond).right, hardLeft.right);
    }
    const Pan hardRight(1.0f);
    EXPECT_EQ(Pan(7.0f).left, hardRight.left);
    EXPECT_EQ(Pan(7.0f).right, hardRight.right);
    EXPECT_NEAR(hardRight.right, 1.0f, 1e-7f);
    // 0.125 is exact in binary, so the loop reaches -1, 0 and 1 without rounding, 17 positions in
    // all.
    for (float p = -1.0f; p <= 1.0f; p += 0.125f) {
        const Pan pan(p);
        EXPECT_NEAR(pan.left * pan.left + pan.right * pan.right, 1.0f, 1e-6f) << p;
    }
}

TEST(WanderTest, DrawsTargetThenIntervalAndGlides) {
    // Value and target both start at the middle of the range, (2 + 6) / 2 = 4, so there is no
    // glide until the first draw.
    Wander wander(Random(8), 2.0f, 6.0f, 0.001f, 0.002f, 0.001f);
    EXPECT_EQ(wander.smoother.value, 4.0f);
    EXPECT_EQ(wander.target, 4.0f);

    // The replay must draw in the same order as the wander, target before interval; swapped, both
    // values would differ.
    Random replay(8);
    const float firstTarget = replay.uniform(2.0f, 6.0f);
    const std::int64_t firstInterval = intervalSamples(replay.uniform(0.001f, 0.002f));
    wander.next();
    EXPECT_EQ(wander.target, firstTarget);
    EXPECT_EQ(wander.countdown, firstInterval);

    // The call that drew the target set the countdown, so the next firstInterval - 1 calls keep it
    // and the one after draws again. The interval is 48 to 96 samples here.
    for (std::int64_t i = 1; i < firstInterval; ++i) {
        wander.next();
        ASSERT_EQ(wander.target, firstTarget);
    }
    wander.next();
    EXPECT_EQ(wander.target, replay.uniform(2.0f, 6.0f));

    // With a range of zero width each new target equals the current value, so the smoother must
    // not add even a rounding error.
    Wander fixed(Random(1), 0.5f, 0.5f, 1.0f, 2.0f, 0.3f);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(fixed.next(), 0.5f);
    }
}

TEST(IntervalSamplesTest, TruncatesAndSaturates) {
    EXPECT_EQ(intervalSamples(1.0f), 48000);
    EXPECT_EQ(intervalSamples(0.0f), 1);
    EXPECT_EQ(intervalSamples(-3.0f), 1);
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so both need an
    // answer before the cast: 1 for NaN, the largest value for 1e30.
    EXPECT_EQ(intervalSamples(std::nanf("")), 1);
    EXPECT_EQ(intervalSamples(1e30f), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(intervalSamples(0.0000312f), 1); // 1.4976 samples
    EXPECT_EQ(intervalSamples(0.0000625f), 3); // exactly 3
}

// Strikes a low-pass with a single 1, then feeds it silence and counts the subnormal outputs. At
// 200 Hz and Q 0.7 the ringing shrinks by about e^-898 per second, so it passes the smallest
// normal float, near 1.2e-38, after roughly a tenth of a second, well within the loop.
int subnormalSamplesOfRingingTail() {
    SVF filter(200.0f, 0.7f);
    filter.lowpass(1.0f);
    int subnormal = 0;
    for (int i = 0; i < 200000; ++i) {
        const float y = filter.lowpass(0.0f);
        subnormal += std::fpclassify(y) == FP_SUBNORMAL ? 1 : 0;
    }
    return subnormal;
}

TEST(DenormalFlushTest, FlushesInsideTheScopeAndRestoresAfter) {
    // Compare control bits only: the low six are sticky exception flags that arithmetic sets.
    constexpr unsigned kControl = ~0x3Fu;
    const unsigned before = _mm_getcsr() & kControl;
    // The comparison needs a thread that starts without flushing; otherwise the first count would
    // already be 0.
    ASSERT_EQ(before & DenormalFlush::kFlushToZero, 0u);
    // Without the flush a ringing filter's tail lingers among subnormals...
    EXPECT_GT(subnormalSamplesOfRingingTail(), 0);
    {
        DenormalFlush flush;
        // Both bits matter: one zeroes subnormal results, the other treats subnormal operands as
        // zero.
        EXPECT_EQ(_mm_getcsr() & (DenormalFlush::kFlushToZero | DenormalFlush::kDenormalsAreZero),
                  DenormalFlush::kFlushToZero | DenormalFlush::kDenormalsAreZero);
        // ...with it, never.
        EXPECT_EQ(subnormalSamplesOfRingingTail(), 0);
    }
    EXPECT_EQ(_mm_getcsr() & kControl, before);
}

} // namespace
} // namespace corve
