// ScoreRenderer: one render cycle of the onboarding score.
#include "Corve/sound/score/ScoreRenderer.hpp"

namespace corve {

ScoreRenderer::ScoreRenderer(std::uint64_t seed) : score_(std::make_unique<Score>(seed)) {}

int ScoreRenderer::render(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept {
    if (!isStereoBufferList(buffers)) {
        return kAudioInvalidParameter;
    }
    score_->render(buffers[0].data, buffers[1].data, frameCount, controls_);
    return kAudioNoError;
}

} // namespace corve
