// ScoreRenderer: the onboarding score's AudioRenderer: its control words and its Score.
//
//   ScoreRenderer renderer(seed)          builds the Score (main thread); words all 0, so the
//                                         score is silent until the first fade word
//   renderer.controls()                   the words the main thread writes
//   renderer.render(frames, buffers)      one render cycle into buffers 0 (left) and 1 (right);
//                                         kAudioInvalidParameter, with nothing written and
//                                         nothing advanced, for a malformed buffer list
//   renderer.score()                      the score itself (render thread, or tests that pull by
//                                         hand on their own thread)
#pragma once

#include "Corve/sound/dsp/AudioRenderer.hpp"
#include "Corve/sound/score/Score.hpp"
#include "Corve/sound/score/ScoreControls.hpp"

#include <cstdint>
#include <memory>

namespace corve {

class ScoreRenderer final : public AudioRenderer {
public:
    explicit ScoreRenderer(std::uint64_t seed);
    ScoreRenderer(const ScoreRenderer&) = delete;
    ScoreRenderer& operator=(const ScoreRenderer&) = delete;

    int render(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept override;

    ScoreControls& controls() noexcept { return controls_; }
    const ScoreControls& controls() const noexcept { return controls_; }
    Score& score() noexcept { return *score_; }

private:
    ScoreControls controls_;
    std::unique_ptr<Score> score_;
};

} // namespace corve
