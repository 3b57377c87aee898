// The audio output over the fake backend: starting, the one log line of a failure, the restart
// after the stream died with its single retry, and the source's checks of device buffers.
#include "Corve/sound/output/AudioOutput.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace corve {
namespace {

// Writes frame index + 1 into both channels, or fails with a chosen status.
class CountingRenderer final : public AudioRenderer {
public:
    // The frame count is recorded before the status check, so a failing render still shows what it
    // was asked for. A failure returns without touching the buffers, which leaves any silence
    // found there to the caller. On success the capacities are not consulted: a count that is too
    // large really writes past the end.
    int render(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept override {
        lastFrameCount = frameCount;
        if (status != kAudioNoError) {
            return status;
        }
        for (std::size_t n = 0; n < frameCount; ++n) {
            buffers[0].data[n] = static_cast<float>(n + 1);
            buffers[1].data[n] = static_cast<float>(n + 1);
        }
        return kAudioNoError;
    }

    int status = kAudioNoError;
    std::size_t lastFrameCount = 0;
};

class AudioOutputTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the backend moves into the output, which owns it from then
    // on. It dangles once `output` is reset.
    AudioOutputTest() {
        auto backend = std::make_unique<FakeAudioBackend>();
        fake = backend.get();
        output = std::make_unique<AudioOutput>(renderer, std::move(backend), world.runLoop, world.logger);
    }

    // Category and level are checked while collecting, so a test that asks for the lines also
    // verifies them. Only EXPECT fits here, since ASSERT needs a function returning void.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : world.logger.entries) {
            EXPECT_EQ(entry.category, "audio");
            EXPECT_EQ(entry.level, platform::LogLevel::error);
            lines.push_back(entry.message);
        }
        return lines;
    }

    // Members are destroyed in reverse order: the output and its backend go first, while the
    // renderer, run loop and logger they were given still exist.
    platform::sim::SimWorld world;
    CountingRenderer renderer;
    FakeAudioBackend* fake = nullptr;
    std::unique_ptr<AudioOutput> output;
};

TEST_F(AudioOutputTest, StartingARunningStreamIsCheap) {
    EXPECT_FALSE(output->wantsRunning());
    EXPECT_FALSE(fake->isRunning());
    EXPECT_TRUE(output->start());
    EXPECT_TRUE(output->start());
    EXPECT_EQ(fake->starts, 1);
    EXPECT_TRUE(output->wantsRunning());
    EXPECT_TRUE(fake->pull(256));
    // Frame 255 holds 255 + 1 = 256, so the whole cycle came through the renderer.
    EXPECT_EQ(fake->left[255], 256.0f);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(AudioOutputTest, FailedStartLogsOneLineAndChangesNothingElse) {
    // One failure is armed, so a second attempt would succeed. `starts` staying at 1 therefore
    // proves that none was made, not merely that it failed.
    fake->failStarts("Device or resource busy", 1);
    EXPECT_FALSE(output->start());
    EXPECT_FALSE(output->wantsRunning());
    EXPECT_FALSE(fake->isRunning());
    EXPECT_EQ(logLines(), std::vector<std::string>{"Audio engine failed to start: Device or resource busy"});

    // No retry of its own, and a configuration change does not revive an unwanted stream.
    world.advance(10);
    output->handleConfigurationChange();
    world.advance(10);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(fake->reconnects, 0);
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(AudioOutputTest, ConfigurationChangeWhileUnwantedIsIgnored) {
    output->handleConfigurationChange();
    world.advance(1);
    EXPECT_EQ(fake->starts, 0);
    EXPECT_EQ(fake->stops, 0);
    EXPECT_EQ(fake->reconnects, 0);
    EXPECT_FALSE(fake->isRunning());
    EXPECT_TRUE(logLines().empty());
}

// A stream that dies while it should run: restart, and at most one retry 0.5 s later.
TEST_F(AudioOutputTest, LostStreamRestartsWithOneRetry) {
    enum class DuringWait { nothing, ownerStops, ownerStarts };
    struct Case {
        const char* name;
        int failures; // failed start attempts after the stream died
        DuringWait duringWait;
        int starts; // attempts after the first start
        std::size_t logs;
        bool running;
        bool wanted;
    };
    const std::array<Case, 5> cases{{
        {"restarts at once", 0, DuringWait::nothing, 1, 0, true, true},
        {"retry succeeds", 1, DuringWait::nothing, 2, 1, true, true},
        {"retry fails too", 2, DuringWait::nothing, 2, 2, false, false},
        {"owner stopped during the wait", 1, DuringWait::ownerStops, 1, 1, false, false},
        {"owner started during the wait", 1, DuringWait::ownerStarts, 2, 1, true, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sim::SimWorld sim;
        auto backend = std::make_unique<FakeAudioBackend>();
        FakeAudioBackend& device = *backend;
        AudioOutput out(renderer, std::move(backend), sim.runLoop, sim.logger);
        ASSERT_TRUE(out.start());
        // Armed after the first start succeeded, so the failures fall on the restart and its
        // retry. With 0 the restart itself succeeds.
        device.failStarts("The sound server went away", c.failures);

        device.loseStream();
        EXPECT_EQ(device.starts, 1) << "handled on a later turn of the main loop";
        sim.runLoop.runPending();
        EXPECT_EQ(device.reconnects, 1);

        // Stops 0.01 s short of the retry, so the owner acts while it is still pending. The 0.02 s
        // step further down crosses the deadline, from 0.49 s to 0.51 s.
        sim.advance(0.49);
        if (c.duringWait == DuringWait::ownerStops) {
            // Withdrawing the wish is enough to disarm the retry: the count stays at the one
            // failed restart, with its one log line.
            out.setWantsRunning(false);
        } else if (c.duringWait == DuringWait::ownerStarts) {
            // The failed restart was attempt 1 and this start is attempt 2. The retry then finds a
            // running stream and must not add a third.
            device.allowStarts();
            EXPECT_TRUE(out.start());
        }
        const int beforeDeadline = device.starts;
        sim.advance(0.02);
        if (c.duringWait == DuringWait::nothing && c.failures > 0) {
            EXPECT_EQ(device.starts, beforeDeadline + 1) << "the retry comes at 0.5 s";
        }
        // Long enough for a second retry to show if one were scheduled. In "retry fails too" the
        // count stays at 2 attempts and 2 log lines, and the output gives up wanting to run.
        sim.advance(30);
        // The start made before the stream was lost is subtracted, leaving the attempts that
        // followed.
        EXPECT_EQ(device.starts - 1, c.starts);
        EXPECT_EQ(sim.logger.entries.size(), c.logs);
        EXPECT_EQ(device.isRunning(), c.running);
        EXPECT_EQ(out.wantsRunning(), c.wanted);
        for (const auto& entry : sim.logger.entries) {
            EXPECT_EQ(entry.message, "Audio engine failed to start: The sound server went away");
        }
    }
}

TEST_F(AudioOutputTest, PendingRetryOfADestroyedOutputDoesNothing) {
    ASSERT_TRUE(output->start());
    fake->failStarts("gone");
    fake->loseStream();
    world.runLoop.runPending();
    // The restart has failed and logged its line, and the retry is the one task left. Without this
    // check the test could pass with nothing pending.
    ASSERT_EQ(world.runLoop.pendingCount(), 1u);
    output.reset();
    world.advance(1);
    // The backend died with the output, so `fake` must not be read here. A retry that still ran
    // would show as a second log line.
    EXPECT_EQ(world.logger.entries.size(), 1u);
}

TEST(AudioSourceTest, RendersWhatTheBuffersHoldAndSilencesAFailure) {
    struct Case {
        const char* name;
        std::size_t requested;
        std::array<std::size_t, 2> capacities;
        int status;
        std::size_t rendered; // frames the renderer was asked for
    };
    // The frame count is the smallest of the request and both capacities: 512 frames into buffers
    // of 300 and 256 become 256.
    const std::array<Case, 4> cases{{
        {"buffers hold the request", 256, {256, 256}, kAudioNoError, 256},
        {"request beyond the buffers", 512, {300, 256}, kAudioNoError, 256},
        {"request below the buffers", 100, {256, 256}, kAudioNoError, 100},
        {"renderer fails", 256, {256, 256}, kAudioInvalidParameter, 256},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingRenderer renderer;
        renderer.status = c.status;
        AudioSource source(renderer);
        // One guard sample past each buffer's capacity shows any write beyond it.
        std::vector<float> left(c.capacities[0] + 1, 9.0f);
        std::vector<float> right(c.capacities[1] + 1, 9.0f);
        const std::array<AudioBuffer, 2> buffers{AudioBuffer{left.data(), c.capacities[0]},
                                                 AudioBuffer{right.data(), c.capacities[1]}};
        EXPECT_EQ(source.pull(c.requested, buffers), c.status);
        EXPECT_EQ(renderer.lastFrameCount, c.rendered);
        EXPECT_EQ(left[c.capacities[0]], 9.0f);
        EXPECT_EQ(right[c.capacities[1]], 9.0f);
        if (c.status == kAudioNoError) {
            EXPECT_EQ(left[c.rendered - 1], static_cast<float>(c.rendered));
        } else {
            // The buffers were filled with 9.0 and the failing renderer wrote nothing, so the
            // zeros come from the source. One loop bound serves both channels because the failing
            // case gives them equal capacities.
            for (std::size_t n = 0; n < c.capacities[0]; ++n) {
                ASSERT_EQ(left[n], 0.0f);
                ASSERT_EQ(right[n], 0.0f);
            }
        }
    }
}

} // namespace
} // namespace corve
