// Rain: the drops, plinks and bed of the rain, and the rolls of the thunder.
#include "Corve/sound/scapes/Rain.hpp"

namespace corve {

// Member order is draw order: the rain's own child, the bed's and the body's two children each,
// then the intensity's child.
Rain::Rain(Random& parent, const Style& rainStyle)
    : style(rainStyle),
      rng(parent.child()),
      bed(parent, 0.15f),
      body(parent, 0.3f),
      bedHighpass(320.0f, 0.6f),
      bedLowpass(rainStyle.brightness, 0.6f),
      bodyLowpass(380.0f, 0.6f),
      intensity(parent.child(), 0.82f, 1.12f, 1.5f, 5.0f, 1.2f),
      drops(kDropVoices),
      plinks(kPlinkVoices),
      dropClock(1),
      plinkClock(1) {}

void Rain::startDrop(Resonance& voice) noexcept {
    // Drawn one by one: the order of the draws is part of the sound.
    const float u = rng.uniform();
    // Cubing makes most drops quiet and a few loud: u = 0.5 gives 0.06 + 0.94 * 0.125 = 0.1775,
    // then scaled by the style's drop level.
    const float level = style.dropLevel * (0.06f + 0.94f * (u * u * u));
    // Raising the ratio to a uniform power spreads the drops evenly by octave; a draw of 0.5 lands
    // near 2966 Hz, the geometric middle.
    const float frequency = 1100.0f * fpow(8000.0f / 1100.0f, rng.uniform());
    const float q = rng.uniform(1.2f, 4.0f);
    const float decay = rng.uniform(0.0015f, 0.007f);
    const float pan = rng.uniform(-0.9f, 0.9f);
    // The draws are named first because C++ does not fix the order in which a call's arguments are
    // evaluated.
    voice.start(frequency, q, level, decay, pan);
}

void Rain::startPlink(Bubble& voice) noexcept {
    // Log-uniform like the drops: 1500 Hz times up to 2.8, with a draw of 0.5 giving about 2510
    // Hz.
    const float frequency = 1500.0f * fpow(2.8f, rng.uniform());
    const float glide = rng.uniform(1.2f, 1.7f);
    const float u = rng.uniform();
    const float level = 0.05f + 0.1f * (u * u);
    const float duration = rng.uniform(0.008f, 0.025f);
    const float pan = rng.uniform(-0.8f, 0.8f);
    voice.start(frequency, glide, duration, level, pan);
}

StereoSample Rain::next() noexcept {
    // One intensity value drives both event rates and the bed gain of the frame, so the patter and
    // the hiss swell together; the body stays steady.
    const float i = intensity.next();

    if (dropClock.tickExponential(rng, style.dropRate * i)) {
        // At most one drop starts per frame. The callback draws its parameters only once a voice
        // has been found.
        drops.startFirstIdle([this](Resonance& v) { startDrop(v); });
    }
    if (plinkClock.tickExponential(rng, style.plinkRate * i)) {
        plinks.startFirstIdle([this](Bubble& v) { startPlink(v); });
    }

    const StereoSample pink = bed.next();
    const float highLeft = bedHighpass.left.highpass(pink.left);
    const float highRight = bedHighpass.right.highpass(pink.right);
    const StereoSample bedOut = bedLowpass.lowpass(highLeft, highRight);
    const float bedGain = i * style.bedLevel;

    const StereoSample bodyOut = bodyLowpass.lowpass(body.next());

    // Rendering follows the starts, so a new voice sounds in this very frame. The clocks, the
    // starts and both pools share `rng`, so reordering these steps changes the sound.
    const StereoSample dropOut = drops.render(rng);
    const StereoSample plinkOut = plinks.render(rng);
    return {bedOut.left * bedGain + bodyOut.left * style.bodyLevel + dropOut.left + plinkOut.left,
            bedOut.right * bedGain + bodyOut.right * style.bodyLevel + dropOut.right + plinkOut.right};
}

// Member order is draw order except for the first roll's delay, drawn from the parent before the
// rolls' child, as `clock` is declared before `rolls`.
Thunder::Thunder(Random& parent) noexcept
    : rng(parent.child()),
      rumble(parent, 0.5f),
      texture(parent, 0.3f),
      rumbleFilter(140.0f, 0.7f),
      textureFilter(420.0f, 0.6f),
      clock(intervalSamples(parent.uniform(4.0f, 10.0f))),
      rolls(parent.child(), 0.25f, 1.0f, 0.12f, 0.7f, 0.15f) {}

// Overwrites any roll in progress, while the filters and the wanderer keep their state. The decay
// is set up now but first stepped when the attack is over.
void Thunder::startRoll() noexcept {
    isActive = true;
    age = 0;
    attack = intervalSamples(rng.uniform(0.3f, 1.4f));
    level = rng.uniform(1.2f, 2.0f);
    pan = Pan(rng.uniform() - 0.5f);
    envelope = Decay(1.0f, rng.uniform(1.8f, 3.6f));
}

StereoSample Thunder::next() noexcept {
    // The clock ticks before the idle test; below it, a silent thunder would never start a roll.
    if (clock.tick(rng, 16.0f, 38.0f)) {
        startRoll();
    }
    if (!isActive) {
        return {};
    }

    // Counting first makes the opening frame 1/attack, not 0. At half the attack, x = 0.5 and e =
    // 0.5.
    age += 1;
    float e;
    bool ends = false;
    if (age < attack) {
        const float x = static_cast<float>(age) / static_cast<float>(attack);
        e = x * x * (3.0f - 2.0f * x);
    } else {
        e = envelope.next();
        // Falling from 1 to 0.0001 takes about 9.2 time constants, so roughly 17 s for the
        // shortest decay and 33 s for the longest; a long roll can therefore still be sounding
        // when the next is due.
        ends = e < 0.0001f;
    }

    if (control.tick()) {
        rumbleFilter.set(70.0f + 160.0f * e, 0.7f);
        textureFilter.set(200.0f + 450.0f * e, 0.6f);
    }

    const float a = level * e * rolls.next();
    const StereoSample low = rumbleFilter.lowpass(rumble.next());
    const StereoSample grain = textureFilter.lowpass(texture.next());
    // Cleared only after the noises have been read, so the last frame is still heard.
    if (ends) {
        isActive = false;
    }
    return {(low.left + 0.6f * grain.left) * pan.left * 1.414f * a,
            (low.right + 0.6f * grain.right) * pan.right * 1.414f * a};
}

Storm::Storm(Random& parent) : rain(parent, Rain::kStormStyle), thunder(parent), wind(parent) {}

// All three parts advance on every frame, even while the thunder is silent, as its clock moves
// only inside its next(). Storm has no render(), so the mix plays it frame by frame.
StereoSample Storm::next() noexcept {
    const StereoSample r = rain.next();
    const StereoSample t = thunder.next();
    const StereoSample w = wind.next();
    return {r.left + t.left + kWindLevel * w.left, r.right + t.right + kWindLevel * w.right};
}

} // namespace corve
