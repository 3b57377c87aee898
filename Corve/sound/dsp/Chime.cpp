// Chime: the two strikes and the detuned partial pairs they ring.
#include "Corve/sound/dsp/Chime.hpp"

#include "Corve/sound/dsp/Sine.hpp"

#include <algorithm>
#include <cassert>

namespace corve {

void Chime::trigger() noexcept {
    isActive = true;
    age = 0;
    strike(0, kFirstFrequency, kFirstLevel);
    secondStrike = kSecondStrikeDelay;
}

void Chime::strike(std::size_t base, float frequency, float level) noexcept {
    assert(base == 0 || base == 8);
    for (std::size_t k = 0; k < 4; ++k) {
        const float f = kRatios[k] * frequency;
        Partial& lower = partials[base + 2 * k];
        lower.phase = 0.0f;
        lower.increment = (f - kDetune) / kSampleRateF;
        lower.envelope = Decay(kLevels[k] * level, kTimes[k]);
        lower.attack = 0.0f;
        lower.pan = Pan(-kSpread);

        Partial& upper = partials[base + 2 * k + 1];
        upper.phase = 0.0f;
        upper.increment = (f + kDetune) / kSampleRateF;
        upper.envelope = Decay(kLevels[k] * level, kTimes[k]);
        upper.attack = 0.0f;
        upper.pan = Pan(kSpread);
    }
}

StereoSample Chime::next() noexcept {
    if (secondStrike > 0) {
        secondStrike -= 1;
        if (secondStrike == 0) {
            strike(8, kSecondFrequency, kSecondLevel);
        }
    }
    age += 1;
    const float g = fadeGain(age);
    if (g <= 0.0f) {
        for (Partial& p : partials) {
            p = Partial{};
        }
        isActive = false;
        return {};
    }

    bool active = secondStrike > 0;
    StereoSample sum;
    for (Partial& p : partials) {
        if (p.envelope.value < 0.0001f) {
            continue;
        }
        p.attack = std::min(1.0f, p.attack + kAttackStep);
        p.phase += p.increment;
        wrapPhase(p.phase);
        const float s = sineOfAngle(p.phase * kTwoPi);
        const float e = p.envelope.next();
        const float amplitude = p.attack * e * s;
        sum.left += amplitude * p.pan.left;
        sum.right += amplitude * p.pan.right;
        active = true;
    }
    isActive = active;
    const float g2 = g * g;
    return {sum.left * g2, sum.right * g2};
}

} // namespace corve
