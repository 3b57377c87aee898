// PortAudioBackend: the Linux audio backend: a PortAudio callback stream on the default output,
// 48 kHz, two channels, 32-bit float, one buffer per channel. The callback runs on PortAudio's
// thread and only pulls the source.
//
// PortAudio is initialised by the first start() and kept while streams come and go; it is let
// go after a failed start and by reconnect(), so the next start() sees the devices present
// then (a device plugged in later, a sound server that came up). A stream that ends without
// stop() (its device vanished, the sound server died) is reported through onStreamLost.
//
// Without any output device or sound server, start() fails within the library's device scan
// (tens of milliseconds) with a text. The complaints ALSA and JACK print to standard error
// while PortAudio probes them are silenced process-wide: the output logs its own one line.
#pragma once

#include "Corve/sound/output/AudioBackend.hpp"

#include <atomic>
#include <optional>
#include <string>

namespace corve {

class PortAudioBackend final : public AudioBackend {
public:
    PortAudioBackend() = default;
    ~PortAudioBackend() override;
    PortAudioBackend(const PortAudioBackend&) = delete;
    PortAudioBackend& operator=(const PortAudioBackend&) = delete;

    void connect(AudioSource& source, StreamLost onStreamLost) override;
    std::optional<std::string> start() override;
    void stop() override;
    bool isRunning() const override;
    void reconnect() override;

private:
    friend struct PortAudioCallbacks;

    void closeStream() noexcept;
    void release() noexcept;

    AudioSource* source_ = nullptr;
    StreamLost onStreamLost_;
    void* stream_ = nullptr; // PaStream
    bool initialized_ = false;
    std::atomic<bool> closing_{false};
};

} // namespace corve
