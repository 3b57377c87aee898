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
//   BlockGenerator                    a generator that also has render(left, right, n): n frames
//                                     at once, the same bits as n calls of next()
//
// The mix fades each slot frame by frame as it goes (over a run rendered at once where the
// generator can); it holds a DenormalFlush for the whole render call, as renderFrames does, or
// reverb and filter tails slow to a crawl as they fade into subnormal numbers.
#pragma once

#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <concepts>
#include <cstddef>

namespace corve {

// A generator that also renders a run of frames at once, the same bits as that many next().
template <typename G>
concept BlockGenerator = SoundGenerator<G> && requires(G g, float* channel, std::size_t n) {
    { g.render(channel, channel, n) } -> std::same_as<void>;
};

template <SoundGenerator G>
void renderFrames(G& generator, float* left, float* right, std::size_t frames) noexcept {
    DenormalFlush flush;
    if constexpr (BlockGenerator<G>) {
        generator.render(left, right, frames);
    } else {
        for (std::size_t n = 0; n < frames; ++n) {
            const StereoSample s = generator.next();
            left[n] = s.left;
            right[n] = s.right;
        }
    }
}

} // namespace corve
