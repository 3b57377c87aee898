// Generator: how a soundscape generator is built and driven.
//
//   A generator satisfies SoundGenerator (Noise.hpp): it is built from the mix's construction
//   generator, taken as `Random&`, from which it derives its own children in a fixed order (so
//   the seed of the mix fixes its sound); next() advances one frame and returns it. Everything
//   it needs (delay lines, voice pools) is allocated and zero-written by its constructor, on the
//   main thread; next() never allocates, locks, logs or throws. Generators are move-only.
//
//   renderFrames(g, left, right, n)   writes n frames of g into two channel buffers, with
//                                     denormals flushed for the duration (tests, benches, and
//                                     any owner that plays one generator on its own)
//
// The mix calls next() itself, frame by frame, because it fades each slot as it goes; it holds a
// DenormalFlush for the whole render call, as renderFrames does, or reverb and filter tails slow
// to a crawl as they fade into subnormal numbers.
#pragma once

#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <cstddef>

namespace corve {

template <SoundGenerator G>
void renderFrames(G& generator, float* left, float* right, std::size_t frames) noexcept {
    DenormalFlush flush;
    for (std::size_t n = 0; n < frames; ++n) {
        const StereoSample s = generator.next();
        left[n] = s.left;
        right[n] = s.right;
    }
}

} // namespace corve
