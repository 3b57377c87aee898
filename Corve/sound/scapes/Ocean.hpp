// Ocean: two breaking waves, a near bright one and a duller far one, over a low brown hush.
//
//   Ocean ocean(parent)    builds the near wave, the far wave and the hush from `parent`, in
//                          that order
//   ocean.next()           one stereo frame: near + 0.55 far + 0.12 hush
//   ocean.render(l, r, n)  n frames at once, the same bits as n calls of next()
//
// Wave: each cycle lasts 8..14 s with its own swell fraction (0.3..0.45), strength (0.55..1) and
// pan (-0.45..0.45), all drawn when the phase wraps. The shape rises with a smoothstep over the
// swell, then falls as 0.55 e^(-14y) + 0.45 e^(-3.2y) (a quick crash over a slow tail); a 0.12 s
// smoother turns it into the wave's envelope and a 1.1 s copy drives the foam. Per frame:
// pink crash through a low-pass that opens to 220 + brightness * env^2 Hz (retuned every 32
// frames), white foam high-passed at 2600 Hz, and a centred brown body at 0.08 + 0.6 env, so the
// sea never falls fully silent.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

namespace corve {

struct Wave {
    Random rng; // this wave's cycles
    StereoNoise<PinkNoise> crashNoise;
    StereoNoise<BrownNoise> bodyNoise;
    StereoNoise<WhiteNoise> foamNoise;
    StereoSVF crashFilter; // low-pass
    StereoSVF bodyFilter;  // low-pass
    StereoSVF foamFilter;  // high-pass
    Smoother envelope;
    Smoother wash;
    ControlTick control;
    float brightness; // how far the crash filter opens at full envelope, in Hz
    float phase;      // position in the cycle, 0..1
    float increment = 0.0f;
    float rise = 0.0f;     // fraction of the cycle spent swelling
    float strength = 0.0f; // peak of this cycle's shape
    Pan pan;               // crash and foam position for this cycle

    Wave(Random& parent, float brightness, float startPhase) noexcept;
    CORVE_SOUND_MOVE_ONLY(Wave);

    StereoSample next() noexcept;

    // The part of a frame before the noises: the cycle, the envelope and the foam's level (in
    // `foamLevel`), and the crash filter's tuning. Returns the envelope.
    float advance(float& foamLevel) noexcept;

    // The cycle's shape at a phase: smoothstep up to `rise`, then the two-part decay.
    static float shape(float phase, float rise) noexcept;

private:
    void newCycle() noexcept;
};

struct Ocean {
    static constexpr float kNearBrightness = 3600.0f;
    static constexpr float kFarBrightness = 1700.0f;

    StereoSVF hushFilter;
    Wave near;
    Wave far;
    StereoNoise<BrownNoise> hush;

    explicit Ocean(Random& parent) noexcept;
    CORVE_SOUND_MOVE_ONLY(Ocean);

    StereoSample next() noexcept;
    // n frames at once, the same bits as n calls of next(): both waves' two channels side by side.
    void render(float* left, float* right, std::size_t count) noexcept;
};

} // namespace corve
