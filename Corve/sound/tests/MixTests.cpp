// The soundscape mix: fades to the sample, the master stage, the chime requests, the limiter and
// the renderer's checks of a buffer list.
#include "Corve/sound/dsp/Limiter.hpp"
#include "Corve/sound/scapes/Mix.hpp"
#include "Corve/sound/scapes/SoundscapeRenderer.hpp"
#include "Corve/sound/tests/AllocationGuard.hpp"
#include "Corve/sound/tests/SignalStats.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace corve {
namespace {

// Drives the mix as an audio callback would: a test writes levels and chime requests into
// RenderControls, renders buffers, then checks the output or the mix's own state. Several tests
// render two mixes from one seed, so that a difference can come only from their controls or their
// history. The limiter is tested alone and then behind a full mix. The last tests go through
// SoundscapeRenderer, which takes a buffer list and returns a status.
constexpr std::size_t kBuffer = 512;
constexpr std::size_t kWhite = slotIndex(Soundscape::whiteNoise);

// Renders `frames` frames in buffers of at most kBuffer and returns both channels.
struct Rendered {
    std::vector<float> left;
    std::vector<float> right;
};

// The mix keeps its state between calls, so consecutive calls continue one sound and a test can
// stop at an exact frame to look inside.
Rendered render(Mix& mix, const RenderControls& controls, std::size_t frames, std::size_t buffer = kBuffer) {
    // The filling of 7 makes a frame that was never written stand out: it would break the silence
    // and ceiling checks.
    Rendered out{std::vector<float>(frames, 7.0f), std::vector<float>(frames, 7.0f)};
    for (std::size_t done = 0; done < frames; done += buffer) {
        // The last buffer is shorter when frames is not a multiple of the buffer size.
        const std::size_t n = std::min(buffer, frames - done);
        mix.render(out.left.data() + done, out.right.data() + done, n, controls);
    }
    return out;
}

double peak(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x) {
        p = std::max(p, static_cast<double>(std::fabs(v)));
    }
    return p;
}

TEST(Soundscapes, RawValuesAndTitles) {
    struct Case {
        Soundscape soundscape;
        const char* raw;
        const char* title;
    };
    const std::array<Case, 11> cases{{
        {Soundscape::rain, "rain", "Rain"},
        {Soundscape::storm, "storm", "Storm"},
        {Soundscape::ocean, "ocean", "Ocean"},
        {Soundscape::stream, "stream", "Stream"},
        {Soundscape::forest, "forest", "Forest"},
        {Soundscape::wind, "wind", "Wind"},
        {Soundscape::fireplace, "fireplace", "Fireplace"},
        {Soundscape::cafe, "cafe", "Caf\xC3\xA9"},
        {Soundscape::brownNoise, "brownNoise", "Brown Noise"},
        {Soundscape::pinkNoise, "pinkNoise", "Pink Noise"},
        {Soundscape::whiteNoise, "whiteNoise", "White Noise"},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The order is fixed too, not just the set of names.
        EXPECT_EQ(allSoundscapes[i], cases[i].soundscape);
        EXPECT_EQ(rawValue(cases[i].soundscape), cases[i].raw);
        EXPECT_EQ(title(cases[i].soundscape), cases[i].title);
        // The empty type_identity argument only tells the overloads which enumeration to look in.
        EXPECT_EQ(fromRawValue(cases[i].raw, std::type_identity<Soundscape>{}), cases[i].soundscape);
    }
    // Matching is exact: capitals, accents, inner spaces and trailing spaces all make a name
    // unknown.
    for (const char* unknown : {"", "Rain", "caf\xC3\xA9", "brown noise", "rain "}) {
        EXPECT_EQ(fromRawValue(unknown, std::type_identity<Soundscape>{}), std::nullopt) << unknown;
    }
}

TEST(MixConstants, TunedValuesBitExactly) {
    const Mix mix(1);
    const Limiter& limiter = mix.limiter;
    // This is 1 / 57600, a full fade in 1.2 s at 48000 frames a second.
    EXPECT_EQ(Fader::kStep, 1.73611097e-05f);
    // The same value as smoothingRate(0.06f), a 60 ms time constant. The limiter's window, attack
    // and release below equal the rates for 0.03, 0.01 and 0.6 s.
    EXPECT_EQ(mix.volume.coefficient, 0.000347137451f);
    EXPECT_EQ(mix.volume.value, 0.0f);
    EXPECT_EQ(limiter.window, 0.000694215298f);
    EXPECT_EQ(limiter.attack, 0.00208115578f);
    EXPECT_EQ(limiter.release, 3.47495079e-05f);
    EXPECT_EQ(limiter.threshold, 0.3f);
    EXPECT_EQ(limiter.knee, 0.5f);
    EXPECT_EQ(limiter.ceiling, 0.89f);
    EXPECT_EQ(limiter.power, 0.0f);
    EXPECT_EQ(limiter.gain, 1.0f);
    for (const Fader& fader : mix.faders) {
        EXPECT_EQ(fader.level, 0.0f);
        EXPECT_EQ(fader.target, 0.0f);
        EXPECT_EQ(fader.step, Fader::kStep);
    }
}

TEST(MixControls, WritersStoreLevelsClampedAndNonFiniteAsZero) {
    struct Case {
        float written;
        float stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::array<Case, 7> cases{{{0.5f, 0.5f},
                                     {1.0f, 1.0f},
                                     {2.0f, 1.0f},
                                     {-1.0f, 0.0f},
                                     {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                     {inf, 0.0f},
                                     {-inf, 0.0f}}};
    RenderControls controls;
    for (const Case& c : cases) {
        controls.setVolume(c.written);
        controls.setTarget(10, c.written);
        EXPECT_EQ(controls.words[0].load(), c.stored) << c.written;
        // Word 0 holds the volume and the target of slot i sits in word i + 1, so slot 10 is word
        // 11.
        EXPECT_EQ(controls.words[11].load(), c.stored) << c.written;
    }
    // The request count is unsigned and wraps: one more ring after the largest value gives 0.
    controls.chimeWord.store(0xFFFFFFFFu);
    controls.ringChime();
    EXPECT_EQ(controls.chimeWord.load(), 0u);
}

TEST(MixFade, EqualPowerCurve) {
    EXPECT_EQ(Fader::fadeGain(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Fader::fadeGain(1.0f, 1.0f), 1.0f);
    // Close to the square root of one half, so two sounds crossing at half level together keep
    // about the power of one: 2 x 0.7078 squared is 1.002.
    EXPECT_NEAR(Fader::fadeGain(0.5f, 1.0f), 0.7078f, 1e-4);
    // The second argument is a plain factor on the curve.
    EXPECT_NEAR(Fader::fadeGain(0.5f, 1.65f), 0.7078f * 1.65f, 1e-4);
    float previous = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        const float gain = Fader::fadeGain(static_cast<float>(i) / 100.0f, 1.0f);
        EXPECT_GT(gain, previous);
        previous = gain;
    }
}

TEST(MixFade, ReachesFullLevelAndBackToTheSample) {
    auto mix = std::make_unique<Mix>(7);
    RenderControls controls;
    controls.setTarget(kWhite, 1.0f);
    const Fader& fader = mix->faders[kWhite];

    // Rounding in the summed steps makes the fade a few frames longer than the nominal 57600:
    // after 57616 it is still short of 1, and one more frame lands on it exactly.
    render(*mix, controls, 57616, 4096);
    EXPECT_LT(fader.level, 1.0f);
    render(*mix, controls, 1);
    EXPECT_EQ(fader.level, 1.0f);

    // Half-way in, then out again: it turns at once and needs one frame more than it took.
    auto second = std::make_unique<Mix>(7);
    render(*second, controls, 28800, 4096);
    // The fade in was about half done. The same number of frames back leaves a small rest, which
    // the single frame below takes to exactly 0.
    controls.setTarget(kWhite, 0.0f);
    render(*second, controls, 28800, 4096);
    EXPECT_GT(second->faders[kWhite].level, 0.0f);
    render(*second, controls, 1);
    EXPECT_EQ(second->faders[kWhite].level, 0.0f);
    EXPECT_TRUE(second->faders[kWhite].isSilent());
}

TEST(MixRender, SilentCycleWritesZerosAndLeavesGeneratorsStill) {
    RenderControls controls;
    auto idle = std::make_unique<Mix>(11);
    auto fresh = std::make_unique<Mix>(11);

    // No target is set and no chime is requested, so there is nothing to sound.
    const Rendered silent = render(*idle, controls, 4 * kBuffer);
    EXPECT_EQ(peak(silent.left), 0.0);
    EXPECT_EQ(peak(silent.right), 0.0);

    // Had anything advanced, the two mixes would now sound different.
    controls.setVolume(1.0f);
    for (Soundscape s : allSoundscapes) {
        // Every slot is raised, so that an advance in any one generator would show in the
        // comparison.
        controls.setTarget(slotIndex(s), 1.0f);
    }
    const Rendered a = render(*idle, controls, 2 * kBuffer);
    const Rendered b = render(*fresh, controls, 2 * kBuffer);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_GT(peak(a.left), 0.0);
}

TEST(MixRender, SameSeedAndControlsGiveTheSameSound) {
    const auto run = [](std::uint64_t seed) {
        auto mix = std::make_unique<Mix>(seed);
        RenderControls controls;
        controls.setVolume(0.8f);
        std::vector<float> all;
        const std::array<Soundscape, 4> sequence{Soundscape::cafe, Soundscape::storm, Soundscape::forest,
                                                 Soundscape::ocean};
        for (Soundscape s : sequence) {
            for (Soundscape slot : allSoundscapes) {
                // One slot goes up while the others go down. Each part lasts 6000 frames, 0.125 s
                // against a fade of 1.2 s, so several slots sound at once.
                controls.setTarget(slotIndex(slot), slot == s ? 1.0f : 0.0f);
            }
            controls.ringChime();
            // 6000 is not a multiple of 480, so each part also ends in a half-size buffer.
            const Rendered part = render(*mix, controls, 6000, 480);
            all.insert(all.end(), part.left.begin(), part.left.end());
            all.insert(all.end(), part.right.begin(), part.right.end());
        }
        return all;
    };
    // Each run builds its own mix and controls, and the samples must be exactly equal.
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}

TEST(MixRender, MasterGainFollowsTheSquaredVolumeOver60ms) {
    RenderControls loud;
    RenderControls half;
    loud.setVolume(1.0f);
    half.setVolume(0.5f);
    loud.setTarget(kWhite, 1.0f);
    half.setTarget(kWhite, 1.0f);
    auto a = std::make_unique<Mix>(5);
    auto b = std::make_unique<Mix>(5);

    render(*b, half, 2880); // 60 ms
    // The gain heads for 0.5 squared, 0.25. After one time constant it has covered 1 - 1/e, about
    // 63 percent, and stands near 0.158.
    EXPECT_NEAR(b->volume.value, 0.25 * (1.0 - std::exp(-1.0)), 2e-3);

    render(*a, loud, 2880);
    // Split like the other mix's calls, so both see the same buffer boundaries.
    render(*a, loud, 48000 - 2880);
    render(*b, half, 48000 - 2880);
    const Rendered x = render(*a, loud, 4800);
    const Rendered y = render(*b, half, 4800);
    // Same noise, below the limiter's threshold: the outputs differ by the gain alone.
    for (std::size_t n = 0; n < x.left.size(); n += 97) {
        EXPECT_NEAR(y.left[n], 0.25f * x.left[n], 1e-5);
    }
    // 0.3 is the limiter's threshold; above it the gain would depend on the level and the
    // comparison above would not hold.
    EXPECT_LT(test::rms(x.left), 0.3);
}

TEST(MixChime, RequestsBetweenCyclesRingOnce) {
    RenderControls once;
    RenderControls twice;
    once.ringChime();
    twice.ringChime();
    twice.ringChime();
    auto a = std::make_unique<Mix>(3);
    auto b = std::make_unique<Mix>(3);
    const Rendered x = render(*a, once, 9600);
    const Rendered y = render(*b, twice, 9600);
    EXPECT_EQ(x.left, y.left);
    // Both requests were counted, yet the chime's age shows that it was triggered just once, at
    // the start of the first cycle.
    EXPECT_EQ(b->chimeCount, 2u);
    EXPECT_EQ(b->chime.age, 9600);
    EXPECT_GT(peak(y.left), 0.01);
}

TEST(MixChime, RingingAgainRestartsTheFirstStrikeWhileTheSecondRingsOn) {
    RenderControls controls;
    controls.ringChime();
    auto mix = std::make_unique<Mix>(3);
    render(*mix, controls, 20000); // past the second strike at 15,360
    ASSERT_GT(mix->chime.partials[8].envelope.value, 0.0f);

    controls.ringChime();
    render(*mix, controls, 100);
    EXPECT_EQ(mix->chime.age, 100);
    // The countdown to the second strike began again at 15360 and has run for 100 frames.
    EXPECT_EQ(mix->chime.secondStrike, Chime::kSecondStrikeDelay - 100);
    // The second note's partials are not due to be struck again yet, so what is heard of them is
    // still the earlier strike.
    EXPECT_GT(mix->chime.partials[8].envelope.value, 0.0f);
    EXPECT_EQ(mix->chime.partials[0].increment, (Chime::kFirstFrequency - Chime::kDetune) / kSampleRateF);
}

TEST(MixChime, HeardAtAThirdOfItsLevelAtVolumeZeroAndFullAtOne) {
    RenderControls quiet;
    RenderControls full;
    full.setVolume(1.0f);
    auto a = std::make_unique<Mix>(9);
    auto b = std::make_unique<Mix>(9);
    // No chime has been requested yet, so this second only lets the gain settle, and both chimes
    // then start on the first frame of the renders below.
    render(*b, full, 48000); // the master gain settles at 1
    quiet.ringChime();
    full.ringChime();
    const Rendered x = render(*a, quiet, 48000);
    const Rendered y = render(*b, full, 48000);
    ASSERT_GT(peak(y.left), 0.05);
    // The float smoother settles a hair below 1 (its last steps round away): the chime's gain
    // there is 0.65 g + 0.35, within 1e-4 of full.
    const float g = b->volume.value;
    ASSERT_GT(g, 0.9999f);
    const float chimeGain = 0.65f * g + 0.35f;
    for (std::size_t n = 0; n < x.left.size(); n += 31) {
        // The quiet chime is 0.35 c and the full one chimeGain x c for the same chime sample c.
        // Multiplying crosswise compares them without dividing by samples near zero. It holds
        // while the limiter leaves both signals alone.
        EXPECT_NEAR(x.left[n] * chimeGain, 0.35f * y.left[n], 1e-6);
        EXPECT_NEAR(x.right[n] * chimeGain, 0.35f * y.right[n], 1e-6);
    }

    // After its six seconds the chime is idle and the silent mix is silent again.
    render(*a, quiet, 288000 - 48000);
    // 48000 + 240000 frames since the request make 288000, the chime's whole length.
    EXPECT_FALSE(a->chime.isActive);
    const Rendered after = render(*a, quiet, kBuffer);
    EXPECT_EQ(peak(after.left), 0.0);
}

TEST(MixLimiter, PullsAFullScaleSineToTheThresholdAndNeverPassesTheCeiling) {
    Limiter limiter = Limiter::forMix();
    std::vector<float> out;
    double maximum = 0.0;
    for (int n = 0; n < 48000; ++n) {
        const float x = std::sin(2.0f * kPi * 440.0f * static_cast<float>(n) / kSampleRateF);
        const StereoSample s = limiter.process(x, x);
        maximum = std::max(maximum, static_cast<double>(std::fabs(s.left)));
        // Equal inputs must leave equal, as one gain serves both channels.
        EXPECT_EQ(s.left, s.right);
        // By 50 ms the 10 ms attack has settled. The 4800 samples hold exactly 44 cycles of 440
        // Hz, so no partial cycle distorts the measured level.
        if (n >= 2400 && n < 7200) { // 50..150 ms
            out.push_back(s.left);
        }
    }
    EXPECT_NEAR(test::rms(out), 0.3, 0.03);
    // The maximum also covers the first milliseconds, before the gain has come down, when the soft
    // clip alone holds the ceiling.
    EXPECT_LE(maximum, 0.89);
}

TEST(MixLimiter, SoftClipBendsOnlyBeyondTheKnee) {
    const Limiter limiter = Limiter::forMix();
    // Up to and including the knee at 0.5 the curve returns its input exactly.
    for (float x : {0.0f, 0.1f, -0.3f, 0.4999f, 0.5f, -0.5f}) {
        EXPECT_EQ(limiter.softClip(x), x) << x;
    }
    float previous = 0.5f;
    for (float x : {0.51f, 0.6f, 1.0f, 2.0f, 10.0f, 1e6f, std::numeric_limits<float>::infinity()}) {
        const float y = limiter.softClip(x);
        // Starting from the knee, the curve may never fall back. Equality is allowed because very
        // large inputs end on the same float.
        EXPECT_GE(y, previous) << x;
        EXPECT_LT(y, x) << x;
        EXPECT_LE(y, 0.89f) << x;
        // The curve is odd, so both halves of a wave are bent alike.
        EXPECT_EQ(limiter.softClip(-x), -y) << x;
        previous = y;
    }
    // A quiet signal passes untouched: the gain stays exactly 1.
    Limiter quiet = Limiter::forMix();
    for (int n = 0; n < 4800; ++n) {
        // The peak of 0.2 lies below both the threshold of 0.3 and the knee of 0.5, so neither
        // stage has a reason to act.
        const float x = 0.2f * std::sin(static_cast<float>(n) * 0.05f);
        const StereoSample s = quiet.process(x, -x);
        ASSERT_EQ(s.left, x);
        ASSERT_EQ(s.right, -x);
    }
}

TEST(MixLimiter, LoudestSlotWithTheChimeStaysUnderTheCeiling) {
    RenderControls controls;
    controls.setVolume(1.0f);
    for (Soundscape s : allSoundscapes) {
        // All slots go to full level together. The 96000 frames below last 2 s, longer than the
        // 1.2 s fade, so the mix also runs at full level.
        controls.setTarget(slotIndex(s), 1.0f);
    }
    controls.ringChime();
    auto mix = std::make_unique<Mix>(21);
    const Rendered out = render(*mix, controls, 96000);
    EXPECT_LE(peak(out.left), 0.89);
    EXPECT_LE(peak(out.right), 0.89);
    // Shows that the mix was loud: a near-silent one would pass the ceiling checks without testing
    // anything.
    EXPECT_GT(peak(out.left), 0.3);
}

TEST(SoundscapeRendererTest, MalformedBufferListsRenderNothing) {
    SoundscapeRenderer renderer(13);
    SoundscapeRenderer reference(13);
    for (SoundscapeRenderer* r : {&renderer, &reference}) {
        r->controls().setVolume(1.0f);
        r->controls().setTarget(slotIndex(Soundscape::rain), 1.0f);
        // The chime is requested before the malformed calls, so one of them using up the request
        // would show in the comparison at the end.
        r->controls().ringChime();
    }
    std::vector<float> left(kBuffer, 7.0f);
    std::vector<float> right(kBuffer, 7.0f);
    // An empty list, a single channel, and a missing pointer on either side.
    const std::vector<std::vector<AudioBuffer>> malformed{
        {},
        {{left.data(), kBuffer}},
        {{nullptr, kBuffer}, {right.data(), kBuffer}},
        {{left.data(), kBuffer}, {nullptr, kBuffer}},
    };
    for (const auto& buffers : malformed) {
        EXPECT_EQ(renderer.render(kBuffer, buffers), kAudioInvalidParameter);
    }
    // In three of the lists one channel was usable, and it must be left alone as well.
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 7.0f; }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float v) { return v == 7.0f; }));

    // Nothing advanced: the next good cycle matches a renderer that never saw the bad ones.
    std::vector<float> refLeft(kBuffer);
    std::vector<float> refRight(kBuffer);
    const std::vector<AudioBuffer> good{{left.data(), kBuffer}, {right.data(), kBuffer}};
    const std::vector<AudioBuffer> refGood{{refLeft.data(), kBuffer}, {refRight.data(), kBuffer}};
    // The same buffers of the first renderer are now overwritten in full, and the comparison is
    // exact.
    EXPECT_EQ(renderer.render(kBuffer, good), kAudioNoError);
    EXPECT_EQ(reference.render(kBuffer, refGood), kAudioNoError);
    EXPECT_EQ(left, refLeft);
    EXPECT_EQ(right, refRight);
}

TEST(SoundscapeRendererTest, RendersWithoutTouchingTheHeap) {
    SoundscapeRenderer renderer(17);
    renderer.controls().setVolume(1.0f);
    for (Soundscape s : allSoundscapes) {
        renderer.controls().setTarget(slotIndex(s), 1.0f);
    }
    renderer.controls().ringChime();
    std::vector<float> left(kBuffer);
    std::vector<float> right(kBuffer);
    // The vectors are built before the guard begins, since their own allocations would otherwise
    // count.
    const std::vector<AudioBuffer> buffers{{left.data(), kBuffer}, {right.data(), kBuffer}};
    const int before = test::forbiddenAllocations();
    {
        test::ForbidAllocations forbid;
        for (int cycle = 0; cycle < 200; ++cycle) {
            // 100 cycles are 51200 frames, about 1.07 s, so the slots turn back shortly before
            // full level and both fade directions run under the guard. The chime's second strike,
            // at 15360 frames, falls inside too.
            if (cycle == 100) {
                for (Soundscape s : allSoundscapes) {
                    renderer.controls().setTarget(slotIndex(s), 0.0f);
                }
            }
            renderer.render(kBuffer, buffers);
        }
    }
    // The count is compared with its value before the block, so anything counted earlier in the
    // same program does not matter.
    EXPECT_EQ(test::forbiddenAllocations(), before);
}

} // namespace
} // namespace corve
