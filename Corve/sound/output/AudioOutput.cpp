// AudioOutput: starting the backend stream and restarting it when the device changes.
#include "Corve/sound/output/AudioOutput.hpp"

#include <string>
#include <utility>

namespace corve {

AudioOutput::AudioOutput(AudioRenderer& renderer, std::unique_ptr<AudioBackend> backend, platform::RunLoop& runLoop,
                         platform::Logger& logger)
    : runLoop_(runLoop), logger_(logger), source_(renderer), backend_(std::move(backend)) {
    platform::RunLoop* loop = &runLoop_;
    // Called on the backend's thread: hand the news to the main loop, as the system would.
    backend_->connect(
        source_, [loop, onMain = lifetime_.guard([this] { handleConfigurationChange(); })] { loop->post(onMain); });
}

AudioOutput::~AudioOutput() {
    retry_.cancel();
    // The stream must be closed while the renderer and its control words still exist.
    backend_.reset();
}

bool AudioOutput::start() {
    wantsRunning_ = true;
    if (backend_->isRunning()) {
        return true;
    }
    if (const auto failure = backend_->start()) {
        logger_.log(platform::LogLevel::error, "audio", "Audio engine failed to start: " + *failure);
        wantsRunning_ = false;
        return false;
    }
    return true;
}

void AudioOutput::handleConfigurationChange() {
    if (!wantsRunning_) {
        return;
    }
    backend_->stop();
    backend_->reconnect();
    if (start()) {
        return;
    }
    wantsRunning_ = true;
    retry_.cancel();
    retry_ = runLoop_.postAfter(kRetryDelay, lifetime_.guard([this] {
        if (wantsRunning_ && !backend_->isRunning()) {
            start();
        }
    }));
}

} // namespace corve
