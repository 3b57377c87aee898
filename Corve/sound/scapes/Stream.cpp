// Stream: the water's flow, bubbles and gurgles.
#include "Corve/sound/scapes/Stream.hpp"

#include <cmath>

namespace corve {

// Member order is draw order: the stream's own child, two children for each noise, then one
// child each for flow and colour.
Stream::Stream(Random& parent)
    : rng(parent.child()),
      bed(parent, 0.2f),
      hiss(parent, 0.1f),
      bedFilter(1075.0f, 0.8f),
      hissFilter(3200.0f, 0.6f),
      flow(parent.child(), 0.7f, 1.2f, 0.6f, 2.5f, 0.5f),
      color(parent.child(), 650.0f, 1500.0f, 0.3f, 1.2f, 0.25f),
      bubbles(kBubbleVoices),
      gurgles(kGurgleVoices),
      bubbleClock(1),
      gurgleClock(1) {}

void Stream::startBubble(Bubble& voice) noexcept {
    // Drawn one by one: the order of the draws is part of the sound.
    const float frequency = 380.0f * fpow(2600.0f / 380.0f, rng.uniform());
    const float glide = rng.uniform(1.1f, 1.6f);
    const float size = std::sqrt(1000.0f / frequency); // lower bubbles: louder and longer
    const float level = size * rng.uniform(0.08f, 0.3f);
    const float duration = size * rng.uniform(0.006f, 0.014f);
    const float pan = rng.uniform(-0.85f, 0.85f);
    voice.start(frequency, glide, duration, level, pan);
}

void Stream::startGurgle(Resonance& voice) noexcept {
    const float frequency = 300.0f * fpow(1400.0f / 300.0f, rng.uniform());
    const float q = rng.uniform(6.0f, 16.0f);
    const float level = rng.uniform(0.4f, 1.2f);
    const float decay = rng.uniform(0.015f, 0.05f);
    const float pan = rng.uniform(-0.7f, 0.7f);
    voice.start(frequency, q, level, decay, pan);
}

StereoSample Stream::next() noexcept {
    const float f = flow.next();
    const float c = color.next();

    if (control.tick()) {
        bedFilter.set(c, 0.8f);
    }

    if (bubbleClock.tickExponential(rng, kBubbleRate * f)) {
        bubbles.startFirstIdle([this](Bubble& v) { startBubble(v); });
    }
    if (gurgleClock.tickExponential(rng, kGurgleRate * f)) {
        gurgles.startFirstIdle([this](Resonance& v) { startGurgle(v); });
    }

    const StereoSample pink = bed.next();
    const float bedGain = 0.4f * f;
    const float bedLeft = bedFilter.left.bandpass(pink.left) * bedGain;
    const float bedRight = bedFilter.right.bandpass(pink.right) * bedGain;

    const StereoSample white = hiss.next();
    const float hissLeft = hissFilter.left.highpass(white.left) * 0.1f;
    const float hissRight = hissFilter.right.highpass(white.right) * 0.1f;

    const StereoSample bubbleOut = bubbles.render(rng);
    const StereoSample gurgleOut = gurgles.render(rng);
    return {bedLeft + hissLeft + bubbleOut.left + gurgleOut.left,
            bedRight + hissRight + bubbleOut.right + gurgleOut.right};
}

} // namespace corve
