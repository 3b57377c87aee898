// The onboarding score: moods, chords, bells, fades and the render contract.
#include "Corve/sound/score/Score.hpp"
#include "Corve/sound/score/ScoreControls.hpp"
#include "Corve/sound/score/ScoreRenderer.hpp"
#include "Corve/sound/tests/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace corve {
namespace {

// Exercises the score at two levels. Some tests call Score::tick() directly, which moves moods,
// chords and bells on by one control period; others render audio blocks through ScoreRenderer. In
// both cases the test writes to ScoreControls and the score picks the values up on a later tick or
// render, so a write shows no effect until then. The last test plays a whole session through
// perform() and compares runs bit by bit. Times are in samples, and this constant is one second.
constexpr std::int64_t kSecond = 48000;

// Drives only the control logic, one 32-sample period per tick.
void tickFor(Score& score, const ScoreControls& controls, std::int64_t samples) {
    // A length that is not a multiple of the period is rounded up to whole ticks. One second is
    // 1500 ticks.
    for (std::int64_t n = 0; n < samples; n += Score::kControlPeriod) {
        score.tick(controls);
    }
}

int activeTines(const Score& score) {
    int count = 0;
    for (const Tine& tine : score.tines.voices()) {
        count += tine.isActive ? 1 : 0;
    }
    return count;
}

const PadVoice* padPlaying(const Score& score, float note) {
    for (const PadVoice& pad : score.pads) {
        // A pad that is fading out does not count, even if it still sounds this note. The exact
        // float comparison works because the notes looked up are whole numbers.
        if (pad.isSounding() && !pad.isReleasing && pad.note == note) {
            return &pad;
        }
    }
    return nullptr;
}

TEST(ScoreControlsTest, WritersClampAndMapNonFiniteToZero) {
    struct Case {
        double in;
        float stored;
    };
    // 1e300 is finite but too large for a float, so it has to be clamped before it is narrowed.
    // Infinity goes to 0, not to the upper limit.
    const Case cases[] = {{0.4, 0.4f},
                          {-0.5, 0.0f},
                          {1.7, 1.0f},
                          {1e300, 1.0f},
                          {std::numeric_limits<double>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<double>::infinity(), 0.0f},
                          {-std::numeric_limits<double>::infinity(), 0.0f}};
    ScoreControls controls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        controls.setProgress(c.in);
        controls.setHoldAmount(c.in);
        EXPECT_EQ(controls.words[2].load(), c.stored);
        EXPECT_EQ(controls.words[3].load(), c.stored);
    }
    // The two setters must leave the other words alone.
    EXPECT_EQ(controls.words[0].load(), 0.0f);
    EXPECT_EQ(controls.words[1].load(), 0.0f);

    controls.sendCue(ScoreCue::journey);
    // The word is 16 times the serial plus the cue code: 16 + 1 = 17, then 32 + 1 = 33 for the
    // same cue again, and 48 + 4 = 52 for resolved. The serial makes a repeated cue look new to
    // the reader.
    EXPECT_EQ(controls.cueWord.load(), 17u);
    controls.sendCue(ScoreCue::journey);
    EXPECT_EQ(controls.cueWord.load(), 33u);
    controls.sendCue(ScoreCue::resolved);
    EXPECT_EQ(controls.cueWord.load(), 52u);
    EXPECT_EQ(controls.serial, 3u);

    controls.requestFade(1.0f, 2.5f);
    // Target and duration share one atomic word, so a reader cannot combine the target of one
    // request with the duration of another.
    const std::uint64_t word = controls.fadeWord.load();
    EXPECT_EQ(word & 0xFFFFFFFFu, 0x3F800000u); // 1.0f
    EXPECT_EQ(word >> 32, 0x40200000u);         // 2.5f
    const FadeRequest back = FadeRequest::unpack(word);
    EXPECT_EQ(back.target, 1.0f);
    EXPECT_EQ(back.seconds, 2.5f);
}

TEST(ScoreTest, OpensOnATwoNoteChordWithBellAt9AndChordChangeAt16Seconds) {
    Score score(42);
    const ScoreControls controls;
    // Each note's level falls with the square root of the number of notes, here to about 0.636,
    // which keeps the combined power of the chord steady.
    const float gain = 0.9f / std::sqrt(2.0f);
    ASSERT_NE(padPlaying(score, 54.0f), nullptr);
    ASSERT_NE(padPlaying(score, 59.0f), nullptr);
    EXPECT_EQ(padPlaying(score, 54.0f)->target, gain);
    EXPECT_EQ(padPlaying(score, 59.0f)->target, gain);
    EXPECT_EQ(score.voicingCount, 2u);

    std::int64_t firstBell = -1;
    std::int64_t firstChange = -1;
    // Counts from 1 so that tick times the period is the time at the end of that tick. The bell is
    // due on tick 13500 and the chord change on tick 24000.
    for (std::int64_t tick = 1; tick <= 20 * kSecond / Score::kControlPeriod; ++tick) {
        score.tick(controls);
        if (firstBell < 0 && activeTines(score) > 0) {
            firstBell = tick * Score::kControlPeriod;
        }
        // Row 1 is the opening chord, so any other index marks the first change.
        if (firstChange < 0 && score.chord != 1) {
            firstChange = tick * Score::kControlPeriod;
        }
    }
    EXPECT_EQ(firstBell, 9 * kSecond);
    EXPECT_EQ(firstChange, 16 * kSecond);
}

TEST(ScoreTest, JourneyCueSnapsEveryLevelWithoutGlide) {
    Score score(1);
    ScoreControls controls;
    controls.setProgress(0.9);
    controls.sendCue(ScoreCue::lifted);
    // Plays three seconds in another mood with high progress, to move the levels away from their
    // opening values. Without this the checks below would pass even if the cue reset nothing.
    for (int n = 0; n < 3 * kSecond; ++n) {
        // The order used when rendering: the control logic runs when its counter says so, then one
        // sample is produced.
        if (score.control.tick()) {
            score.tick(controls);
        }
        score.next();
    }
    // Confirms that the brightness really did move, so there is something to snap back.
    ASSERT_NE(score.brightness.value, 0.08f);
    // What the controller writes when it starts the music.
    controls.setProgress(0.0);
    controls.sendCue(ScoreCue::journey);
    // A single tick must be enough. A glide would still be on its way, so exact equality after one
    // period proves the jump.
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::journey);
    EXPECT_EQ(score.brightness.value, 0.08f);
    EXPECT_EQ(score.padLevel.value, 0.65f);
    EXPECT_EQ(score.droneLevel.value, 1.0f);
    EXPECT_EQ(score.fifthLevel.value, 0.3f);
    EXPECT_EQ(score.wetLevel.value, 0.6f);
    EXPECT_EQ(score.brightness.coefficient, smoothingRate(1.2f));
    EXPECT_EQ(score.wetLevel.coefficient, smoothingRate(1.2f));
    EXPECT_EQ(score.chord, 1);
    // The countdowns restart at 16 s and 9 s, and the same tick already takes one 32-sample period
    // off each.
    EXPECT_EQ(score.chordCountdown, 768000 - 32);
    EXPECT_EQ(score.bellCountdown, 432000 - 32);
}

TEST(ScoreTest, HardNewsMutesHoldAndBellsUntilProgressMovesOn) {
    Score score(9);
    ScoreControls controls;
    controls.setProgress(0.3);
    score.tick(controls);
    // The hold and the cue arrive in the same period, and the mute has to win over the new hold
    // value.
    controls.setHoldAmount(0.8);
    controls.sendCue(ScoreCue::hardNews);
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::hardNews);
    // The progress at the moment of the news is kept as the reference for deciding when this mood
    // ends.
    EXPECT_EQ(score.hardNewsProgress, 0.3f);
    EXPECT_EQ(score.holdAmount, 0.0f);
    EXPECT_EQ(score.brightness.coefficient, smoothingRate(0.45f));
    EXPECT_NE(padPlaying(score, 50.0f), nullptr);
    EXPECT_NE(padPlaying(score, 57.0f), nullptr);
    EXPECT_EQ(padPlaying(score, 54.0f), nullptr); // the opening chord is let go
    EXPECT_EQ(score.chord, 1);                    // the dark chord is not a row of the walk

    tickFor(score, controls, 30 * kSecond); // well past the first bell's time
    EXPECT_EQ(activeTines(score), 0);
    EXPECT_EQ(score.holdAmount, 0.0f);
    EXPECT_EQ(score.targets.brightness, 0.03f);

    // From the stored 0.3, an advance of 0.14 keeps the mood and one of 0.16 ends it.
    controls.setProgress(0.44);
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::hardNews);
    controls.setProgress(0.46);
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::journey);
    EXPECT_EQ(score.holdAmount, 0.0f); // read before the mood step
    // The control still holds 0.8, so the muted hold comes back on the next tick without being
    // written again.
    score.tick(controls);
    EXPECT_EQ(score.holdAmount, 0.8f);
    EXPECT_EQ(score.brightness.coefficient, smoothingRate(1.2f));
}

TEST(ScoreTest, LiftScriptPlaysThenJourneyResumesWithAChordWithinFourSeconds) {
    Score score(21);
    ScoreControls controls;
    controls.setProgress(0.6);
    // Clears the bell voices first, so that any bell found below was struck by the lift.
    for (Tine& tine : score.tines.voices()) {
        tine.isActive = false;
    }
    controls.sendCue(ScoreCue::lifted);
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::lifted);
    EXPECT_EQ(score.chord, 2); // the subdominant at 0 s
    for (const float note : {55.0f, 62.0f, 59.0f, 69.0f}) {
        EXPECT_NE(padPlaying(score, note), nullptr) << note;
    }
    EXPECT_EQ(score.targets.pad, 0.75f);
    // 2.5 s is 120000 samples, or 3750 ticks, on top of the tick that took the cue.
    tickFor(score, controls, 2500 * kSecond / 1000);
    for (const float note : {71.0f, 74.0f, 78.0f}) {
        bool rang = false;
        for (const Tine& tine : score.tines.voices()) {
            // A bell is recognised by its phase step. Exact comparison works because the expected
            // step is computed from the note in the same way, and the search does not depend on
            // which voice was used.
            rang = rang || (tine.isActive && tine.carrierStep == noteStep(note));
        }
        EXPECT_TRUE(rang) << note;
    }
    tickFor(score, controls, 4 * kSecond); // 6.5 s: the tonic
    EXPECT_EQ(score.chord, 0);
    EXPECT_EQ(score.targets.pad, 0.7f);
    EXPECT_EQ(score.mood, Score::Mood::lifted);

    // Carries on from the score's own age and then counts the ticks itself, including the one in
    // which the mood ends.
    std::int64_t age = score.moodAge;
    while (score.mood == Score::Mood::lifted) {
        score.tick(controls);
        age += Score::kControlPeriod;
    }
    EXPECT_EQ(age, 16 * kSecond);
    // The chord countdown was only rechecked every 4 s during the mood: the walk's next chord
    // comes at most that long after the finish (possibly in the same tick).
    std::int64_t waited = 0;
    // The 10 s limit ends the loop if no chord arrives. If the chord changed in the very tick that
    // ended the mood, the loop does not run and the wait is 0.
    while (score.chord == 0 && waited < 10 * kSecond) {
        score.tick(controls);
        waited += Score::kControlPeriod;
    }
    EXPECT_NE(score.chord, 0);
    EXPECT_LE(waited, 4 * kSecond);
}

TEST(ScoreTest, ResolvedTonicDoublesTheOctaveAtHalfLevel) {
    Score score(8);
    ScoreControls controls;
    controls.sendCue(ScoreCue::resolved);
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::resolved);
    EXPECT_TRUE(score.hold.isLatched);
    EXPECT_FALSE(score.hold.isResolving); // nothing was held
    // The doubled note counts as a fifth voice, so each full note gets about 0.402 and the octave,
    // 74 above 62, half of that.
    const float gain = 0.9f / std::sqrt(5.0f);
    for (const float note : {57.0f, 62.0f, 66.0f, 64.0f}) {
        ASSERT_NE(padPlaying(score, note), nullptr) << note;
        EXPECT_EQ(padPlaying(score, note)->target, gain) << note;
    }
    ASSERT_NE(padPlaying(score, 74.0f), nullptr);
    EXPECT_EQ(padPlaying(score, 74.0f)->target, gain * 0.5f);
    // Ten seconds is enough for the mood to run out and fall back to the journey without another
    // cue.
    tickFor(score, controls, 10 * kSecond);
    EXPECT_EQ(score.mood, Score::Mood::journey);
}

TEST(ScoreTest, NotesNeedingAFreshPadAreDroppedWhenEveryPadIsTaken) {
    Score score(4);
    ScoreControls controls;
    Random rng(99);
    // The four tonic notes without the octave. Repeating them over all pads leaves no pad free and
    // none with a note foreign to the chord, so nothing can be released to make room for 74.
    const float held[] = {57.0f, 62.0f, 66.0f, 64.0f};
    for (std::size_t i = 0; i < score.pads.size(); ++i) {
        score.pads[i].start(held[i % 4], 0.3f, 0.5f, rng);
    }
    controls.sendCue(ScoreCue::resolved); // the tonic with the octave 74 on top
    score.tick(controls);
    // The voicing still lists five notes; the octave is dropped only when a pad is sought for it.
    EXPECT_EQ(score.voicingCount, 5u);
    for (const PadVoice& pad : score.pads) {
        EXPECT_NE(pad.note, 74.0f);
        EXPECT_FALSE(pad.isReleasing);
    }
}

TEST(ScoreTest, TwoCuesInOneControlPeriodOnlyTheLaterActs) {
    Score score(6);
    ScoreControls controls;
    controls.setProgress(0.5);
    controls.sendCue(ScoreCue::hardNews);
    // There is one cue word, so this write replaces the hard news before a tick has read it.
    controls.sendCue(ScoreCue::lifted);
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::lifted);
    // Still 0 although the progress is 0.5, which shows that the hard news mood was not entered
    // even briefly.
    EXPECT_EQ(score.hardNewsProgress, 0.0f);
    EXPECT_EQ(score.cueSeen, controls.cueWord.load());
    // An unknown code is taken as seen and ignored.
    controls.cueWord.store(controls.cueWord.load() + 16u - 3u + 9u);
    // The word went from 2 * 16 + 3 = 35 to 3 * 16 + 9 = 57: a new serial with the unused code 9.
    // Marking it as seen stops it from being examined again on each later tick.
    score.tick(controls);
    EXPECT_EQ(score.mood, Score::Mood::lifted);
    EXPECT_EQ(score.cueSeen, controls.cueWord.load());
}

TEST(ScoreTest, SilentUntilTheFirstFadeWordThenSmoothstepsIn) {
    ScoreRenderer renderer(12);
    std::vector<float> left(kSecond);
    std::vector<float> right(kSecond);
    const std::array<AudioBuffer, 2> buffers{{{left.data(), left.size()}, {right.data(), right.size()}}};
    ASSERT_EQ(renderer.render(left.size(), buffers), kAudioNoError);
    // Exact zeros are expected, not just a low level, because the fade still stands at 0.
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float x) { return x == 0.0f; }));
    EXPECT_GT(padPlaying(renderer.score(), 54.0f)->level, 0.1f); // the voices ran meanwhile

    renderer.controls().requestFade(1.0f, 0.5f);
    // Half of the 24000-frame fade. Smoothstep at 0.5 is 3 * 0.25 - 2 * 0.125 = 0.5.
    ASSERT_EQ(renderer.render(12000, buffers), kAudioNoError);
    EXPECT_NEAR(renderer.score().fade.value, 0.5f, 1e-3f);
    ASSERT_EQ(renderer.render(12000, buffers), kAudioNoError);
    EXPECT_EQ(renderer.score().fade.value, 1.0f);
    float peak = 0.0f;
    ASSERT_EQ(renderer.render(left.size(), buffers), kAudioNoError);
    for (std::size_t n = 0; n < left.size(); ++n) {
        // Checked before the peak is updated because a NaN loses every comparison and could slip
        // past the maximum unnoticed.
        ASSERT_TRUE(std::isfinite(left[n]) && std::isfinite(right[n]));
        peak = std::max({peak, std::fabs(left[n]), std::fabs(right[n])});
    }
    EXPECT_GT(peak, 0.005f);
    EXPECT_LE(peak, 0.89f);

    // Fading out: a fade word with the same target again does not restart the ramp.
    renderer.controls().requestFade(0.0f, 0.25f);
    ASSERT_EQ(renderer.render(6000, buffers), kAudioNoError);
    EXPECT_NEAR(renderer.score().fade.value, 0.5f, 1e-3f);
    // Sent halfway through the 12000-frame ramp. Had the longer request restarted it, the next
    // 6000 frames would cover only 2.5 percent of 240000 and the fade would be far from 0.
    renderer.controls().requestFade(0.0f, 5.0f);
    ASSERT_EQ(renderer.render(6000, buffers), kAudioNoError);
    EXPECT_EQ(renderer.score().fade.value, 0.0f);
    ASSERT_EQ(renderer.render(480, buffers), kAudioNoError);
    // Only the 480 frames just rendered are examined; the rest of the buffer still holds earlier
    // audio.
    EXPECT_TRUE(std::all_of(left.begin(), left.begin() + 480, [](float x) { return x == 0.0f; }));
}

TEST(ScoreTest, MalformedBufferListWritesAndAdvancesNothing) {
    ScoreRenderer renderer(3);
    // Left pending on purpose: if a rejected render read this word, the fade target checked below
    // would be 1 and not 0.
    renderer.controls().requestFade(1.0f, 0.0f);
    std::array<float, 64> left{};
    // A marker well above the renderer's output range, so any write to the buffer shows up,
    // silence included.
    left.fill(7.0f);
    const std::array<AudioBuffer, 1> one{{{left.data(), left.size()}}};
    const std::array<AudioBuffer, 2> missing{{{left.data(), left.size()}, {nullptr, 0}}};
    // Together with the control counter, this shows that neither the random stream nor the control
    // clock moved.
    const std::uint64_t state = renderer.score().rng.state();
    EXPECT_EQ(renderer.render(64, one), kAudioInvalidParameter);
    EXPECT_EQ(renderer.render(64, missing), kAudioInvalidParameter);
    EXPECT_EQ(renderer.score().fade.target, 0.0f);
    EXPECT_EQ(renderer.score().control.counter, 0);
    EXPECT_EQ(renderer.score().rng.state(), state);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float x) { return x == 7.0f; }));
}

// One onboarding, compressed: start, progress, the hard news, the whole lift, a press-and-hold,
// the whole commit and the fade-out. Returns both channels, rendered in blocks of `block` frames.
std::vector<float> perform(std::uint64_t seed, std::size_t block) {
    ScoreRenderer renderer(seed);
    ScoreControls& controls = renderer.controls();
    std::vector<float> out;
    // The script lasts 47.2 s, so room for 50 s of two channels holds it without regrowing.
    out.reserve(2 * 50 * kSecond);
    std::vector<float> left(block);
    std::vector<float> right(block);
    const std::array<AudioBuffer, 2> buffers{{{left.data(), block}, {right.data(), block}}};
    const auto play = [&](double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * kSecond);
        // Rounds up to whole blocks. Each step of the script is a multiple of both 480 and 960
        // frames (0.2 s is 9600), so both block sizes render the same number of frames and make
        // their control changes at the same frame.
        for (std::size_t done = 0; done < frames; done += block) {
            {
                // The guard covers only the render call. Collecting the samples afterwards is test
                // work and may allocate.
                test::ForbidAllocations forbid;
                renderer.render(block, buffers);
            }
            for (std::size_t n = 0; n < block; ++n) {
                out.push_back(left[n]);
                out.push_back(right[n]);
            }
        }
    };
    controls.sendCue(ScoreCue::journey);
    controls.requestFade(1.0f, 3.0f);
    play(6.0);
    controls.setProgress(0.35);
    play(4.0);
    controls.sendCue(ScoreCue::hardNews);
    play(4.0);
    controls.setProgress(0.55);
    controls.sendCue(ScoreCue::lifted);
    // One second longer than the 16 s lift, so the journey is back before the hold begins.
    play(17.0);
    controls.setProgress(0.9);
    // Eleven steps of 0.2 s raise the hold from 0 to 1 over 2.2 s, and it is still fully held when
    // the resolved cue arrives.
    for (int step = 0; step <= 10; ++step) {
        controls.setHoldAmount(step / 10.0);
        play(0.2);
    }
    controls.sendCue(ScoreCue::resolved);
    play(3.0);
    controls.setHoldAmount(0.0);
    play(8.0);
    controls.requestFade(0.0f, 2.5f);
    // Runs half a second past the end of the fade, so the silence after it is part of the
    // comparison too.
    play(3.0);
    return out;
}

std::uint64_t fingerprint(const std::vector<float>& samples) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const float v : samples) {
        // Hashes the bits, not the values, so even 0.0 and -0.0 differ here although the vector
        // comparison treats them as equal. The multiplication wraps modulo 2^64, and the result
        // depends on the order of the samples.
        hash = (hash ^ std::bit_cast<std::uint32_t>(v)) * 1099511628211ULL;
    }
    return hash;
}

TEST(ScoreTest, SameSeedSameSoundAtAnyBufferSizeWithoutTouchingTheHeap) {
    const int before = test::forbiddenAllocations();
    const std::vector<float> a = perform(77, 480);
    EXPECT_EQ(test::forbiddenAllocations(), before);
    const std::vector<float> b = perform(77, 480);
    const std::vector<float> c = perform(78, 480);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // The same bits in every build (debug, sanitized, optimised): no fused or reordered arithmetic.
    EXPECT_EQ(fingerprint(a), 0xbfda61b2a83e410aULL) << std::hex << fingerprint(a);
    float peak = 0.0f;
    for (const float x : a) {
        // Asserted first, since a NaN would not raise the peak and so would pass the limit below.
        ASSERT_TRUE(std::isfinite(x));
        peak = std::max(peak, std::fabs(x));
    }
    EXPECT_LE(peak, 0.89f);
    // Rules out silence, for which the equality checks would pass without proving anything.
    EXPECT_GT(peak, 0.01f);
    // The fade word is the only thing read per buffer; with it written between buffers the
    // block size changes nothing.
    const std::vector<float> d = perform(77, 960);
    ASSERT_EQ(d.size(), a.size());
    EXPECT_TRUE(a == d);
}

} // namespace
} // namespace corve
