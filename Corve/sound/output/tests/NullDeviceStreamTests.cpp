// A real PortAudio stream on ALSA's null device, so that the callback thread runs against the
// player and the score as it does on a desktop (and under ThreadSanitizer in CI). The test's
// HOME holds an .asoundrc that makes the null device the default; it runs in a child process
// of its own, since ALSA reads its configuration once per process.
#include "Corve/sound/output/OnboardingScore.hpp"
#include "Corve/sound/output/PortAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace corve {
namespace {

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "null device: %s\n", what);
    std::_Exit(1);
}

std::filesystem::path useNullDevice() {
    char folder[] = "/tmp/corve-null-home-XXXXXX";
    if (!::mkdtemp(folder)) fail("no temporary home");
    std::ofstream(std::filesystem::path(folder) / ".asoundrc") << "pcm.!default { type null }\n";
    ::setenv("HOME", folder, 1);
    return folder;
}

// Start, crossfade, stream lost, stop and start again, a chime, and destruction while sounding.
void stressPlayer(platform::sim::SimWorld& world) {
    for (int round = 0; round < 4; ++round) {
        SoundscapePlayer player(SoundscapePlayer::Services{world.runLoop, world.clocks, world.defaults, world.logger},
                                std::make_unique<PortAudioBackend>(), 7u + static_cast<unsigned>(round));
        player.play(Soundscape::rain);
        if (!player.output().engine().isRunning()) fail("the player's stream did not start");
        pause(30);
        player.play(Soundscape::ocean); // crossfade
        player.setVolume(0.3f);
        world.advance(0.3);
        pause(20);
        player.output().handleConfigurationChange(); // as when the stream was lost
        if (!player.output().engine().isRunning()) fail("the player's stream did not come back");
        pause(20);
        player.stop();
        world.advance(2);
        if (player.output().engine().isRunning()) fail("the player's stream did not stop");
        player.ringChime();
        player.play(Soundscape::forest);
        pause(30);
        // Destroyed while the callback runs.
    }
}

void stressScore(platform::sim::SimWorld& world) {
    for (int round = 0; round < 4; ++round) {
        OnboardingScore score(OnboardingScore::Services{world.runLoop, world.defaults, world.logger},
                              std::make_unique<PortAudioBackend>(), 11u + static_cast<unsigned>(round));
        score.start();
        if (!score.output().engine().isRunning()) fail("the score's stream did not start");
        pause(30);
        score.setMuted(true);
        world.advance(0.5);
        score.setMuted(false);
        pause(20);
        score.output().handleConfigurationChange();
        pause(20);
        if (round % 2 == 0) {
            score.stop();
            world.advance(3);
        }
        pause(20);
    }
}

TEST(NullDeviceStream, PlayerAndScoreRunAgainstARealCallbackThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto home = useNullDevice();
            {
                platform::sim::SimWorld world;
                stressPlayer(world);
                stressScore(world);
                world.settle();
            }
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace corve
