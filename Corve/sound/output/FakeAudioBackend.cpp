// FakeAudioBackend: a backend the test pulls by hand, with failures on demand.
#include "Corve/sound/output/FakeAudioBackend.hpp"

#include <array>
#include <utility>

namespace corve {

// Replaces a sound device with one flag: running_ is set by a successful start() and cleared by
// stop(), reconnect(), loseStream() and the destructor, and the source is pulled only while it is
// set. A running stream still renders nothing until connect() has supplied a source. The source
// must outlive this object, because destruction while running pulls 64 more frames.
FakeAudioBackend::~FakeAudioBackend() {
    if (running_) {
        pull(64);
        running_ = false;
    }
}

void FakeAudioBackend::connect(AudioSource& source, StreamLost onStreamLost) {
    source_ = &source;
    onStreamLost_ = std::move(onStreamLost);
}

std::optional<std::string> FakeAudioBackend::start() {
    // Counted before the checks, so refused and redundant attempts count too.
    ++starts;
    if (running_) {
        return std::nullopt;
    }
    if (failuresLeft_ > 0) {
        --failuresLeft_;
        return failure_;
    }
    running_ = true;
    return std::nullopt;
}

void FakeAudioBackend::stop() {
    if (running_) {
        ++stops;
        running_ = false;
    }
}

void FakeAudioBackend::reconnect() {
    running_ = false;
    ++reconnects;
}

bool FakeAudioBackend::pull(std::size_t frames) {
    if (!running_) {
        left.clear();
        right.clear();
        return false;
    }
    // Sized before data() is taken, since assign may reallocate.
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    const std::array<AudioBuffer, 2> buffers{AudioBuffer{left.data(), frames}, AudioBuffer{right.data(), frames}};
    return pull(frames, buffers).has_value();
}

std::optional<int> FakeAudioBackend::pull(std::size_t frames, std::span<const AudioBuffer> buffers) {
    if (!running_ || source_ == nullptr) {
        return std::nullopt;
    }
    return source_->pull(frames, buffers);
}

void FakeAudioBackend::failStarts(std::string text, int times) {
    failure_ = std::move(text);
    failuresLeft_ = times;
}

void FakeAudioBackend::allowStarts() { failuresLeft_ = 0; }

void FakeAudioBackend::loseStream() {
    if (!running_) {
        return;
    }
    // Cleared before the callback, so a handler already sees a stopped stream and may call start()
    // at once.
    running_ = false;
    if (onStreamLost_) {
        onStreamLost_();
    }
}

} // namespace corve
