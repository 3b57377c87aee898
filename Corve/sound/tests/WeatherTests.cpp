// Rain, storm, wind, ocean and stream: seeded determinism, bounded output, real-time safety, the
// rates of their random events over a minute, and how the composite sounds are assembled.
#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/scapes/Generator.hpp"
#include "Corve/sound/scapes/Ocean.hpp"
#include "Corve/sound/scapes/Rain.hpp"
#include "Corve/sound/scapes/Stream.hpp"
#include "Corve/sound/scapes/Wind.hpp"
#include "Corve/sound/tests/AllocationGuard.hpp"
#include "Corve/sound/tests/PlacesChecks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace corve {
namespace {

// Renders the weather soundscapes at 48 kHz from fixed seeds and checks them at two levels. The
// parameterized suite sees each one only as an AnyGenerator built from a row of kSoundscapes, and
// holds its output to that row's limits. The other tests build the concrete classes, step them
// frame by frame, and read or set their clocks, voices and envelopes. Construction draws from the
// parent generator, so the same seed and the same build order give an identical twin, which
// several tests rely on.
constexpr std::size_t kSecond = 48000;

static_assert(SoundGenerator<Rain> && SoundGenerator<Storm> && SoundGenerator<Wind> && SoundGenerator<Ocean> &&
              SoundGenerator<Stream>);
// Checked at compile time, so a type that becomes copyable breaks the build.
static_assert(!std::is_copy_constructible_v<Rain> && !std::is_copy_constructible_v<Storm> &&
              !std::is_copy_constructible_v<Wind> && !std::is_copy_constructible_v<Ocean> &&
              !std::is_copy_constructible_v<Stream> && !std::is_copy_constructible_v<Thunder>);

// Type erasure for the table of soundscapes; built before any allocation is forbidden.
struct AnyGenerator {
    // The tests own a Holder through a pointer to this base, so deleting it needs a virtual
    // destructor.
    virtual ~AnyGenerator() = default;
    virtual void render(float* left, float* right, std::size_t frames) noexcept = 0;
};

// Builds the generator in place from forwarded arguments, because it cannot be copied in. An
// lvalue parent is forwarded as a reference, so the generator draws from that very parent and not
// from a copy.
template <typename G>
struct Holder final : AnyGenerator {
    G generator;
    template <typename... Args>
    explicit Holder(Args&&... args) : generator(std::forward<Args>(args)...) {}
    void render(float* left, float* right, std::size_t frames) noexcept override {
        // The virtual call happens once per block; the frames inside it run on the concrete type.
        renderFrames(generator, left, right, frames);
    }
};

struct Soundscape {
    // Becomes the suffix of the GoogleTest case name, so it must be unique and made of letters,
    // digits or underscores.
    std::string name;
    // A plain function pointer, which lambdas without captures convert to. It keeps the row
    // copyable, as ValuesIn needs.
    std::unique_ptr<AnyGenerator> (*make)(Random& parent);
    float peakBound;    // no sample may exceed this magnitude
    float minSecondRms; // every second must be at least this loud (no drop-outs)
};

const Soundscape kSoundscapes[] = {
    {"Rain",
     [](Random& p) -> std::unique_ptr<AnyGenerator> { return std::make_unique<Holder<Rain>>(p, Rain::kRainStyle); },
     3.0f, 0.05f},
    {"Storm", [](Random& p) -> std::unique_ptr<AnyGenerator> { return std::make_unique<Holder<Storm>>(p); }, 6.0f,
     0.1f},
    {"Wind", [](Random& p) -> std::unique_ptr<AnyGenerator> { return std::make_unique<Holder<Wind>>(p); }, 3.0f, 0.02f},
    {"Ocean", [](Random& p) -> std::unique_ptr<AnyGenerator> { return std::make_unique<Holder<Ocean>>(p); }, 4.0f,
     0.01f},
    {"Stream", [](Random& p) -> std::unique_ptr<AnyGenerator> { return std::make_unique<Holder<Stream>>(p); }, 3.0f,
     0.02f},
};

class SoundscapeTest : public testing::TestWithParam<Soundscape> {
protected:
    // The parent is gone when this returns, so a generator has to take all it needs from it while
    // it is being constructed.
    static std::unique_ptr<AnyGenerator> build(std::uint64_t seed) {
        Random parent(seed);
        return GetParam().make(parent);
    }

    // The result is planar: all left samples first, then all right samples, written by a single
    // render call.
    static std::vector<float> render(AnyGenerator& g, std::size_t frames) {
        std::vector<float> out(2 * frames);
        g.render(out.data(), out.data() + frames, frames);
        return out;
    }
};

TEST_P(SoundscapeTest, SameSeedSameSoundOtherSeedOtherSound) {
    // 12 s: long enough for the storm's first thunder roll (4..10 s) to be part of the comparison.
    const std::size_t frames = 12 * kSecond;
    const std::vector<float> a = render(*build(7), frames);
    const std::vector<float> b = render(*build(7), frames);
    const std::vector<float> c = render(*build(8), frames);
    // The comparison is exact, so one differing sample among the 1,152,000 is enough to fail it.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // The channels are not copies of each other.
    EXPECT_FALSE(std::equal(a.begin(), a.begin() + frames, a.begin() + frames));
}

TEST_P(SoundscapeTest, AMinuteRendersFiniteBoundedAudibleAndWithoutAllocating) {
    const Soundscape& scape = GetParam();
    // The generator and both buffers are created before the guard below, so their own allocations
    // do not count.
    std::unique_ptr<AnyGenerator> g = build(3);
    std::vector<float> left(kSecond);
    std::vector<float> right(kSecond);
    float peak = 0.0f;
    double quietestSecond = 1e9;
    bool finite = true;

    const int before = test::forbiddenAllocations();
    {
        // Inside this scope results are only gathered. The assertions wait until it closes,
        // because a failing one builds a message and would itself allocate.
        test::ForbidAllocations forbid;
        for (int second = 0; second < 60; ++second) {
            g->render(left.data(), right.data(), kSecond);
            double power = 0.0;
            for (std::size_t n = 0; n < kSecond; ++n) {
                // Tracked apart from the peak, because a NaN loses the comparisons inside std::max
                // and would not show up there.
                finite = finite && std::isfinite(left[n]) && std::isfinite(right[n]);
                peak = std::max({peak, std::fabs(left[n]), std::fabs(right[n])});
                power += static_cast<double>(left[n]) * static_cast<double>(left[n]) +
                         static_cast<double>(right[n]) * static_cast<double>(right[n]);
            }
            // The power covers both channels, hence 2 * kSecond samples. Keeping the minimum means
            // one quiet second fails the test even if the rest is loud.
            quietestSecond = std::min(quietestSecond, std::sqrt(power / (2.0 * kSecond)));
        }
    }
    EXPECT_EQ(test::forbiddenAllocations(), before) << scape.name << " allocated while rendering";
    EXPECT_TRUE(finite);
    EXPECT_LT(peak, scape.peakBound);
    EXPECT_GT(quietestSecond, scape.minSecondRms);
}

INSTANTIATE_TEST_SUITE_P(Weather, SoundscapeTest, testing::ValuesIn(kSoundscapes),
                         [](const testing::TestParamInfo<Soundscape>& entry) { return entry.param.name; });

// Counts voice starts: a voice that is active now and was idle after the previous frame. Voices
// here live for at least a few samples, so a start is never missed.
template <typename V>
class StartCounter {
public:
    // Every voice counts as idle at first, so one that is active at the first observation is
    // counted as a start.
    explicit StartCounter(std::size_t voices) : wasActive_(voices, 0) {}

    // Must be called once after every frame with the same pool, since voices are told apart by
    // index alone. The pool may not be larger than the size given to the constructor.
    void observe(std::span<const V> voices) {
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const unsigned char active = voices[i].isActive ? 1 : 0;
            // Adds 1 only on a change from idle to active: 1 & (0 ^ 1) is 1, while a voice that
            // was already active gives 1 & (1 ^ 1) = 0.
            starts += active & (wasActive_[i] ^ 1);
            wasActive_[i] = active;
        }
    }

    long starts = 0;

private:
    std::vector<unsigned char> wasActive_;
};

// Poisson events whose rate follows a modulator: the count must match the integral of the rate
// within a few standard deviations, and the mean rate must lie in the range the modulator allows.
void expectPoissonCount(const char* what, long count, double expected, double lowRate, double highRate,
                        double seconds) {
    // The variance of a Poisson count equals its mean, so one standard deviation is
    // sqrt(expected). An expected 900 events may miss by 4.5 * 30 = 135.
    EXPECT_NEAR(static_cast<double>(count), expected, 4.5 * std::sqrt(expected)) << what;
    // The 5 % on either side leaves room for the scatter of the count itself, even if the
    // modulator sits at an end of its range.
    EXPECT_GE(static_cast<double>(count) / seconds, lowRate * 0.95) << what;
    EXPECT_LE(static_cast<double>(count) / seconds, highRate * 1.05) << what;
}

TEST(RainTest, DropAndPlinkRatesFollowStyleAndIntensityOverAMinute) {
    for (const Rain::Style& style : {Rain::kRainStyle, Rain::kStormStyle}) {
        SCOPED_TRACE(style.dropRate);
        Random parent(11);
        Rain rain(parent, style);
        // One counter per pool, sized from the pool so that each voice has its own slot.
        StartCounter<Resonance> drops(rain.drops.size());
        StartCounter<Bubble> plinks(rain.plinks.size());
        double dropIntegral = 0.0;
        double plinkIntegral = 0.0;
        DenormalFlush flush;
        for (std::size_t n = 0; n < 60 * kSecond; ++n) {
            rain.next();
            const double i = rain.intensity.smoother.value; // the intensity this frame used
            // Rate times intensity divided by 48000 is the number of drops expected in this one
            // frame; the sum over all frames is the expected count.
            dropIntegral += static_cast<double>(style.dropRate) * i / kSecond;
            plinkIntegral += static_cast<double>(style.plinkRate) * i / kSecond;
            drops.observe(rain.drops.voices());
            plinks.observe(rain.plinks.voices());
        }
        const double dropRate = static_cast<double>(style.dropRate);
        const double plinkRate = static_cast<double>(style.plinkRate);
        // The intensity is allowed between 0.82 and 1.12 of the nominal rate.
        expectPoissonCount("drops", drops.starts, dropIntegral, dropRate * 0.82, dropRate * 1.12, 60.0);
        expectPoissonCount("plinks", plinks.starts, plinkIntegral, plinkRate * 0.82, plinkRate * 1.12, 60.0);
    }
}

TEST(StreamTest, BubbleAndGurgleRatesFollowTheFlowOverAMinute) {
    Random parent(12);
    Stream stream(parent);
    StartCounter<Bubble> bubbles(stream.bubbles.size());
    StartCounter<Resonance> gurgles(stream.gurgles.size());
    double bubbleIntegral = 0.0;
    double gurgleIntegral = 0.0;
    DenormalFlush flush;
    for (std::size_t n = 0; n < 60 * kSecond; ++n) {
        stream.next();
        const double f = stream.flow.smoother.value;
        // 75 bubbles and 14 gurgles per second are the rates at a flow of 1. The flow scales both,
        // so they rise and fall together.
        bubbleIntegral += 75.0 * f / kSecond;
        gurgleIntegral += 14.0 * f / kSecond;
        bubbles.observe(stream.bubbles.voices());
        gurgles.observe(stream.gurgles.voices());
    }
    // With the flow between 0.7 and 1.2, the bubbles must average 52.5 to 90 per second.
    expectPoissonCount("bubbles", bubbles.starts, bubbleIntegral, 75.0 * 0.7, 75.0 * 1.2, 60.0);
    expectPoissonCount("gurgles", gurgles.starts, gurgleIntegral, 14.0 * 0.7, 14.0 * 1.2, 60.0);
}

TEST(WaterTest, FirstFrameStartsOneVoiceOfEachKind) {
    Random parentA(5);
    Rain rain(parentA, Rain::kRainStyle);
    // One frame has to be enough: both clocks fire at once instead of first waiting out an
    // interval.
    rain.next();
    Random parentB(5);
    Stream stream(parentB);
    stream.next();
    const auto activeCount = [](auto voices) {
        return std::count_if(voices.begin(), voices.end(), [](const auto& v) { return v.isActive; });
    };
    // The first start must land in slot 0, and the counts below show that no second voice was
    // started along with it.
    EXPECT_TRUE(rain.drops.voices()[0].isActive);
    EXPECT_TRUE(rain.plinks.voices()[0].isActive);
    EXPECT_EQ(activeCount(rain.drops.voices()), 1);
    EXPECT_EQ(activeCount(rain.plinks.voices()), 1);
    EXPECT_TRUE(stream.bubbles.voices()[0].isActive);
    EXPECT_TRUE(stream.gurgles.voices()[0].isActive);
    EXPECT_EQ(activeCount(stream.bubbles.voices()), 1);
    EXPECT_EQ(activeCount(stream.gurgles.voices()), 1);
}

TEST(WaterTest, AnEventThatFindsItsPoolFullDrawsOnlyItsNextInterval) {
    // Rain: every drop voice busy and ringing; the drop clock fires, the plink clock does not.
    {
        Random parent(21);
        Rain rain(parent, Rain::kRainStyle);
        // Built from the same seed and never advanced, so its rng holds the state that the first
        // rain had before the frame under test.
        Random twinParent(21);
        Rain twin(twinParent, Rain::kRainStyle);
        for (Resonance& v : rain.drops.voices()) {
            // Started directly and without a generator, so filling the pool leaves the rain's
            // random state level with the twin's.
            v.start(2000.0f, 2.0f, 1.0f, 10.0f, 0.0f);
        }
        // A countdown of 1 fires in the very next frame, and 1000 keeps the other clock out of it.
        rain.dropClock.countdown = 1;
        rain.plinkClock.countdown = 1000;
        rain.next();
        // One draw for the clock's next interval, then one noise draw per sounding drop voice.
        EXPECT_EQ(rain.rng.state(), test::stateAfterDraws(twin.rng, 1 + Rain::kDropVoices));
        // The clock has to be re-armed even though its event was dropped, or no drop would follow
        // later.
        EXPECT_GT(rain.dropClock.countdown, 0);
    }
    // Stream: every bubble busy (bubbles draw no noise); no gurgle sounds or fires.
    {
        Random parent(22);
        Stream stream(parent);
        Random twinParent(22);
        Stream twin(twinParent);
        for (Bubble& v : stream.bubbles.voices()) {
            v.start(500.0f, 1.0f, 10.0f, 0.1f, 0.0f);
        }
        stream.bubbleClock.countdown = 1;
        stream.gurgleClock.countdown = 1000;
        stream.next();
        // A single draw, for the clock's next interval. Had the dropped bubble chosen its
        // parameters first, the state would be further along.
        EXPECT_EQ(stream.rng.state(), test::stateAfterDraws(twin.rng, 1));
    }
}

TEST(ThunderTest, RollsComeAtTheirIntervalsWithinTheirRangesAndSilenceCostsNothing) {
    // One seed gives only a few rolls per minute, so several are run to try more of each range.
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Random parent(seed);
        Thunder thunder(parent);
        // If this state has not moved by the first roll, the rumble was not being computed during
        // the silence.
        const std::uint64_t noiseState = thunder.rumble.left.rng.state();
        std::vector<std::size_t> starts;
        bool silentBeforeFirstRoll = true;
        DenormalFlush flush;
        for (std::size_t n = 0; n < 60 * kSecond; ++n) {
            const StereoSample s = thunder.next();
            // The age is 1 only after a roll's first frame, so each roll is recorded once, at the
            // frame where it began.
            if (thunder.isActive && thunder.age == 1) {
                starts.push_back(n);
                EXPECT_GE(thunder.attack, static_cast<std::int64_t>(0.3 * kSecond));
                EXPECT_LE(thunder.attack, static_cast<std::int64_t>(1.4 * kSecond));
                EXPECT_GE(thunder.level, 1.2f);
                EXPECT_LE(thunder.level, 2.0f);
            }
            // A roll that begins in this frame has already been added above, so its first frame is
            // no longer held to silence.
            if (starts.empty()) {
                silentBeforeFirstRoll = silentBeforeFirstRoll && s.left == 0.0f && s.right == 0.0f &&
                                        thunder.rumble.left.rng.state() == noiseState;
            }
        }
        EXPECT_TRUE(silentBeforeFirstRoll);
        // The first roll comes by 10 s and the second at most 38 s later, by 48 s, so a minute
        // holds at least two. Four need at least 4 + 3 * 16 = 52 s and a fifth 68 s, so there are
        // at most four.
        ASSERT_GE(starts.size(), 2u);
        EXPECT_LE(starts.size(), 4u);
        // Frames are numbered from 0, so a wait of 4 s ends at index 191,999; adding 1 turns the
        // index into a count.
        EXPECT_GE(starts[0] + 1, 4 * kSecond);
        EXPECT_LE(starts[0] + 1, 10 * kSecond);
        for (std::size_t i = 1; i < starts.size(); ++i) {
            EXPECT_GE(starts[i] - starts[i - 1], 16 * kSecond);
            EXPECT_LE(starts[i] - starts[i - 1], 38 * kSecond);
        }
    }
}

TEST(ThunderTest, ARollRisesWithoutAStepAndDecaysToSilence) {
    Random parent(4);
    Thunder thunder(parent);
    // Makes the roll begin in the next frame instead of after its 4 to 10 s wait.
    thunder.clock.countdown = 1;
    DenormalFlush flush;
    thunder.next();
    ASSERT_TRUE(thunder.isActive);
    // The envelope the roll is at after each frame: smoothstep during the attack, then the decay.
    const auto envelope = [&] {
        if (thunder.age < thunder.attack) {
            // x is the share of the attack already done: halfway, 0.25 * (3 - 1) gives 0.5. The
            // curve is flat at both ends, so it joins silence and the decay without a jump.
            const float x = static_cast<float>(thunder.age) / static_cast<float>(thunder.attack);
            return x * x * (3.0f - 2.0f * x);
        }
        return thunder.envelope.value;
    };
    // About 22,000 s of frames, far beyond the 60 s limit of the loop.
    thunder.clock.countdown = 1 << 30; // no replacement roll
    float previous = envelope();
    float largestStep = 0.0f;
    std::size_t frames = 1;
    while (thunder.isActive && frames < 60 * kSecond) {
        thunder.next();
        ++frames;
        if (!thunder.isActive) {
            // previous is the envelope of the last active frame, so this bounds the jump to
            // silence at about -74 dB.
            EXPECT_LT(previous, 0.0002f); // it ends only once the decay is inaudible
            break;
        }
        const float e = envelope();
        largestStep = std::max(largestStep, std::fabs(e - previous));
        previous = e;
    }
    EXPECT_FALSE(thunder.isActive);
    // The smoothstep's steepest step is 1.5 / attack; the start of the decay adds no larger one.
    EXPECT_LE(largestStep, 1.5f / static_cast<float>(thunder.attack) * 1.01f);
    const StereoSample after = thunder.next();
    EXPECT_EQ(after.left, 0.0f);
    EXPECT_EQ(after.right, 0.0f);
}

TEST(OceanTest, WaveCyclesLastEightToFourteenSecondsWithTheirShapeDrawnPerCycle) {
    Random parent(9);
    Ocean ocean(parent);
    DenormalFlush flush;
    // The first cycle must have a valid shape as well, before any wrap has drawn one.
    for (Wave* wave : {&ocean.near, &ocean.far}) {
        EXPECT_GE(wave->rise, 0.3f);
        EXPECT_LE(wave->rise, 0.45f);
    }
    // Zero means that no wrap has been seen yet. Cycles are timed from wrap to wrap, so the one
    // already running at the start is not measured.
    std::size_t lastWrap[2] = {0, 0};
    int cycles[2] = {0, 0};
    float previous[2] = {ocean.near.phase, ocean.far.phase};
    for (std::size_t n = 0; n < 120 * kSecond; ++n) {
        ocean.next();
        Wave* waves[2] = {&ocean.near, &ocean.far};
        for (int w = 0; w < 2; ++w) {
            // The phase only drops when it wraps, and by then the new cycle's shape has been
            // drawn.
            if (waves[w]->phase < previous[w]) {
                if (lastWrap[w] != 0) {
                    // Accumulating the phase in float stretches or shrinks a cycle by under 1 %.
                    const double seconds = static_cast<double>(n - lastWrap[w]) / kSecond;
                    EXPECT_GE(seconds, 8.0 * 0.985);
                    EXPECT_LE(seconds, 14.0 * 1.015);
                    ++cycles[w];
                }
                lastWrap[w] = n;
                EXPECT_GE(waves[w]->rise, 0.3f);
                EXPECT_LE(waves[w]->rise, 0.45f);
                EXPECT_GE(waves[w]->strength, 0.55f);
                EXPECT_LE(waves[w]->strength, 1.0f);
            }
            previous[w] = waves[w]->phase;
        }
    }
    // The first wrap comes within about 14 s. The remaining 106 s hold at least seven full cycles,
    // even at 14 s each.
    EXPECT_GE(cycles[0], 7);
    EXPECT_GE(cycles[1], 7);
}

TEST(OceanTest, EveryNewCycleDrawsItsPeriodSwellStrengthAndPanWithinRange) {
    Random parent(10);
    Wave wave(parent, 3600.0f, 0.0f);
    // The left gain is smallest at the far right pan. By symmetry the same number is the lower
    // bound for the right gain at the far left.
    const Pan widest(0.45f);
    float shortest = 100.0f;
    float longest = 0.0f;
    DenormalFlush flush;
    for (int cycle = 0; cycle < 2000; ++cycle) {
        // This is the largest float below 1, so even the smallest increment carries the phase over
        // the wrap.
        wave.phase = 0.99999994f; // the next frame wraps and draws a new cycle
        wave.next();
        ASSERT_LT(wave.phase, 0.01f);
        // The increment is in cycles per frame, so its inverse divided by 48000 is the period in
        // seconds.
        const float period = 1.0f / (wave.increment * 48000.0f);
        shortest = std::min(shortest, period);
        longest = std::max(longest, period);
        ASSERT_GE(wave.rise, 0.3f);
        ASSERT_LE(wave.rise, 0.45f);
        ASSERT_GE(wave.strength, 0.55f);
        ASSERT_LE(wave.strength, 1.0f);
        ASSERT_GE(wave.pan.left, widest.left * 0.9999f); // within -0.45..0.45
        ASSERT_GE(wave.pan.right, widest.left * 0.9999f);
    }
    EXPECT_GE(shortest, 8.0f * 0.9999f);
    EXPECT_LE(longest, 14.0f * 1.0001f);
    // Over 2000 cycles some periods must fall within 0.1 s of each end, so a range that became
    // narrower fails here.
    EXPECT_LT(shortest, 8.1f); // the whole range is used
    EXPECT_GT(longest, 13.9f);
}

// 30 s: several wave cycles (each redraws its pan) and many retunings of the crash filter.
TEST(OceanTest, RenderedRunsMatchFrameByFrame) { test::expectRunsMatchFrames<Ocean>(48, 30 * kSecond); }

TEST(OceanTest, WaveShapeIsContinuousFromSwellToCrash) {
    for (float rise : {0.3f, 0.37f, 0.45f}) {
        // The swell peaks at exactly 1 where the crash takes over, and the next line comes to the
        // same point from just below.
        EXPECT_EQ(Wave::shape(rise, rise), 1.0f);
        EXPECT_NEAR(Wave::shape(std::nextafter(rise, 0.0f), rise), 1.0f, 1e-6f);
        EXPECT_EQ(Wave::shape(0.0f, rise), 0.0f);
        // The crash is a fast and a slow decay with weights 0.55 and 0.45. They add up to 1, so it
        // starts level with the swell, and about 0.018 is left at the end of the cycle.
        EXPECT_NEAR(Wave::shape(0.999999f, rise), 0.55f * std::exp(-14.0f) + 0.45f * std::exp(-3.2f), 1e-5f);
    }
}

TEST(WindTest, BandsKeepTheDefaultTuningUntilThe32ndFrameThenFollowGustAndTone) {
    Random parent(31);
    Wind wind(parent);
    // A default filter gives the tuning that both bands must still have after 31 frames.
    const SVF fresh;
    DenormalFlush flush;
    for (int n = 1; n <= 31; ++n) {
        wind.next();
    }
    EXPECT_EQ(wind.leftBand.a1, fresh.a1);
    EXPECT_EQ(wind.rightBand.a1, fresh.a1);

    const auto cutoff = [](const SVF& f) {
        // In this filter a2 / a1 is g = tan(pi * f / 48000), so the arctangent recovers the cutoff
        // in Hz.
        return static_cast<double>(std::atan(f.a2 / f.a1)) * 48000.0 / 3.14159265358979;
    };
    double minRatio = 10.0;
    double maxRatio = 0.0;
    for (std::size_t n = 32; n <= 60 * kSecond; ++n) {
        wind.next();
        // The bands are retuned every 32nd frame, so their coefficients are read only then.
        if (n % 32 != 0) {
            continue;
        }
        // Both bands share the gust's Q and differ only by their drift factors.
        const double q = 1.0 / static_cast<double>(wind.leftBand.k);
        ASSERT_EQ(wind.leftBand.k, wind.rightBand.k);
        // Q is 0.9 + 2.2 * gust * gust. A gust between 0.15 and 1 gives about 0.95 to 3.1.
        ASSERT_GE(q, 0.9 + 2.2 * 0.15 * 0.15 - 1e-4);
        ASSERT_LE(q, 3.1 + 1e-4);
        const double left = cutoff(wind.leftBand);
        const double right = cutoff(wind.rightBand);
        // The lowest drift, base and gust factors multiply to about 274 Hz, the highest to 1488
        // Hz. The 0.1 % covers the rounding of the coefficients.
        ASSERT_GE(left, 0.85 * 280.0 * 1.15 * 0.999);
        ASSERT_LE(left, 1.2 * 620.0 * 2.0 * 1.001);
        minRatio = std::min(minRatio, left / right);
        maxRatio = std::max(maxRatio, left / right);
    }
    // The shared gust and tone cancel in the ratio, which leaves only the two drift factors: 0.85
    // / 1.2 is about 0.71, and the other extreme about 1.41.
    EXPECT_GE(minRatio, 0.85 / 1.2 * 0.999);
    EXPECT_LE(maxRatio, 1.2 / 0.85 * 1.001);
    EXPECT_LT(minRatio, 0.99); // the drifts do move the channels apart
    EXPECT_GT(maxRatio, 1.01);
}

// The composite soundscapes are exactly the sum of their parts built in order from one parent.
TEST(CompositeTest, StormIsRainThunderAndWindOceanIsTwoWavesAndHush) {
    DenormalFlush flush;
    {
        Random a(41);
        Storm storm(a);
        Random b(41);
        // The parts must be built in this order. Each constructor draws from b, so swapping two of
        // them would seed both differently and the sums would no longer match.
        Rain rain(b, Rain::kStormStyle);
        Thunder thunder(b);
        Wind wind(b);
        // 11 s so that the first roll (4..10 s) is included.
        for (std::size_t n = 0; n < 11 * kSecond; ++n) {
            const StereoSample s = storm.next();
            const StereoSample r = rain.next();
            const StereoSample t = thunder.next();
            const StereoSample w = wind.next();
            // Exact equality holds only if the terms are added in the storm's own order and with
            // its weights, since float addition depends on the order.
            ASSERT_EQ(s.left, r.left + t.left + 0.35f * w.left) << n;
            ASSERT_EQ(s.right, r.right + t.right + 0.35f * w.right) << n;
        }
        EXPECT_EQ(storm.rain.style.brightness, 5200.0f);
    }
    {
        Random a(42);
        Ocean ocean(a);
        Random b(42);
        // Near wave, far wave and hush follow the same rule of building in order; the filter takes
        // no generator, so it does not affect the seeds.
        Wave near(b, 3600.0f, 0.15f);
        Wave far(b, 1700.0f, 0.65f);
        StereoNoise<BrownNoise> hush(b, 0.3f);
        StereoSVF hushFilter(320.0f, 0.6f);
        for (std::size_t n = 0; n < 2 * kSecond; ++n) {
            const StereoSample o = ocean.next();
            const StereoSample nw = near.next();
            const StereoSample fw = far.next();
            // The hush is filtered before it is weighted, and its filter must be advanced once per
            // frame to stay in step with the ocean's.
            const StereoSample h = hushFilter.lowpass(hush.next());
            ASSERT_EQ(o.left, nw.left + 0.55f * fw.left + 0.12f * h.left) << n;
            ASSERT_EQ(o.right, nw.right + 0.55f * fw.right + 0.12f * h.right) << n;
        }
    }
}

} // namespace
} // namespace corve
