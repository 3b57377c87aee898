// The onboarding score's controller over the fake backend and the simulated main loop: the
// words it writes, when the stream starts and stops, the mute default, the overlay hook, and
// what the render thread makes of the cues.
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/OnboardingScore.hpp"
#include "Corve/sound/output/OnboardingSoundtrack.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace corve {
namespace {

// Exercises the score's controller from both of its sides: the tests call it as the main loop
// would, read the atomic words it writes, and then pull audio to see how the renderer follows
// them. Two clocks run independently. `world.advance` fires timers such as the delayed stream stop
// but renders nothing, while `listen` renders frames but fires no timer, so a test of fade and
// stop has to move both. `makeScore` must come first in a test, after any stored default it wants
// read.
constexpr std::size_t kBuffer = 512;

class OnboardingScoreTest : public ::testing::Test {
protected:
    // Kept out of the constructor so that a test can prepare the defaults first, or build a new
    // score for each case. `fake` then follows the newest backend. The hook reads `overlay`
    // through the fixture, so flipping that flag is enough to show or hide the block screen.
    void makeScore() {
        auto backend = std::make_unique<FakeAudioBackend>();
        fake = backend.get();
        score = std::make_unique<OnboardingScore>(
            OnboardingScore::Services{world.runLoop, world.defaults, world.logger}, std::move(backend), 0xC0FFEE);
        score->setHardcoreOverlayHook([this] { return overlay; });
    }

    ScoreControls& controls() { return score->controls(); }
    // Target and duration share one atomic word and are read together. A raw word of 0 is the
    // state before a fade was requested.
    FadeRequest fadeWord() { return FadeRequest::unpack(controls().fadeWord.load()); }
    const Score& rendered() { return score->renderer().score(); }

    // Pulls `seconds` of audio in device-sized cycles; the loudest sample heard, or none when the
    // stream did not run.
    std::optional<float> listen(double seconds) {
        // At 48000 frames a second, 0.1 s is 4800 frames: nine cycles of 512 and a last one of
        // 192. A refused pull gives no value, which keeps a stopped stream apart from a silent
        // one, whose loudest sample is 0.0.
        const auto frames = static_cast<std::size_t>(seconds * 48000.0);
        float loudest = 0.0f;
        for (std::size_t done = 0; done < frames; done += kBuffer) {
            if (!fake->pull(std::min(kBuffer, frames - done))) {
                return std::nullopt;
            }
            for (std::size_t n = 0; n < fake->left.size(); ++n) {
                loudest = std::max({loudest, std::fabs(fake->left[n]), std::fabs(fake->right[n])});
            }
        }
        return loudest;
    }

    platform::sim::SimWorld world;
    FakeAudioBackend* fake = nullptr;
    std::unique_ptr<OnboardingScore> score;
    bool overlay = false;
};

TEST_F(OnboardingScoreTest, MuteChoiceComesFromTheDefaultAndCreatingStartsNothing) {
    struct Stored {
        const char* name;
        std::optional<bool> value;
        bool junk;
        bool muted;
    };
    // The string "yes" under the key counts as no choice, the same as an absent one, and leaves
    // the music unmuted.
    for (const Stored& c : {Stored{"absent", std::nullopt, false, false}, Stored{"muted", true, false, true},
                            Stored{"unmuted", false, false, false}, Stored{"not a bool", std::nullopt, true, false}}) {
        SCOPED_TRACE(c.name);
        world.defaults.removeAll();
        if (c.value) {
            world.defaults.setBool(OnboardingScore::kMutedKey, *c.value);
        } else if (c.junk) {
            world.defaults.setString(OnboardingScore::kMutedKey, "yes");
        }
        makeScore();
        EXPECT_EQ(score->isMuted(), c.muted);
        EXPECT_FALSE(score->isStarted());
        EXPECT_EQ(world.defaults.boolValue(OnboardingScore::kMutedKey), c.value) << "reading writes nothing";
        EXPECT_EQ(fake->starts, 0);
        EXPECT_EQ(controls().fadeWord.load(), 0u);
        EXPECT_EQ(controls().cueWord.load(), 0u);
    }
}

TEST_F(OnboardingScoreTest, StartSendsOneJourneyCueAndOneFadeAndStopLetsTheStreamGo) {
    makeScore();
    int changes = 0;
    const auto subscription = score->observe([&] { ++changes; });
    score->stop(); // not started: nothing
    EXPECT_EQ(controls().fadeWord.load(), 0u);
    EXPECT_EQ(world.runLoop.pendingCount(), 0u);

    // Set to nonzero values first, so the zeros in words 2 and 3 afterwards show that the start
    // resets both.
    controls().setProgress(0.7);
    controls().setHoldAmount(0.4);
    score->start();
    // The second start must change nothing: one notification, one cue serial and one stream start
    // are expected for the two calls.
    score->start();
    EXPECT_TRUE(score->isStarted());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controls().serial, 1u);
    // A cue word is the serial times 16 plus the kind of cue. The first journey cue is 1 * 16 + 1
    // = 17.
    EXPECT_EQ(controls().cueWord.load(), 16u + 1u);
    EXPECT_EQ(controls().words[2].load(), 0.0f);
    EXPECT_EQ(controls().words[3].load(), 0.0f);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_TRUE(fake->isRunning());
    EXPECT_EQ(fadeWord().target, 1.0f);
    EXPECT_EQ(fadeWord().seconds, 3.0f);

    // Four seconds outlast the 3 s fade-in, so the fade has arrived at exactly 1.0.
    const std::optional<float> heard = listen(4.0);
    ASSERT_TRUE(heard.has_value());
    EXPECT_GT(*heard, 0.005f);
    EXPECT_LE(*heard, 0.89f);
    EXPECT_EQ(rendered().fade.value, 1.0f);

    score->stop();
    EXPECT_FALSE(score->isStarted());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(fadeWord().target, 0.0f);
    EXPECT_EQ(fadeWord().seconds, 2.5f);
    ASSERT_TRUE(listen(2.6).has_value());
    EXPECT_EQ(listen(0.1), 0.0f); // faded out, the stream still up
    // The pulls above moved no timer, so the stop delay is still whole. 2.69 s and then 2.71 s
    // enclose a stop at 2.7 s, which leaves 0.2 s after the 2.5 s fade.
    world.advance(2.69);
    EXPECT_TRUE(fake->isRunning());
    world.advance(0.02);
    EXPECT_FALSE(fake->isRunning());
    EXPECT_FALSE(score->output().wantsRunning());
    EXPECT_EQ(fake->stops, 1);

    // Playing again: a fresh journey cue on the same score.
    score->start();
    // The kind is the same as before, but the serial makes the word 33 instead of 17. Without that
    // difference the renderer could not tell a repeated cue from the old one.
    EXPECT_EQ(controls().cueWord.load(), 2u * 16u + 1u);
    EXPECT_TRUE(fake->isRunning());
    listen(0.1);
    EXPECT_EQ(rendered().mood, Score::Mood::journey);
    // 0.1 s is 4800 frames, so the mood began anew. An age carried over from the first run would
    // include the 6.7 s pulled there.
    EXPECT_LE(rendered().moodAge, 4800);
}

TEST_F(OnboardingScoreTest, MutingFadesOutAndStopsTheStreamOneSecondLaterUnmutingComesBack) {
    makeScore();
    score->start();
    listen(1.0);
    score->setMuted(true);
    EXPECT_TRUE(score->isMuted());
    EXPECT_EQ(world.defaults.boolValue(OnboardingScore::kMutedKey), true);
    EXPECT_EQ(fadeWord().target, 0.0f);
    EXPECT_EQ(fadeWord().seconds, 0.8f);
    // 0.99 s and 1.01 s enclose the stop at 1.0 s, again 0.2 s after the end of the fade, here 0.8
    // s long.
    world.advance(0.99);
    EXPECT_TRUE(fake->isRunning());
    world.advance(0.02);
    EXPECT_FALSE(fake->isRunning());

    score->setMuted(false);
    EXPECT_EQ(world.defaults.boolValue(OnboardingScore::kMutedKey), false);
    EXPECT_EQ(fake->starts, 2);
    EXPECT_TRUE(fake->isRunning());
    EXPECT_EQ(fadeWord().target, 1.0f);
    EXPECT_EQ(fadeWord().seconds, 2.0f);

    // The same value again still writes the default and the fade for the current state.
    world.defaults.remove(OnboardingScore::kMutedKey);
    // Cleared together with the default, so that values left from the earlier unmute cannot
    // satisfy the checks.
    controls().fadeWord.store(0);
    score->setMuted(false);
    EXPECT_EQ(world.defaults.boolValue(OnboardingScore::kMutedKey), false);
    EXPECT_EQ(fadeWord().target, 1.0f);
    EXPECT_EQ(fadeWord().seconds, 2.0f);

    // Muted before the start: the start stays silent and starts no stream.
    score->stop();
    // Lets the stop's 2.7 s delay run out, so the stream is already down when the muted start is
    // tried.
    world.advance(5.0);
    score->setMuted(true);
    const int starts = fake->starts;
    score->start();
    EXPECT_EQ(fake->starts, starts);
    EXPECT_FALSE(fake->isRunning());
    EXPECT_EQ(fadeWord().target, 0.0f);
    // The duration belongs to the call and the target to the state: a muted start still writes its
    // 3 s, but towards 0.
    EXPECT_EQ(fadeWord().seconds, 3.0f);
}

TEST_F(OnboardingScoreTest, AFadeInCancelsThePendingStop) {
    makeScore();
    score->start();
    score->setMuted(true); // stop due at 1.0 s
    world.advance(0.5);
    score->setMuted(false);
    world.advance(5.0);
    EXPECT_TRUE(fake->isRunning());
    EXPECT_EQ(fake->stops, 0);
    EXPECT_TRUE(score->output().wantsRunning());

    // A cancelled stop stays cancelled even when the music is silenced again before its time.
    score->setMuted(true); // stop due at 1.0 s from here
    world.advance(0.5);
    score->setMuted(false);
    world.advance(0.4);
    score->setMuted(true); // stop due at 1.9 s
    // Counted from the first mute, this is 1.5 s: past the cancelled stop at 1.0 s and before the
    // new one at 1.9 s. The next step reaches 1.95 s.
    world.advance(0.6);
    EXPECT_TRUE(fake->isRunning());
    world.advance(0.45);
    EXPECT_FALSE(fake->isRunning());
}

TEST_F(OnboardingScoreTest, HardcoreBlockScreenSilencesWithinASecondAndTheMusicReturns) {
    makeScore();
    score->start();
    int changes = 0;
    const auto subscription = score->observe([&] { ++changes; });
    world.advance(2.0);
    EXPECT_EQ(changes, 0);

    overlay = true;
    // The score learns of the screen by asking the hook while time passes, so a change takes up to
    // a second to be noticed.
    world.advance(1.0);
    EXPECT_TRUE(score->isBlockOverlayVisible());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(fadeWord().target, 0.0f);
    EXPECT_EQ(fadeWord().seconds, 0.5f);
    // The fade lasts 0.5 s; with the same 0.2 s margin as the other stops, the stream goes down at
    // 0.7 s, inside this step.
    world.advance(0.75);
    EXPECT_FALSE(fake->isRunning());

    overlay = false;
    world.advance(1.0);
    EXPECT_FALSE(score->isBlockOverlayVisible());
    EXPECT_TRUE(fake->isRunning());
    EXPECT_EQ(fadeWord().target, 1.0f);
    EXPECT_EQ(fadeWord().seconds, 2.0f);

    // Muted while the screen shows: when it goes the music stays away.
    overlay = true;
    world.advance(1.0);
    // Two reasons for silence now overlap. Removing the screen writes a fade of the usual 2 s, but
    // its target stays 0 because the mute still holds.
    score->setMuted(true);
    overlay = false;
    world.advance(1.0);
    EXPECT_FALSE(score->isBlockOverlayVisible());
    EXPECT_EQ(fadeWord().target, 0.0f);
    EXPECT_EQ(fadeWord().seconds, 2.0f);
    world.advance(3.0);
    EXPECT_FALSE(fake->isRunning());

    // The watch ends with the music: the hook is no longer asked.
    score->stop();
    int asked = 0;
    // The hook is replaced by one that counts. Five seconds would give a surviving watch several
    // chances to ask.
    score->setHardcoreOverlayHook([&] {
        ++asked;
        return true;
    });
    world.advance(5.0);
    EXPECT_EQ(asked, 0);
}

TEST_F(OnboardingScoreTest, HardcoreBlockScreenAtStartKeepsTheStreamDown) {
    makeScore();
    overlay = true;
    score->start();
    // True without advancing the clock, so the start asks the hook itself before deciding about
    // the stream.
    EXPECT_TRUE(score->isBlockOverlayVisible());
    EXPECT_EQ(fake->starts, 0);
    EXPECT_EQ(fadeWord().target, 0.0f);
    EXPECT_EQ(controls().cueWord.load(), 17u); // the journey is cued all the same
    overlay = false;
    world.advance(1.0);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(fadeWord().target, 1.0f);
}

TEST_F(OnboardingScoreTest, FailedStartWritesNoFadeAndTheNextFadeInTriesAgain) {
    makeScore();
    fake->failStarts("no device", 1);
    score->start();
    EXPECT_TRUE(score->isStarted());
    // The score counts as started although no stream runs. The fade word stays 0 because the fade
    // is written only after the stream came up.
    EXPECT_EQ(controls().fadeWord.load(), 0u);
    EXPECT_FALSE(score->output().wantsRunning());
    ASSERT_EQ(world.logger.entries.size(), 1u);
    EXPECT_EQ(world.logger.entries[0].category, "audio");
    EXPECT_EQ(world.logger.entries[0].message, "Audio engine failed to start: no device");

    // Already unmuted, yet the call asks for the fade-in again, and that is what makes the second
    // start attempt.
    score->setMuted(false);
    EXPECT_EQ(fake->starts, 2);
    EXPECT_TRUE(fake->isRunning());
    EXPECT_EQ(fadeWord().target, 1.0f);
    EXPECT_EQ(fadeWord().seconds, 2.0f);
}

TEST_F(OnboardingScoreTest, SoundtrackWritesClampedWordsAndCuesThatTheScoreFollows) {
    makeScore();
    ScoreSoundtrack soundtrack(*score);
    EXPECT_FALSE(soundtrack.isMuted());
    soundtrack.setMuted(true);
    EXPECT_TRUE(score->isMuted());
    soundtrack.setMuted(false);
    EXPECT_FALSE(soundtrack.isMuted());

    struct Value {
        double in;
        float stored;
    };
    // Finite values are clamped to 0...1, while NaN and infinity both become 0; infinity is not
    // treated as a large value and turned into 1.
    for (const Value& v : {Value{0.25, 0.25f}, Value{-3.0, 0.0f}, Value{2.0, 1.0f},
                           Value{std::numeric_limits<double>::quiet_NaN(), 0.0f},
                           Value{std::numeric_limits<double>::infinity(), 0.0f}}) {
        SCOPED_TRACE(v.in);
        soundtrack.setProgress(v.in);
        EXPECT_EQ(controls().words[2].load(), v.stored);
        soundtrack.cue(SoundtrackCue::hold(v.in));
        EXPECT_EQ(controls().words[3].load(), v.stored);
    }
    EXPECT_EQ(controls().serial, 0u) << "a hold is not a cue";

    // The conversation's road, heard through the render thread.
    soundtrack.start();
    // Has to follow the start, which sets the progress word back to 0.
    soundtrack.setProgress(0.3);
    listen(0.5);
    EXPECT_EQ(rendered().mood, Score::Mood::journey);
    EXPECT_EQ(rendered().progress, 0.3f);

    soundtrack.cue(SoundtrackCue::hardNews());
    EXPECT_EQ(controls().cueWord.load(), 2u * 16u + 2u);
    listen(0.5);
    EXPECT_EQ(rendered().mood, Score::Mood::hardNews);
    // Progress alone ends the hard news and returns to the journey. It uses up no cue serial, as
    // the next cue still gets number 3.
    soundtrack.setProgress(0.5);
    listen(0.1);
    EXPECT_EQ(rendered().mood, Score::Mood::journey);

    soundtrack.cue(SoundtrackCue::lifted());
    EXPECT_EQ(controls().cueWord.load(), 3u * 16u + 3u);
    listen(0.5);
    EXPECT_EQ(rendered().mood, Score::Mood::lifted);

    soundtrack.cue(SoundtrackCue::hold(0.6));
    listen(0.5);
    EXPECT_EQ(rendered().holdAmount, 0.6f);
    // Cue 4 of kind 4 gives 4 * 16 + 4 = 68. Resolving also clears the hold word, while the
    // renderer lets the hold it already has resolve.
    soundtrack.cue(SoundtrackCue::resolved());
    EXPECT_EQ(controls().cueWord.load(), 4u * 16u + 4u);
    EXPECT_EQ(controls().words[3].load(), 0.0f);
    listen(0.5);
    EXPECT_EQ(rendered().mood, Score::Mood::resolved);
    EXPECT_TRUE(rendered().hold.isResolving);

    soundtrack.stop();
    EXPECT_FALSE(score->isStarted());
    EXPECT_GT(*listen(0.5), 0.0f);
    // With the 0.5 s above, 2.6 s have been pulled since the stop, just past the 2.5 s fade, so
    // the next 0.1 s must be silent.
    listen(2.1);
    EXPECT_EQ(listen(0.1), 0.0f);
    world.advance(3.0);
    EXPECT_FALSE(fake->isRunning());
}

} // namespace
} // namespace corve
