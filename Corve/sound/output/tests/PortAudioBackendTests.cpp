// The real PortAudio backend on whatever machine runs the tests. Without a sound device or
// server (a build machine) start() must fail at once with a text, log only our one line and
// leave standard error clean; with one, the callback must pull the renderer on its own thread.
#include "Corve/sound/output/AudioOutput.hpp"
#include "Corve/sound/output/PortAudioBackend.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace corve {
namespace {

class ThreadRecordingRenderer final : public AudioRenderer {
public:
    int render(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept override {
        if (std::this_thread::get_id() != creator_) {
            calledElsewhere.store(true);
        }
        for (std::size_t n = 0; n < frameCount; ++n) {
            buffers[0].data[n] = 0.0f;
            buffers[1].data[n] = 0.0f;
        }
        cycles.fetch_add(1);
        return kAudioNoError;
    }

    std::atomic<int> cycles{0};
    std::atomic<bool> calledElsewhere{false};

private:
    std::thread::id creator_ = std::this_thread::get_id();
};

// Everything written to file descriptor 2 while `body` runs.
template <typename Body>
std::string captureStandardError(Body&& body) {
    std::fflush(stderr);
    char path[] = "/tmp/corve-stderr-XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(2);
    dup2(file, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    return text.str();
}

TEST(PortAudioBackendTest, StartsOnADeviceOrFailsQuietlyWithOneLine) {
    platform::sim::SimWorld world;
    ThreadRecordingRenderer renderer;
    AudioOutput output(renderer, std::make_unique<PortAudioBackend>(), world.runLoop, world.logger);

    bool started = false;
    const std::string noise = captureStandardError([&] { started = output.start(); });
    if (started) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (renderer.cycles.load() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(renderer.cycles.load(), 2);
        EXPECT_TRUE(renderer.calledElsewhere.load());
        EXPECT_TRUE(output.engine().isRunning());
        output.setWantsRunning(false);
        output.engine().stop();
        EXPECT_FALSE(output.engine().isRunning());
        world.advance(1);
        EXPECT_TRUE(world.logger.entries.empty());
        GTEST_SKIP() << "this machine has a sound device; the no-device path was not exercised";
    }

    EXPECT_EQ(noise, "");
    EXPECT_FALSE(output.wantsRunning());
    EXPECT_FALSE(output.engine().isRunning());
    ASSERT_EQ(world.logger.entries.size(), 1u);
    const auto& entry = world.logger.entries[0];
    EXPECT_EQ(entry.category, "audio");
    EXPECT_EQ(entry.level, platform::LogLevel::error);
    const std::string prefix = "Audio engine failed to start: ";
    ASSERT_GT(entry.message.size(), prefix.size());
    EXPECT_EQ(entry.message.substr(0, prefix.size()), prefix);

    // A later attempt scans afresh and fails the same quiet way; nothing was left scheduled.
    const std::string again = captureStandardError([&] { EXPECT_FALSE(output.start()); });
    EXPECT_EQ(again, "");
    EXPECT_EQ(world.logger.entries.size(), 2u);
    EXPECT_EQ(world.runLoop.pendingCount(), 0u);
    EXPECT_EQ(renderer.cycles.load(), 0);
}

} // namespace
} // namespace corve
