// RenderControls: the words through which the main thread steers the soundscape mix.
//
//   words[0]              master volume 0..1 (the mix plays at its square)
//   words[i + 1]          target level of slot i (0 silent, 1 full)
//   chimeWord             chime request counter: each increment asks for one chime
//
//   setVolume(v), setTarget(slot, level)   main-thread writes, through clampedLevel()
//   ringChime()                            chimeWord + 1, wrapping
//
// The main thread is the only writer and the render thread the only reader (ControlWord.hpp).
// All words start at 0.
#pragma once

#include "Corve/sound/dsp/ControlWord.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corve {

class RenderControls {
public:
    static constexpr std::size_t slotCount = 11;

    RenderControls() noexcept = default;
    RenderControls(const RenderControls&) = delete;
    RenderControls& operator=(const RenderControls&) = delete;

    void setVolume(float volume) noexcept { words[0].store(clampedLevel(volume)); }
    void setTarget(std::size_t slot, float level) noexcept { words[slot + 1].store(clampedLevel(level)); }
    void ringChime() noexcept { chimeWord.store(chimeWord.load() + 1u); }

    std::array<ControlWord<float>, slotCount + 1> words;
    ControlWord<std::uint32_t> chimeWord;
};

} // namespace corve
