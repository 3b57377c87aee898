// AudioSource: each pull clamped to the buffers, silenced when the renderer refuses them.
#include "Corve/sound/output/AudioSource.hpp"

#include <algorithm>

namespace corve {

int AudioSource::pull(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept {
    std::size_t frames = frameCount;
    for (const AudioBuffer& buffer : buffers) {
        if (buffer.data != nullptr) {
            frames = std::min(frames, buffer.frameCapacity);
        }
    }
    const int status = renderer_.render(frames, buffers);
    if (status != kAudioNoError) {
        for (const AudioBuffer& buffer : buffers) {
            if (buffer.data != nullptr) {
                std::fill_n(buffer.data, buffer.frameCapacity, 0.0f);
            }
        }
    }
    return status;
}

} // namespace corve
