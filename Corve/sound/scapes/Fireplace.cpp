// Fireplace: the roar, the flares and the crackles and pops they set off.
#include "Corve/sound/scapes/Fireplace.hpp"

namespace corve {

Fireplace::Fireplace(Random& parent)
    : rng(parent.child()),
      roar(parent, 0.4f),
      breath(parent, 0.2f),
      flicker(parent.child(), 0.6f, 1.0f, 0.08f, 0.4f, 0.07f),
      swell(parent.child(), 0.75f, 1.1f, 3.0f, 8.0f, 2.0f) {}

void Fireplace::updateEvents() noexcept {
    if (flareClock.tick(rng, 0.8f, 4.5f)) {
        activity += rng.uniform(0.5f, 2.2f);
    }
    activity *= activityDecay;

    // Every draw of a start happens inside it, so a start that finds no free voice draws nothing.
    if (crackleClock.tickExponential(rng, 3.0f + 28.0f * activity)) {
        crackles.startFirstIdle([this](Resonance& voice) {
            const float u1 = rng.uniform();
            const float u2 = rng.uniform();
            const float u3 = rng.uniform();
            const float u4 = rng.uniform();
            const float u5 = rng.uniform();
            voice.start(1800.0f * fpow(5.0f, u1), 0.7f + 1.3f * u2, 0.1f + 1.8f * fpow(u3, 2.5f),
                        0.0004f + 0.0021f * u4, -0.85f + 1.7f * u5);
        });
    }
    if (popClock.tickExponential(rng, kPopRate)) {
        crackles.startFirstIdle([this](Resonance& voice) {
            const float u1 = rng.uniform();
            const float u2 = rng.uniform();
            const float u3 = rng.uniform();
            const float u4 = rng.uniform();
            const float u5 = rng.uniform();
            voice.start(350.0f * fexp2(2.0f * u1), 2.0f + 3.0f * u2, 0.5f + 0.6f * u3, 0.008f + 0.022f * u4,
                        -0.6f + 1.2f * u5);
        });
    }
}

StereoSample Fireplace::next() noexcept {
    updateEvents();

    const float f = flicker.next();
    const float k = f * swell.next();

    StereoSample r = roarFilter.lowpass(roar.next());
    r.left *= 1.1f;
    r.right *= 1.1f;

    const StereoSample p = breath.next();
    const float hissLeft = breathFilter.left.bandpass(p.left);
    const float hissRight = breathFilter.right.bandpass(p.right);

    const StereoSample c = crackles.render(rng);

    // Only the bed flickers and swells; crackles and pops keep their own levels.
    return {c.left + (0.4f * hissLeft + 1.1f * r.left) * k, c.right + (0.4f * hissRight + 1.1f * r.right) * k};
}

} // namespace corve
