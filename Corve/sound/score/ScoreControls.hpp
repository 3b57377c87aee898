// ScoreControls: the words through which the main thread steers the onboarding score.
//
//   words[2]      progress of the onboarding, 0..1 (read every 32 samples)
//   words[3]      press-and-hold amount, 0..1 (read every 32 samples); words 0 and 1 carry nothing
//   cueWord       serial * 16 + cue code (read every 32 samples): every cue is a new value, even
//                 when the same code repeats
//   fadeWord      target gain (low 32 bits, a float's pattern) and fade time in seconds (high 32
//                 bits), one 64-bit value so the two never tear (read once per buffer)
//   serial        cues sent so far; main thread only
//
//   setProgress(x), setHoldAmount(x)   main-thread writes: a non-finite x stores 0, any other is
//                                      clamped to 0..1
//   sendCue(cue)                       serial + 1, then cueWord = serial * 16 + code
//   requestFade(target, seconds)       one store of the packed fade word
//
// The main thread is the only writer and the render thread the only reader (ControlWord.hpp).
// All words start at 0.
#pragma once

#include "Corve/sound/dsp/ControlWord.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace corve {

enum class ScoreCue : std::uint32_t { journey = 1, hardNews = 2, lifted = 3, resolved = 4 };

struct FadeRequest {
    float target = 0.0f;
    float seconds = 0.0f;

    static std::uint64_t pack(FadeRequest request) noexcept {
        return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(request.target)) |
               (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(request.seconds)) << 32);
    }

    static FadeRequest unpack(std::uint64_t word) noexcept {
        return {std::bit_cast<float>(static_cast<std::uint32_t>(word & 0xFFFFFFFFu)),
                std::bit_cast<float>(static_cast<std::uint32_t>(word >> 32))};
    }
};

// What a main-thread writer stores for a level read from outside: NaN and infinities become 0
// (a NaN would otherwise reach the smoothers and integer conversions of the render thread).
inline float scoreLevel(double value) noexcept {
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

class ScoreControls {
public:
    static constexpr std::size_t kProgressWord = 2;
    static constexpr std::size_t kHoldWord = 3;

    ScoreControls() noexcept = default;
    ScoreControls(const ScoreControls&) = delete;
    ScoreControls& operator=(const ScoreControls&) = delete;

    void setProgress(double progress) noexcept { words[kProgressWord].store(scoreLevel(progress)); }
    void setHoldAmount(double amount) noexcept { words[kHoldWord].store(scoreLevel(amount)); }

    void sendCue(ScoreCue cue) noexcept {
        serial += 1;
        cueWord.store(serial * 16u + static_cast<std::uint32_t>(cue));
    }

    void requestFade(float target, float seconds) noexcept { fadeWord.store(FadeRequest::pack({target, seconds})); }

    std::array<ControlWord<float>, 4> words;
    ControlWord<std::uint32_t> cueWord;
    ControlWord<std::uint64_t> fadeWord;
    std::uint32_t serial = 0;
};

} // namespace corve
