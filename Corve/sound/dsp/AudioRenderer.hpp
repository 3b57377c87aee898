// AudioRenderer: what an audio output pulls for every render cycle.
//
//   AudioBuffer{data, frameCapacity}     one channel's buffer and how many frames it holds
//   renderer.render(frames, buffers)     fills buffers[0] (left) and buffers[1] (right) with
//                                        `frames` frames; returns kAudioNoError, or
//                                        kAudioInvalidParameter for a malformed buffer list
//                                        (fewer than two buffers, or one without data), in
//                                        which case nothing is written
//
// Renderers trust that each buffer holds `frames` floats; the output's source (AudioSource)
// makes sure of that before it calls. render() runs on the audio thread: it never allocates,
// locks, logs or throws.
#pragma once

#include <cstddef>
#include <span>

namespace corve {

inline constexpr int kAudioNoError = 0;
inline constexpr int kAudioInvalidParameter = -10878;

struct AudioBuffer {
    float* data = nullptr;
    std::size_t frameCapacity = 0;
};

class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;
    virtual int render(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept = 0;
};

// The checks every renderer makes before writing: two buffers with data.
inline bool isStereoBufferList(std::span<const AudioBuffer> buffers) noexcept {
    return buffers.size() >= 2 && buffers[0].data != nullptr && buffers[1].data != nullptr;
}

} // namespace corve
