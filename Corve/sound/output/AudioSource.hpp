// AudioSource: what a backend's stream calls for every render cycle: the owner's renderer behind
// the checks a device buffer needs.
//
//   AudioSource source(renderer);
//   source.pull(frames, buffers)    renders min(frames, the smallest capacity among the buffers
//                                   that have data) frames; when the renderer fails, every
//                                   buffer with data is zero-filled over its whole capacity so
//                                   the device never plays stale memory. Returns the renderer's
//                                   status. Audio thread; no allocation, lock or log.
#pragma once

#include "Corve/sound/dsp/AudioRenderer.hpp"

#include <cstddef>
#include <span>

namespace corve {

class AudioSource {
public:
    explicit AudioSource(AudioRenderer& renderer) noexcept : renderer_(renderer) {}

    int pull(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept;

private:
    AudioRenderer& renderer_;
};

} // namespace corve
