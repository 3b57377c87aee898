// Noise: the gains that give a stereo noise pair its channel correlation.
#include "Corve/sound/dsp/Noise.hpp"

namespace corve {

CorrelationGains correlationGains(float correlation) noexcept {
    // NaN counts as uncorrelated.
    const float c = correlation >= 1.0f ? 1.0f : (correlation > 0.0f ? correlation : 0.0f);
    const float half = fasin(c) / 2.0f;
    return {fcos(half), fsin(half)};
}

} // namespace corve
