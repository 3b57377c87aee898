// SoundscapeRenderer: one render cycle of the soundscape mix.
#include "Corve/sound/scapes/SoundscapeRenderer.hpp"

namespace corve {

SoundscapeRenderer::SoundscapeRenderer(std::uint64_t seed) : mix_(std::make_unique<Mix>(seed)) {}

int SoundscapeRenderer::render(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept {
    if (!isStereoBufferList(buffers)) {
        return kAudioInvalidParameter;
    }
    mix_->render(buffers[0].data, buffers[1].data, frameCount, controls_);
    return kAudioNoError;
}

} // namespace corve
