// AudioBackend: the device side of an AudioOutput: one output stream of 48 kHz, two channels,
// one float buffer per channel, whose callback pulls an AudioSource on the backend's own thread.
//
//   backend.connect(source, onStreamLost)   once, before any start(); onStreamLost is called
//                                           (from any thread) when a running stream ends
//                                           without having been asked to
//   backend.start()                         opens a stream on the current default output and
//                                           starts it; none when it runs, else the error text
//   backend.stop()                          stops and closes the stream (no-op when none)
//   backend.isRunning()                     a stream is open and running
//   backend.reconnect()                     lets go of the device, so that the next start()
//                                           picks up whatever output the system has now
//
// Every call but the callbacks happens on the main thread.
#pragma once

#include "Corve/sound/output/AudioSource.hpp"

#include <functional>
#include <optional>
#include <string>

namespace corve {

inline constexpr double kOutputSampleRate = 48000.0;
inline constexpr int kOutputChannels = 2;

class AudioBackend {
public:
    using StreamLost = std::function<void()>;

    virtual ~AudioBackend() = default;

    virtual void connect(AudioSource& source, StreamLost onStreamLost) = 0;
    virtual std::optional<std::string> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual void reconnect() = 0;
};

} // namespace corve
