// SoundscapeRenderer: the soundscape player's AudioRenderer: its control words and its Mix.
//
//   SoundscapeRenderer renderer(seed)     builds the Mix (main thread); words all 0
//   renderer.controls()                   the words the main thread writes
//   renderer.render(frames, buffers)      one render cycle into buffers 0 (left) and 1 (right);
//                                         kAudioInvalidParameter, with nothing written and
//                                         nothing advanced, for a malformed buffer list
//   renderer.mix()                        the mix itself (render thread, or tests that pull by
//                                         hand on their own thread)
#pragma once

#include "Corve/sound/dsp/AudioRenderer.hpp"
#include "Corve/sound/scapes/Mix.hpp"
#include "Corve/sound/scapes/RenderControls.hpp"

#include <cstdint>
#include <memory>

namespace corve {

class SoundscapeRenderer final : public AudioRenderer {
public:
    explicit SoundscapeRenderer(std::uint64_t seed);
    SoundscapeRenderer(const SoundscapeRenderer&) = delete;
    SoundscapeRenderer& operator=(const SoundscapeRenderer&) = delete;

    int render(std::size_t frameCount, std::span<const AudioBuffer> buffers) noexcept override;

    RenderControls& controls() noexcept { return controls_; }
    const RenderControls& controls() const noexcept { return controls_; }
    Mix& mix() noexcept { return *mix_; }

private:
    RenderControls controls_;
    std::unique_ptr<Mix> mix_;
};

} // namespace corve
