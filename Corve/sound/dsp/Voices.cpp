// Voices: how a resonance, a bubble and a clink start.
#include "Corve/sound/dsp/Voices.hpp"

#include <algorithm>

namespace corve {

// Starting a voice overwrites what its last sound left behind, so a pooled slot can be reused;
// next() then plays it until it has faded and clears isActive.
void Resonance::start(float frequency, float q, float level, float decaySeconds, float panPosition) noexcept {
    isActive = true;
    filter.reset();
    filter.set(frequency, q);
    envelope = Decay(level, decaySeconds);
    pan = Pan(panPosition);
}

void Bubble::start(float frequency, float glideRatio, float durationSeconds, float level, float panPosition) noexcept {
    isActive = true;
    phase = 0.0f;
    attack = 0.0f;
    increment = frequency / kSampleRateF;
    const float steps = static_cast<float>(intervalSamples(3.0f * durationSeconds));
    // The steps-th root of glideRatio, which must be positive: 0.1 s gives about 14400 steps, and
    // never fewer than 1.
    glide = fexp(flog(glideRatio) / steps);
    envelope = Decay(level, durationSeconds);
    pan = Pan(panPosition);
}

void Clink::start(Random& rng, float frequency, float level, float panPosition) noexcept {
    struct Tuning {
        float ratio;
        float weight;
        float seconds;
    };
    // The first partial must fade last, because Clink::next ends the whole voice on a's envelope
    // alone.
    static constexpr Tuning kTunings[4] = {
        {1.0f, 1.0f, 0.32f}, {2.46f, 0.55f, 0.18f}, {4.13f, 0.3f, 0.10f}, {6.27f, 0.16f, 0.06f}};
    isActive = true;
    const float scale = rng.uniform(0.7f, 1.3f);
    Partial* partials[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        Partial& p = *partials[i];
        p.phase = 0.0f;
        // At 4000 Hz the last partial would advance 0.5225 cycles per sample, past Nyquist, so it
        // is held at 0.45.
        p.increment = std::min(kTunings[i].ratio * frequency / kSampleRateF, 0.45f);
        p.envelope = Decay(level * kTunings[i].weight, kTunings[i].seconds * scale);
    }
    pan = Pan(panPosition);
}

} // namespace corve
