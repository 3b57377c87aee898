// Mix: every generator behind its fader, the master stage and the chime.
#include "Corve/sound/scapes/Mix.hpp"

#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/scapes/Generator.hpp"

#include <algorithm>
#include <array>

namespace corve {
namespace {

// Adds one generator's frames into the running mix and never overwrites, so the caller zeroes the
// buffers first. Both branches advance the fader once per frame before reading its level, so a
// slot fades the same way whichever branch its type selects at compile time.
template <SoundGenerator G>
void addSlot(G& generator, Fader& fader, float slotGain, float* left, float* right, std::size_t count) noexcept {
    if constexpr (BlockGenerator<G>) {
        constexpr std::size_t kRun = 256;
        // Left uninitialised on purpose: render() fills the first `frames` entries and only those
        // are read back.
        std::array<float, kRun> runLeft;
        std::array<float, kRun> runRight;
        for (std::size_t start = 0; start < count; start += kRun) {
            // The last run may be short: a count of 600 gives runs of 256, 256 and 88.
            const std::size_t frames = std::min(kRun, count - start);
            generator.render(runLeft.data(), runRight.data(), frames);
            for (std::size_t i = 0; i < frames; ++i) {
                // Advancing clamps to the target, so a fade-out lands on exactly 0, which
                // isSilent() compares against.
                fader.advance();
                const float gain = Fader::fadeGain(fader.level, slotGain);
                left[start + i] += runLeft[i] * gain;
                right[start + i] += runRight[i] * gain;
            }
        }
    } else {
        for (std::size_t n = 0; n < count; ++n) {
            const StereoSample s = generator.next();
            fader.advance();
            const float gain = Fader::fadeGain(fader.level, slotGain);
            left[n] += s.left * gain;
            right[n] += s.right * gain;
        }
    }
}

} // namespace

// The temporary generator lives until the delegated constructor has finished, long enough for
// every member to draw from it.
Mix::Mix(std::uint64_t seed) : Mix(Random(seed)) {}

// A named rvalue reference is an lvalue, so all the generators draw in turn from this one object.
// A generator inserted in the middle would change the draws of those after it.
Mix::Mix(Random&& construction)
    : rain(construction, Rain::kRainStyle),
      storm(construction),
      ocean(construction),
      stream(construction),
      forest(construction),
      wind(construction),
      fireplace(construction),
      cafe(construction),
      brownNoise(construction, kNoiseCorrelation),
      pinkNoise(construction, kNoiseCorrelation),
      whiteNoise(construction, kNoiseCorrelation) {}

// The slot index must mean the same sound in `faders`, kSlotGains and allSoundscapes. The switch
// is needed because each generator is a different type, and addSlot is instantiated for each.
void Mix::renderSlot(std::size_t slot, float* left, float* right, std::size_t count) noexcept {
    Fader& fader = faders[slot];
    const float gain = kSlotGains[slot];
    switch (allSoundscapes[slot]) {
    case Soundscape::rain: addSlot(rain, fader, gain, left, right, count); break;
    case Soundscape::storm: addSlot(storm, fader, gain, left, right, count); break;
    case Soundscape::ocean: addSlot(ocean, fader, gain, left, right, count); break;
    case Soundscape::stream: addSlot(stream, fader, gain, left, right, count); break;
    case Soundscape::forest: addSlot(forest, fader, gain, left, right, count); break;
    case Soundscape::wind: addSlot(wind, fader, gain, left, right, count); break;
    case Soundscape::fireplace: addSlot(fireplace, fader, gain, left, right, count); break;
    case Soundscape::cafe: addSlot(cafe, fader, gain, left, right, count); break;
    case Soundscape::brownNoise: addSlot(brownNoise, fader, gain, left, right, count); break;
    case Soundscape::pinkNoise: addSlot(pinkNoise, fader, gain, left, right, count); break;
    case Soundscape::whiteNoise: addSlot(whiteNoise, fader, gain, left, right, count); break;
    }
}

void Mix::render(float* left, float* right, std::size_t count, const RenderControls& controls) noexcept {
    DenormalFlush flush;
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);

    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        // Word 0 is the volume, so slot targets start at word 1. Loading the target before the
        // silence test lets a slot that was just switched on sound in this same buffer.
        faders[slot].target = controls.words[slot + 1].load();
        if (!faders[slot].isSilent()) {
            renderSlot(slot, left, right, count);
        }
    }

    // Any number of requests since the last buffer ring the chime once.
    const std::uint32_t requested = controls.chimeWord.load();
    // Testing for a difference, not for a larger value, still works when the 32-bit count wraps to
    // 0.
    if (requested != chimeCount) {
        chimeCount = requested;
        chime.trigger();
    }

    const float v = controls.words[0].load();
    const float w = v * v;
    // The chime renders a run of frames at a time, ahead of the master stage that adds it.
    constexpr std::size_t kChimeRun = 256;
    std::array<float, kChimeRun> chimeLeft;
    std::array<float, kChimeRun> chimeRight;
    for (std::size_t start = 0; start < count; start += kChimeRun) {
        const std::size_t frames = std::min(kChimeRun, count - start);
        // The return value is how many frames the chime wrote, which can be fewer than asked for
        // as it ends; entries past it are stale and must not be added.
        const std::size_t chimed = chime.isActive ? chime.render(chimeLeft.data(), chimeRight.data(), frames) : 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t n = start + i;
            // The smoother steps once per output frame, chime or not, so the volume glide does not
            // depend on how the buffer is cut into runs.
            const float g = volume.next(w);
            float l = left[n] * g;
            float r = right[n] * g;
            if (i < chimed) {
                // At g = 1 this gives 0.65 + 0.35 = 1; at v = 0.5 the settled g is 0.25 and the
                // chime plays at 0.5125.
                const float chimeGain = 0.65f * g + kChimeFloor;
                l += chimeLeft[i] * chimeGain;
                r += chimeRight[i] * chimeGain;
            }
            // The limiter comes last so that it sees the slots and the chime summed, and it runs
            // on silent frames too, which keeps its state continuous.
            const StereoSample out = limiter.process(l, r);
            left[n] = out.left;
            right[n] = out.right;
        }
    }
}

} // namespace corve
