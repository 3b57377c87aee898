// The cafe soundscape: determinism, real-time safety, talkers, cups and clinks.
#include "Corve/sound/scapes/Cafe.hpp"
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

// Checks the cafe from whole renders down to single frames. The whole-render tests hand a seed and
// a length to shared helpers; the others build a Cafe or Talker from a fixed seed, step it by hand
// and read its public state. Events are not reported by the code under test, so the tests infer
// them from what changed between two frames.
static_assert(!std::is_copy_constructible_v<Cafe> && !std::is_copy_assignable_v<Cafe>);
static_assert(!std::is_copy_constructible_v<Talker>);

TEST(CafeTest, OneSeedFixesTheSound) {
    test::expectSeedFixesTheSound<Cafe>(41, 48000);
    // Recorded from a build; any build, optimised or not, must render the very same bits.
    EXPECT_EQ(test::fingerprint<Cafe>(1, 3 * 48000), 0x29d121e5958128f4ULL);
}

TEST(CafeTest, RendersWithoutTheHeapAndStaysBounded) {
    test::expectRealTimeSafeAndBounded<Cafe>(42, 15 * 48000, 1.5f, 0.01);
}

TEST(CafeTest, RenderedRunsMatchFrameByFrame) { test::expectRunsMatchFrames<Cafe>(47, 12 * 48000); }

TEST(CafeTest, TalkersAlternateLowerAndHigherVoices) {
    Random parent(43);
    Cafe cafe(parent);
    for (std::size_t i = 0; i < Cafe::kTalkers; ++i) {
        const Talker& talker = cafe.talkers[i];
        SCOPED_TRACE(::testing::Message() << "talker " << i);
        const float voice = i % 2 == 0 ? 0.85f : 1.15f;
        EXPECT_EQ(talker.voice, voice);
        // 120 Hz x voice^2, give or take 10 %: about 78...95 Hz lower, 143...175 Hz higher.
        EXPECT_GE(talker.basePitch, 0.9f * 120.0f * voice * voice * 0.9999f);
        EXPECT_LE(talker.basePitch, 1.1f * 120.0f * voice * voice * 1.0001f);
        EXPECT_LE(talker.silence, samples(2.5));
        // Each talker speaks from its own place with its own generator.
        if (i > 0) {
            EXPECT_NE(talker.pan.left, cafe.talkers[i - 1].pan.left);
            EXPECT_NE(talker.rng.state(), cafe.talkers[i - 1].rng.state());
        }
    }
}

TEST(TalkerTest, SpeaksPhrasesOfSyllablesWithShortGapsAndLongPauses) {
    Random parent(44);
    Cafe cafe(parent);
    std::array<bool, 15> seenPhraseLengths{};
    for (std::size_t i = 0; i < Cafe::kTalkers; ++i) {
        Talker& talker = cafe.talkers[i];
        SCOPED_TRACE(::testing::Message() << "talker " << i);
        // Speaking runs from the frame a syllable begins to the frame it ends; between them the
        // talker is silent.
        std::vector<std::int64_t> runs;
        std::vector<bool> speaking;
        bool wasSpeaking = false;
        std::int64_t run = 0;
        for (std::int64_t n = 0; n < samples(120.0); ++n) {
            const float e = talker.envelope();
            ASSERT_GE(e, 0.0f);
            ASSERT_LE(e, 1.0f);
            // Read after envelope() has advanced the frame, so a zero silence means that this very
            // frame belongs to a syllable.
            const bool now = talker.silence == 0;
            // Were a talker to speak at frame 0, no empty run would be stored; the first stored
            // run would then be a speaking one and trip the assertion after the loop.
            if (now != wasSpeaking && (run > 0 || n > 0)) {
                runs.push_back(run);
                speaking.push_back(wasSpeaking);
                run = 0;
            }
            wasSpeaking = now;
            ++run;
        }
        ASSERT_FALSE(speaking.front()) << "a fresh talker starts silent";
        EXPECT_LE(runs.front(), samples(2.5));
        int syllablesInPhrase = 0;
        int phrases = 0;
        // The last run may be cut short by the end of the listening.
        for (std::size_t r = 1; r + 1 < runs.size(); ++r) {
            if (speaking[r]) {
                EXPECT_GE(runs[r], samples(0.09) - 1);
                EXPECT_LE(runs[r], samples(0.28));
                ++syllablesInPhrase;
            } else if (runs[r] < samples(0.5) - 1) {
                // Silences under half a second count as gaps between syllables. One of 0.3 s lands
                // here and fails the 0.12 s limit, so nothing between a gap and a pause can pass.
                EXPECT_GE(runs[r], samples(0.02) - 1);
                EXPECT_LE(runs[r], samples(0.12));
            } else {
                EXPECT_LE(runs[r], samples(3.5));
                EXPECT_GE(syllablesInPhrase, 3);
                EXPECT_LE(syllablesInPhrase, 14);
                // The expectations above do not stop the test, so the cap keeps an overlong phrase
                // from indexing past the 15 entries.
                seenPhraseLengths[static_cast<std::size_t>(std::min(syllablesInPhrase, 14))] = true;
                syllablesInPhrase = 0;
                ++phrases;
            }
        }
        // At the longest, a phrase and its pause take 14 * 0.28 + 13 * 0.12 + 3.5 = 8.98 s, which
        // fits only 13 times into 120 s. Reaching 15 therefore depends on the lengths being mixed.
        EXPECT_GE(phrases, 15);
    }
    // Lengths are pooled over all talkers, so no single one has to produce every length.
    for (int n = 3; n <= 14; ++n) {
        EXPECT_TRUE(seenPhraseLengths[static_cast<std::size_t>(n)]) << "no phrase of " << n << " syllables";
    }
}

TEST(TalkerTest, FormantsRetuneOnlyEveryThirtySecondFrame) {
    Random parent(45);
    Talker talker(parent, Talker::kHigherVoice);
    int retunes = 0;
    float last = talker.firstFormant.a1;
    // Counting from 1 makes n the number of next() calls made, so a retune may show after call 32,
    // 64 and so on. Six seconds hold 288000 / 32 = 9000 such chances.
    for (int n = 1; n <= samples(6.0); ++n) {
        talker.next();
        if (talker.firstFormant.a1 != last) {
            ASSERT_EQ(n % 32, 0) << "retuned at frame " << n;
            ++retunes;
            last = talker.firstFormant.a1;
        }
    }
    EXPECT_GT(retunes, 100);
}

// A cup as seen from outside: the frame on which the clock was redrawn, the tap frequency at that
// moment, and the clinks that started before the following cup.
struct Cup {
    std::int64_t frame;
    float frequency;
    int clinks = 0;
    std::vector<std::int64_t> clinkFrames;
};

TEST(CafeTest, CupsComeEveryThreeToElevenSecondsAboutOneInThreeWithSeveralClinks) {
    Random parent(46);
    Cafe cafe(parent);
    std::vector<Cup> cups;
    std::array<bool, Cafe::kClinkVoices> wasActive{};
    for (std::int64_t n = 0; n < samples(600.0); ++n) {
        const std::int64_t countdown = cafe.clinkClock.countdown;
        for (std::size_t v = 0; v < Cafe::kClinkVoices; ++v) {
            // Taken before the update, so a voice that turns from idle to active can be recognised
            // as a new clink.
            wasActive[v] = cafe.clinks.voices()[v].isActive;
        }
        cafe.updateClinks();
        // A running countdown loses one per frame; any other change means it was redrawn, which
        // marks a new cup. This check has to precede the voice scan, because the first clink
        // starts in the same update and must be credited to the new cup.
        if (cafe.clinkClock.countdown != countdown - 1) {
            EXPECT_GE(cafe.tapFrequency, 1900.0f);
            EXPECT_LE(cafe.tapFrequency, 3200.0f);
            cups.push_back({n, cafe.tapFrequency, 0, {}});
        }
        for (std::size_t v = 0; v < Cafe::kClinkVoices; ++v) {
            const Clink& clink = cafe.clinks.voices()[v];
            if (clink.isActive && !wasActive[v]) {
                ASSERT_FALSE(cups.empty());
                Cup& cup = cups.back();
                EXPECT_NEAR(clink.a.increment * 48000.0f / cup.frequency, 1.0f, 0.0201f);
                // The level is read before render() below runs, so the envelope still holds its
                // starting value.
                EXPECT_GE(clink.a.envelope.value, 0.0399f);
                EXPECT_LE(clink.a.envelope.value, 0.0901f);
                ++cup.clinks;
                cup.clinkFrames.push_back(n);
            }
        }
        // The sample is dropped; the call advances the ringing voices so that they can end and be
        // reused.
        cafe.clinks.render(cafe.rng);
    }

    // With gaps of 3 to 11 s, 7 s on average, 600 s hold about 85 cups, so 60 leaves room for slow
    // draws.
    ASSERT_GE(cups.size(), 60u);
    // Frames count from 0, so adding 1 gives the number of updates made when the cup came.
    EXPECT_GE(cups.front().frame + 1, samples(2.0));
    EXPECT_LE(cups.front().frame + 1, samples(5.0));
    int several = 0;
    for (std::size_t i = 0; i < cups.size(); ++i) {
        const Cup& cup = cups[i];
        SCOPED_TRACE(::testing::Message() << "cup " << i);
        if (i > 0) {
            EXPECT_GE(cup.frame - cups[i - 1].frame, samples(3.0) - 1);
            EXPECT_LE(cup.frame - cups[i - 1].frame, samples(11.0));
        }
        if (i + 1 == cups.size()) {
            break; // may still be clinking
        }
        ASSERT_GE(cup.clinks, 1);
        ASSERT_LE(cup.clinks, 3);
        several += cup.clinks > 1 ? 1 : 0;
        // The first clink sounds on the cup's own frame (a voice was free: cups are seconds
        // apart), the next ones 0.12 to 0.25 s apart.
        EXPECT_EQ(cup.clinkFrames.front(), cup.frame);
        for (std::size_t k = 1; k < cup.clinkFrames.size(); ++k) {
            EXPECT_GE(cup.clinkFrames[k] - cup.clinkFrames[k - 1], samples(0.12) - 1);
            EXPECT_LE(cup.clinkFrames[k] - cup.clinkFrames[k - 1], samples(0.25));
        }
    }
    // The last cup was left out of the tally, so it is left out of the divisor too.
    const double share = static_cast<double>(several) / static_cast<double>(cups.size() - 1);
    EXPECT_GT(share, 0.2);
    EXPECT_LT(share, 0.5);
}

TEST(CafeTest, DueClinkWaitsForAFreeVoiceWithoutDrawing) {
    Random parent(47);
    Cafe cafe(parent);
    for (Clink& clink : cafe.clinks.voices()) {
        clink.start(cafe.rng, 500.0f, 0.05f, 0.0f);
    }
    // Far enough away that no new cup arrives during the 11 updates below; its draws would change
    // the generator state being compared.
    cafe.clinkClock.countdown = 1000;
    cafe.taps = 1;
    cafe.tapCountdown = 1;
    cafe.tapFrequency = 2500.0f;
    // An unchanged state shows that the waiting clink drew nothing, so a full pool does not shift
    // later random choices.
    const std::uint64_t before = cafe.rng.state();
    for (int n = 0; n < 10; ++n) {
        cafe.updateClinks();
    }
    EXPECT_EQ(cafe.rng.state(), before);
    EXPECT_EQ(cafe.taps, 1);

    // With a single voice freed, the waiting clink must start in exactly this one on the next
    // update.
    cafe.clinks.voices()[2].isActive = false;
    cafe.updateClinks();
    EXPECT_EQ(cafe.taps, 0);
    ASSERT_TRUE(cafe.clinks.voices()[2].isActive);
    // The allowance is 2500 * 0.0201 = 50.25 Hz, a detune of 2 % either way plus a little for
    // rounding.
    EXPECT_NEAR(cafe.clinks.voices()[2].a.increment * 48000.0f, 2500.0f, 2500.0f * 0.0201f);
}

} // namespace
} // namespace corve
