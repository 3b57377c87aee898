// Filters: coefficients of the state-variable filter and the one-pole low-pass.
#include "Corve/sound/dsp/Filters.hpp"

#include <algorithm>

namespace corve {

void SVF::set(float cutoff, float q) noexcept {
    // Above 21.6 kHz the prewarped tangent runs off towards Nyquist; the cap keeps it stable.
    const float g = ftan(std::min(cutoff, 21600.0f) * kPi / kSampleRateF);
    k = 1.0f / q;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

OnePole::OnePole(float cutoff) noexcept : coefficient(1.0f - fexp(-kTwoPi * cutoff / kSampleRateF)) {}

} // namespace corve
