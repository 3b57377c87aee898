// The soundscape player over the fake backend and the simulated main loop: which words it
// writes, when the stream starts and stops, the volume default, and what is heard.
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace corve {
namespace {

// Checks the player by comparing three things: its public state, the atomic words it hands to the
// renderer, and the audio that comes out when the fake backend is pulled. As the main loop is
// simulated, `world.advance` moves the delayed stream stops and `listen` moves the fades and the
// chime; neither moves the other. Fade lengths are therefore counted in frames at 48000 a second
// and stop delays in seconds. Each test calls `makePlayer` itself, after preparing any stored
// volume.
constexpr std::size_t kBuffer = 512;

class PlayerTest : public ::testing::Test {
protected:
    void makePlayer() {
        auto backend = std::make_unique<FakeAudioBackend>();
        fake = backend.get();
        player = std::make_unique<SoundscapePlayer>(
            SoundscapePlayer::Services{world.runLoop, world.clocks, world.defaults, world.logger}, std::move(backend),
            0x5EED);
    }

    RenderControls& controls() { return player->renderer().controls(); }
    const Fader& fader(Soundscape s) { return player->renderer().mix().faders[slotIndex(s)]; }

    // The targets as the render thread would read them.
    std::array<float, 11> targets() {
        // Word 0 is the volume, so the target of slot i sits in word i + 1.
        std::array<float, 11> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = controls().words[i + 1].load();
        }
        return t;
    }

    // No soundscape gives all zeros, the targets expected after a stop.
    static std::array<float, 11> oneHot(std::optional<Soundscape> s) {
        std::array<float, 11> t{};
        if (s) {
            t[slotIndex(*s)] = 1.0f;
        }
        return t;
    }

    // Pulls `frames` frames in device-sized cycles; returns the loudest sample heard.
    float listen(std::size_t frames, std::size_t cycle = kBuffer) {
        float loudest = 0.0f;
        for (std::size_t done = 0; done < frames; done += cycle) {
            // A refused pull ends the loop and returns what was heard so far, so 0.0 can mean
            // silence or a stopped stream. Tests that care check the stream separately.
            if (!fake->pull(std::min(cycle, frames - done))) {
                break;
            }
            for (std::size_t n = 0; n < fake->left.size(); ++n) {
                loudest = std::max({loudest, std::fabs(fake->left[n]), std::fabs(fake->right[n])});
            }
        }
        return loudest;
    }

    platform::sim::SimWorld world;
    FakeAudioBackend* fake = nullptr;
    std::unique_ptr<SoundscapePlayer> player;
};

TEST_F(PlayerTest, VolumeComesFromTheDefaultAndIsClampedOnTheWayOut) {
    struct Stored {
        const char* name;
        std::optional<double> number;
        bool junk;
        float volume;
        float word;
    };
    // `volume()` keeps a stored 5.0 as it is, while the word for the renderer is clamped to 1. A
    // double too large for a float becomes the largest float rather than infinity.
    const std::array<Stored, 5> stored{{
        {"first launch", std::nullopt, false, 0.7f, 0.7f},
        {"stored value", 0.3, false, 0.3f, 0.3f},
        {"not a number", std::nullopt, true, 0.7f, 0.7f},
        {"above range", 5.0, false, 5.0f, 1.0f},
        {"far beyond a float", 1e300, false, std::numeric_limits<float>::max(), 1.0f},
    }};
    for (const Stored& c : stored) {
        SCOPED_TRACE(c.name);
        world.defaults.removeAll();
        if (c.number) {
            world.defaults.setFloat(SoundscapePlayer::kVolumeKey, *c.number);
        } else if (c.junk) {
            world.defaults.setString(SoundscapePlayer::kVolumeKey, "loud");
        }
        makePlayer();
        EXPECT_EQ(player->volume(), c.volume);
        EXPECT_EQ(controls().words[0].load(), c.word);
        // Creating the player writes the clamped value back, even on first launch. It passes
        // through a float, so a stored 0.3 returns as 0.3f widened to double, which is not equal
        // to 0.3.
        EXPECT_EQ(world.defaults.floatValue(SoundscapePlayer::kVolumeKey), static_cast<double>(c.word));
        EXPECT_EQ(fake->starts, 0) << "creating the player starts nothing";
    }

    struct Set {
        float value;
        float word;
    };
    // Infinity goes to 0 like NaN, not to the upper limit.
    for (const Set& c : std::array<Set, 5>{{{0.25f, 0.25f},
                                            {1.5f, 1.0f},
                                            {-0.5f, 0.0f},
                                            {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                            {std::numeric_limits<float>::infinity(), 0.0f}}}) {
        SCOPED_TRACE(c.value);
        player->setVolume(c.value);
        // NaN compares unequal even to itself, so that case has to be let through by `isnan`.
        EXPECT_TRUE(player->volume() == c.value || std::isnan(c.value));
        EXPECT_EQ(controls().words[0].load(), c.word);
        EXPECT_EQ(world.defaults.floatValue(SoundscapePlayer::kVolumeKey), static_cast<double>(c.word));
    }
}

TEST_F(PlayerTest, PlayWritesOneHotTargetsAndStartsTheStreamOnce) {
    makePlayer();
    int changes = 0;
    const auto subscription = player->observe([&] { ++changes; });
    player->play(Soundscape::rain);
    player->play(Soundscape::rain);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(player->current(), Soundscape::rain);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(targets(), oneHot(Soundscape::rain));

    player->stop();
    // A stop keeps the current soundscape and ends only the playing state; the targets alone carry
    // the silence.
    EXPECT_EQ(player->current(), Soundscape::rain);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(targets(), oneHot(std::nullopt));
    EXPECT_EQ(changes, 2);
}

TEST_F(PlayerTest, SwitchingCrossfadesBothSlotsOver1200ms) {
    makePlayer();
    player->play(Soundscape::rain);
    // 1.2 s is 57600 frames; 17 more make sure the fade has ended.
    listen(57617, 4096);
    EXPECT_EQ(fader(Soundscape::rain).level, 1.0f);

    player->play(Soundscape::storm);
    EXPECT_EQ(player->current(), Soundscape::storm);
    EXPECT_EQ(targets(), oneHot(Soundscape::storm));
    // 28800 frames are half of the fade, so both levels stand at 0.5. The later 28817 bring the
    // total to 57617 again.
    EXPECT_GT(listen(28800), 0.01f);
    EXPECT_NEAR(fader(Soundscape::rain).level, 0.5f, 1e-3);
    EXPECT_NEAR(fader(Soundscape::storm).level, 0.5f, 1e-3);

    listen(28817);
    EXPECT_EQ(fader(Soundscape::rain).level, 0.0f);
    EXPECT_EQ(fader(Soundscape::storm).level, 1.0f);
    EXPECT_EQ(fake->starts, 1);
}

TEST_F(PlayerTest, StopFadesOutAndStopsTheStream1400msLater) {
    makePlayer();
    player->play(Soundscape::ocean);
    listen(48000);
    player->stop();
    // Only the timer side moves here. The fade-out is still unrendered, which is why the next pull
    // hears it.
    world.advance(1.2);
    EXPECT_GT(listen(57600), 0.0f) << "the fade-out is heard";
    EXPECT_EQ(listen(kBuffer), 0.0f) << "then silence";
    // The clock stands at 1.39 s and then at 1.41 s, enclosing a stop at 1.4 s, 0.2 s after the
    // fade.
    world.advance(0.19);
    EXPECT_TRUE(fake->isRunning());
    world.advance(0.02);
    EXPECT_FALSE(fake->isRunning());
    EXPECT_FALSE(player->output().wantsRunning());
    EXPECT_EQ(fake->stops, 1);
    EXPECT_FALSE(fake->pull(kBuffer));
}

TEST_F(PlayerTest, StopWhenNotPlayingSchedulesNothing) {
    makePlayer();
    controls().setTarget(slotIndex(Soundscape::wind), 1.0f); // stands for words it must not touch
    player->stop();
    EXPECT_EQ(world.runLoop.pendingCount(), 0u);
    EXPECT_EQ(controls().words[slotIndex(Soundscape::wind) + 1].load(), 1.0f);
}

TEST_F(PlayerTest, PlayingAgainDuringTheStopDelayKeepsTheStream) {
    makePlayer();
    player->play(Soundscape::forest);
    player->stop();
    world.advance(1.0);
    // At 1.0 s the stop due at 1.4 s is still pending. Playing has to cancel it, or the advance
    // that follows would take the stream down.
    player->play(Soundscape::forest);
    world.advance(10);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(fake->isRunning());
    EXPECT_EQ(fake->stops, 0);
    EXPECT_EQ(fake->starts, 1) << "the stream was never restarted";
}

TEST_F(PlayerTest, ChimeWhileIdleRunsTheStreamFor6200ms) {
    makePlayer();
    player->ringChime();
    EXPECT_EQ(controls().chimeWord.load(), 1u);
    EXPECT_TRUE(fake->isRunning());
    EXPECT_GT(listen(48000), 0.01f);
    // 6.19 s and 6.21 s enclose the stop at 6.2 s. Without a soundscape the chime alone keeps the
    // stream up.
    world.advance(6.19);
    EXPECT_TRUE(fake->isRunning());
    world.advance(0.02);
    EXPECT_FALSE(fake->isRunning());
    EXPECT_FALSE(player->isPlaying());
}

// The session ends: the chime rings and the soundscape stops in the same step. The chime
// outlives the soundscape's fade and the stream stays up for all of it.
TEST_F(PlayerTest, ChimeRungAsTheSoundscapeStopsIsHeardToTheEnd) {
    makePlayer();
    player->play(Soundscape::cafe);
    listen(57600);
    player->ringChime();
    player->stop();
    listen(57600 + kBuffer);
    EXPECT_EQ(fader(Soundscape::cafe).level, 0.0f);
    EXPECT_GT(listen(48000), 0.01f) << "the chime after the soundscape";
    // Past the 1.4 s at which a stop on its own would end the stream; the chime's later deadline
    // has to win.
    world.advance(1.5);
    EXPECT_TRUE(fake->isRunning());
    world.advance(4.69);
    EXPECT_TRUE(fake->isRunning());
    // Brings the frames pulled since the chime to 288000, or 6 s: 58112 for the fade, 48000 for
    // the chime check and 181888 here. The chime is over by then, 0.2 s before the stream stops.
    listen(288000 - (57600 + kBuffer) - 48000);
    EXPECT_FALSE(player->renderer().mix().chime.isActive);
    world.advance(0.02);
    EXPECT_FALSE(fake->isRunning());
}

TEST_F(PlayerTest, ChimeDuringPlaybackLeavesTheStreamRunning) {
    makePlayer();
    player->play(Soundscape::stream);
    player->ringChime();
    // Far beyond the chime's 6.2 s, so a stop scheduled by it would have shown.
    world.advance(30);
    EXPECT_TRUE(fake->isRunning());
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(PlayerTest, FailedStartChangesNothing) {
    makePlayer();
    fake->failStarts("No audio output device");
    player->play(Soundscape::rain);
    player->ringChime();
    EXPECT_EQ(player->current(), std::nullopt);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(targets(), oneHot(std::nullopt));
    EXPECT_EQ(controls().chimeWord.load(), 0u);
    // The player leaves no delayed stop behind, and a failed first start schedules no retry. The
    // two log lines are one per call.
    EXPECT_EQ(world.runLoop.pendingCount(), 0u);
    ASSERT_EQ(world.logger.entries.size(), 2u);
    EXPECT_EQ(world.logger.entries[0].message, "Audio engine failed to start: No audio output device");
}

// After the stream died and could not come back, asking for the same soundscape again must
// start it rather than count as "already playing".
TEST_F(PlayerTest, PlayingTheSameSoundscapeAfterAFailedRestartStartsTheStream) {
    makePlayer();
    player->play(Soundscape::wind);
    fake->failStarts("The sound server went away");
    fake->loseStream();
    // Covers both the restart and its retry at 0.5 s, and both fail. The player still says it is
    // playing, so `play` has to look at the stream as well.
    world.advance(1);
    ASSERT_FALSE(fake->isRunning());
    ASSERT_TRUE(player->isPlaying());

    fake->allowStarts();
    player->play(Soundscape::wind);
    EXPECT_TRUE(fake->isRunning());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GT(listen(9600), 0.0f);
}

// The fake renders one last cycle as it is destroyed, as a device thread may until its stream
// is closed: the renderer must still be there.
TEST_F(PlayerTest, DestroyingAPlayingPlayerClosesTheStreamFirst) {
    makePlayer();
    player->play(Soundscape::fireplace);
    player->ringChime();
    listen(4800);
    // Leaves a delayed stop pending at destruction, with the chime still sounding. The 10 s
    // afterwards pass both the 1.4 s and the 6.2 s deadlines, and nothing may reach the destroyed
    // player.
    player->stop();
    player.reset();
    world.advance(10);
    EXPECT_EQ(world.logger.entries.size(), 0u);
}

} // namespace
} // namespace corve
