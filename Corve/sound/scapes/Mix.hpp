// Mix: every soundscape generator at once, each behind its own fader, plus the session chime,
// the master volume and the limiter. The render-thread half of the soundscape player.
//
//   Mix mix(seed)                      builds every generator from one seed, in slot order
//                                      (so the seed fixes the whole sound); main thread
//   mix.render(left, right, n, controls)
//                                      n frames into two channel buffers; render thread
//
// Per buffer: each slot's target is read from its control word; a slot whose fader is at 0 and
// aimed at 0 is skipped (its generator stands still and keeps its state); the others are
// rendered and faded with an equal-power curve over 1.2 s (a reversed fade turns at once). Then
// a new chime count rings the chime, and the master stage applies the squared volume (smoothed
// over 60 ms), adds the chime (at 0.35 of its level even at volume 0) and limits the result.
// Buffers are processed in place; nothing allocates.
#pragma once

#include "Corve/sound/dsp/Chime.hpp"
#include "Corve/sound/dsp/Limiter.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/scapes/Cafe.hpp"
#include "Corve/sound/scapes/Fireplace.hpp"
#include "Corve/sound/scapes/Forest.hpp"
#include "Corve/sound/scapes/Ocean.hpp"
#include "Corve/sound/scapes/Rain.hpp"
#include "Corve/sound/scapes/RenderControls.hpp"
#include "Corve/sound/scapes/Soundscape.hpp"
#include "Corve/sound/scapes/Stream.hpp"
#include "Corve/sound/scapes/Wind.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corve {

struct Fader {
    // One full fade takes 1.2 s (57,600 frames).
    static constexpr float kStep = 1.0f / (1.2f * kSampleRateF);

    float target = 0.0f;
    float level = 0.0f;
    float step = kStep;

    // At 0 and aimed at 0 (a NaN counts as sounding).
    bool isSilent() const noexcept { return level == 0.0f && target == 0.0f; }

    void advance() noexcept {
        if (target > level) {
            level = std::min(target, level + step);
        } else if (target < level) {
            level = std::max(target, level - step);
        }
    }

    // Slot gain times approximately sin(pi/2 * level): 0.7078 of it at level 0.5.
    static float fadeGain(float level, float slotGain) noexcept {
        return -parabolicShape(level * 0.25f * 2.0f - 1.0f) * slotGain;
    }
};

class Mix {
public:
    static constexpr std::size_t kSlotCount = allSoundscapes.size();
    // Loudness of each slot at full level; they level the sounds against each other.
    static constexpr std::array<float, kSlotCount> kSlotGains{0.611f, 0.43f,  1.65f,  1.189f, 0.878f, 0.909f,
                                                              0.952f, 0.899f, 0.632f, 0.455f, 0.28f};
    static constexpr float kNoiseCorrelation = 0.2f;
    static constexpr float kChimeFloor = 0.35f; // share of the chime's level heard at volume 0
    static constexpr float kVolumeSeconds = 0.060f;

    explicit Mix(std::uint64_t seed);
    Mix(const Mix&) = delete;
    Mix& operator=(const Mix&) = delete;

    void render(float* left, float* right, std::size_t count, const RenderControls& controls) noexcept;

    // Declaration order is construction order: it fixes what each generator draws from the seed.
    std::array<Fader, kSlotCount> faders{};
    Rain rain;
    Storm storm;
    Ocean ocean;
    Stream stream;
    Forest forest;
    Wind wind;
    Fireplace fireplace;
    Cafe cafe;
    ColoredNoise<BrownNoise> brownNoise;
    ColoredNoise<PinkNoise> pinkNoise;
    ColoredNoise<WhiteNoise> whiteNoise;
    Chime chime;
    std::uint32_t chimeCount = 0;
    Smoother volume{0.0f, kVolumeSeconds};
    Limiter limiter = Limiter::forMix();

private:
    Mix(Random&& construction);

    void renderSlot(std::size_t slot, float* left, float* right, std::size_t count) noexcept;
};

static_assert(Mix::kSlotGains[slotIndex(Soundscape::forest)] == Forest::kSlotGain);
static_assert(Mix::kSlotGains[slotIndex(Soundscape::fireplace)] == Fireplace::kSlotGain);
static_assert(Mix::kSlotGains[slotIndex(Soundscape::cafe)] == Cafe::kSlotGain);

} // namespace corve
