// Forest: the "forest" soundscape. A breeze of low-passed pink noise that swells with slow gusts,
// rustling leaves of band-passed white noise that follow the square of the gust, and now and then
// a bird singing one of four calls as a series of short syllables, all in a small room.
//
//   Forest forest(rng);       builds from the mix's construction generator (draws from it)
//   forest.next()             one stereo frame (SoundGenerator)
//
//   Bird                      the pooled bird voice (Voice): start(rng) picks a call, loudness
//                             and place, then sings syllable, gap, syllable ... until its count
//                             runs out. rng is always the forest's own generator.
//
// Birds come every 3 to 11 s of audible forest, the first 1.5 to 4 s after it first sounds; two
// voices, so a bird that finds both singing is skipped. Building allocates (room and pool);
// next() never does.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/Room.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"
#include "Corve/sound/dsp/Voices.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace corve {

struct Bird {
    enum class Call : std::uint8_t { trill = 0, whistle = 1, chip = 2, warble = 3 };

    // Only 0...3 name a call.
    static std::optional<Call> callFromRawValue(std::uint64_t rawValue) noexcept {
        if (rawValue > 3) {
            return std::nullopt;
        }
        return static_cast<Call>(rawValue);
    }

    // Syllable and gap ranges of each call, in seconds, indexed by the call's raw value.
    struct Timing {
        float syllableMin;
        float syllableMax;
        float gapMin;
        float gapMax;
    };
    static constexpr std::array<Timing, 4> kTimings{{
        {0.03f, 0.05f, 0.02f, 0.04f}, // trill
        {0.22f, 0.40f, 0.12f, 0.30f}, // whistle
        {0.06f, 0.09f, 0.15f, 0.35f}, // chip
        {0.08f, 0.16f, 0.04f, 0.10f}, // warble
    }};

    bool isActive = false;
    Call call = Call::trill;
    int remaining = 0;
    std::int64_t gap = 0;
    std::int64_t position = 0;
    std::int64_t length = 1;
    float startFrequency = 0.0f;
    float endFrequency = 0.0f;
    float baseFrequency = 0.0f;
    float vibratoRate = 0.0f;
    float vibratoDepth = 0.0f;
    float phase = 0.0f;
    float vibratoPhase = 0.0f;
    float level = 0.0f;
    float amplitude = 0.0f;
    Pan pan;

    Bird() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(Bird);

    void start(Random& rng) noexcept;
    void chooseCall(Random& rng) noexcept;
    void beginSyllable(Random& rng) noexcept;
    void endSyllable(Random& rng) noexcept;
    StereoSample next(Random& rng) noexcept;

    const Timing& timing() const noexcept { return kTimings[static_cast<std::size_t>(call)]; }
};

static_assert(Voice<Bird>);

class Forest {
public:
    static constexpr float kSlotGain = 0.878f;
    static constexpr std::size_t kBirdVoices = 2;

    explicit Forest(Random& parent);
    CORVE_SOUND_MOVE_ONLY(Forest);

    StereoSample next() noexcept;

    // Declaration order is construction order, and so the order of the draws from the parent.
    Random rng;
    StereoNoise<PinkNoise> breeze;
    StereoNoise<WhiteNoise> leaves;
    StereoSVF breezeFilter{600.0f, 0.6f};
    StereoSVF leafFilter{4200.0f, 0.6f};
    StereoSVF birdFilter{6500.0f, 0.6f};
    Wander gust;
    Wander rustle;
    ControlTick control;
    VoicePool<Bird> birds{kBirdVoices};
    EventClock birdClock;
    Room room{0.8f, 0.45f};
};

static_assert(SoundGenerator<Forest>);

} // namespace corve
