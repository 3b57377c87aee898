// The noise colours and the correlated stereo pair.
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/tests/SignalStats.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corve {
namespace {

template <typename N>
std::vector<float> renderMono(std::uint64_t seed, std::size_t count) {
    Random parent(seed);
    N noise(parent);
    std::vector<float> out(count);
    for (float& v : out) {
        v = noise.next();
    }
    return out;
}

template <typename N>
struct StereoRender {
    std::vector<float> left;
    std::vector<float> right;
};

template <typename N>
StereoRender<N> renderStereo(std::uint64_t seed, float correlation, std::size_t count) {
    Random parent(seed);
    StereoNoise<N> noise(parent, correlation);
    StereoRender<N> out{std::vector<float>(count), std::vector<float>(count)};
    for (std::size_t i = 0; i < count; ++i) {
        const StereoSample s = noise.next();
        out.left[i] = s.left;
        out.right[i] = s.right;
    }
    return out;
}

struct ColourCase {
    std::string name;
    std::vector<float> (*render)(std::uint64_t, std::size_t);
    double rms;           // of the filter driven by uniform noise, from its impulse response
    double slope;         // dB per octave of the power density
    double meanTolerance; // pink's strong low end makes a 4 s mean wander; the others stay centred
};

const std::vector<ColourCase>& colours() {
    static const std::vector<ColourCase> cases = {
        {"white", &renderMono<WhiteNoise>, 0.24826, 0.0, 0.003},
        {"pink", &renderMono<PinkNoise>, 0.22911, -3.01, 0.04},
        {"brown", &renderMono<BrownNoise>, 0.25516, -6.02, 0.005},
    };
    return cases;
}

TEST(Noise, ColourStatisticsOverFourSeconds) {
    for (const ColourCase& c : colours()) {
        const std::vector<float> x = c.render(12345, 4 * 48000);
        EXPECT_NEAR(test::mean(x), 0.0, c.meanTolerance) << c.name;
        EXPECT_NEAR(test::rms(x), c.rms, 0.05 * c.rms) << c.name;
        EXPECT_NEAR(test::spectralSlope(x, 125.0, 4000.0), c.slope, 0.35) << c.name;
    }
}

TEST(Noise, SameSeedSameSamplesOtherSeedOtherSamples) {
    for (const ColourCase& c : colours()) {
        EXPECT_EQ(c.render(7, 4096), c.render(7, 4096)) << c.name;
        EXPECT_NE(c.render(7, 4096), c.render(8, 4096)) << c.name;
    }
}

TEST(Noise, WhiteStaysWithinItsBounds) {
    for (float v : renderMono<WhiteNoise>(99, 1'000'000)) {
        ASSERT_GE(v, -0.43f);
        ASSERT_LT(v, 0.43f);
    }
}

TEST(Noise, BrownHasNoDriftOverLongRuns) {
    // The integrator wanders; the DC blocker must keep every ten-second stretch centred.
    Random parent(5);
    BrownNoise brown(parent);
    for (int stretch = 0; stretch < 6; ++stretch) {
        std::vector<float> x(10 * 48000);
        for (float& v : x) {
            v = brown.next();
        }
        EXPECT_NEAR(test::mean(x), 0.0, 0.01) << "stretch " << stretch;
    }
}

TEST(StereoNoiseTest, ChannelsCorrelateAsAsked) {
    struct Case {
        float asked;
        double measured;
    };
    // Out-of-range requests are clamped: above 1 behaves as 1, below 0 as 0.
    const std::vector<Case> cases = {{0.0f, 0.0}, {0.2f, 0.2}, {0.5f, 0.5}, {1.0f, 1.0}, {3.0f, 1.0}, {-0.4f, 0.0}};
    for (const Case& c : cases) {
        const auto s = renderStereo<WhiteNoise>(21, c.asked, 200'000);
        EXPECT_NEAR(test::correlation(s.left, s.right), c.measured, 0.01) << c.asked;
        // Unit power mixing: each channel keeps the source's RMS.
        EXPECT_NEAR(test::rms(s.left), 0.24826, 0.005) << c.asked;
    }
}

TEST(StereoNoiseTest, ChannelsUseTwoDifferentGeneratorsFromTheParent) {
    Random parent(77);
    const std::uint64_t before = parent.state();
    StereoNoise<PinkNoise> noise(parent, 0.0f);
    EXPECT_NE(noise.left.rng.state(), noise.right.rng.state());

    // The parent advanced exactly twice: the left child first, then the right.
    Random check(77);
    ASSERT_EQ(check.state(), before);
    const Random firstChild = check.child();
    const Random secondChild = check.child();
    EXPECT_EQ(noise.left.rng.state(), firstChild.state());
    EXPECT_EQ(noise.right.rng.state(), secondChild.state());
    EXPECT_EQ(parent.state(), check.state());

    // Two pairs built from the same parent state give the same sound.
    const auto a = renderStereo<BrownNoise>(31, 0.4f, 2048);
    const auto b = renderStereo<BrownNoise>(31, 0.4f, 2048);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(StereoNoiseTest, ColoredNoiseIsTheStereoPair) {
    Random p1(3);
    Random p2(3);
    ColoredNoise<PinkNoise> coloured(p1, 0.2f);
    StereoNoise<PinkNoise> pair(p2, 0.2f);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(coloured.next(), pair.next());
    }
}

} // namespace
} // namespace corve
