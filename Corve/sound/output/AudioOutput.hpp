// AudioOutput: an audio owner's bridge to the hardware: one backend stream that pulls the
// owner's renderer, started on request and restarted by itself after the audio setup changed.
//
//   AudioOutput output(renderer, backend, runLoop, logger);   the stream is not started
//   output.start()                  makes it run; true when it runs afterwards. A failure logs
//                                   "Audio engine failed to start: <text>" (category "audio")
//                                   and leaves wantsRunning() false; nothing else changes.
//                                   Cheap on a running stream.
//   output.setWantsRunning(false); output.engine().stop();
//                                   how an owner silences it (there is no stop of its own)
//   output.handleConfigurationChange()
//                                   what happens when the stream dies while it should run
//                                   (posted to the main loop by the backend's report): when
//                                   still wanted, stop, let go of the device and start again;
//                                   if that fails, one more attempt 0.5 s later, made only if
//                                   the stream is still wanted and still stopped
//
// Main thread only. Destroying it stops and closes the stream first; work it posted to the
// main loop does nothing once it is gone.
#pragma once

#include "Corve/sound/dsp/AudioRenderer.hpp"
#include "Corve/sound/output/AudioBackend.hpp"
#include "Corve/sound/output/AudioSource.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/Logger.hpp"
#include "platform/RunLoop.hpp"

#include <memory>

namespace corve {

class AudioOutput {
public:
    static constexpr double kRetryDelay = 0.5;

    AudioOutput(AudioRenderer& renderer, std::unique_ptr<AudioBackend> backend, platform::RunLoop& runLoop,
                platform::Logger& logger);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool start();
    void handleConfigurationChange();

    bool wantsRunning() const noexcept { return wantsRunning_; }
    void setWantsRunning(bool wanted) noexcept { wantsRunning_ = wanted; }

    AudioBackend& engine() noexcept { return *backend_; }
    const AudioBackend& engine() const noexcept { return *backend_; }

private:
    platform::RunLoop& runLoop_;
    platform::Logger& logger_;
    // Declared before the backend, whose stream calls into it: the backend goes first.
    AudioSource source_;
    std::unique_ptr<AudioBackend> backend_;
    bool wantsRunning_ = false;
    platform::TimerHandle retry_;
    platform::Lifetime lifetime_;
};

} // namespace corve
