// Checks every soundscape generator must pass: one seed fixes its sound, rendering never touches
// the heap, and the output stays finite, bounded and audible; and one that renders runs of frames
// at once renders the same bits as frame by frame.
#pragma once

#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/scapes/Generator.hpp"
#include "Corve/sound/tests/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corve::test {

struct Rendered {
    std::vector<float> left;
    std::vector<float> right;
};

// Runs rendered at once give the same bits as frame by frame and leave the generator as next()
// would: runs of several lengths with single frames between them.
template <BlockGenerator G>
void expectRunsMatchFrames(std::uint64_t seed, std::int64_t frames) {
    Random first(seed);
    Random second(seed);
    G single(first);
    G runs(second);
    constexpr std::size_t kRuns[] = {1, 7, 32, 509, 2048};
    std::vector<float> left(2048);
    std::vector<float> right(2048);
    const auto same = [](StereoSample s, float l, float r) {
        return std::bit_cast<std::uint32_t>(s.left) == std::bit_cast<std::uint32_t>(l) &&
               std::bit_cast<std::uint32_t>(s.right) == std::bit_cast<std::uint32_t>(r);
    };
    DenormalFlush flush;
    std::int64_t frame = 0;
    for (std::size_t k = 0; frame < frames; ++k) {
        const std::size_t run = kRuns[k % std::size(kRuns)];
        runs.render(left.data(), right.data(), run);
        for (std::size_t i = 0; i < run; ++i, ++frame) {
            ASSERT_TRUE(same(single.next(), left[i], right[i])) << "frame " << frame << " of a run of " << run;
        }
        const StereoSample s = runs.next();
        ASSERT_TRUE(same(single.next(), s.left, s.right)) << "frame " << frame << " after a run of " << run;
        ++frame;
    }
}

// Renders in 512-frame blocks, as the audio device asks for them.
template <SoundGenerator G>
Rendered renderBlocks(G& generator, std::size_t frames) {
    Rendered out{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t at = 0; at < frames; at += 512) {
        const std::size_t count = std::min<std::size_t>(512, frames - at);
        renderFrames(generator, out.left.data() + at, out.right.data() + at, count);
    }
    return out;
}

template <SoundGenerator G>
void expectSeedFixesTheSound(std::uint64_t seed, std::size_t frames) {
    Random first(seed);
    Random second(seed);
    Random other(seed + 1);
    G a(first);
    G b(second);
    G c(other);
    EXPECT_EQ(first.state(), second.state());
    const Rendered ra = renderBlocks(a, frames);
    const Rendered rb = renderBlocks(b, frames);
    const Rendered rc = renderBlocks(c, frames);
    EXPECT_TRUE(ra.left == rb.left && ra.right == rb.right);
    EXPECT_FALSE(ra.left == rc.left);
    EXPECT_FALSE(ra.left == ra.right) << "the two channels should differ";
}

// Renders `frames` with the heap forbidden and checks the signal: finite, peak at most `peakLimit`,
// RMS of each channel at least `minRms`.
template <SoundGenerator G>
void expectRealTimeSafeAndBounded(std::uint64_t seed, std::size_t frames, float peakLimit, double minRms) {
    Random rng(seed);
    G generator(rng);
    Rendered out{std::vector<float>(frames), std::vector<float>(frames)};
    const int before = forbiddenAllocations();
    {
        ForbidAllocations forbid;
        for (std::size_t at = 0; at < frames; at += 512) {
            const std::size_t count = std::min<std::size_t>(512, frames - at);
            renderFrames(generator, out.left.data() + at, out.right.data() + at, count);
        }
    }
    EXPECT_EQ(forbiddenAllocations(), before) << "rendering touched the heap";

    for (const std::vector<float>* channel : {&out.left, &out.right}) {
        float peak = 0.0f;
        double sum = 0.0;
        for (float v : *channel) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
            sum += static_cast<double>(v) * static_cast<double>(v);
        }
        EXPECT_LE(peak, peakLimit);
        EXPECT_GE(std::sqrt(sum / static_cast<double>(frames)), minRms);
    }
}

// FNV-1a over the bits of `frames` frames rendered from `seed`: the same in every build (the sound
// code is compiled without fused multiply-adds or math shortcuts), so a changed value means the
// sound itself changed.
template <SoundGenerator G>
std::uint64_t fingerprint(std::uint64_t seed, std::size_t frames) {
    Random rng(seed);
    G generator(rng);
    const Rendered out = renderBlocks(generator, frames);
    std::uint64_t hash = 1469598103934665603ULL;
    for (std::size_t n = 0; n < frames; ++n) {
        for (float v : {out.left[n], out.right[n]}) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ULL;
        }
    }
    return hash;
}

// Where a generator stands after `draws` more draws, read off its twin: a generator built from the
// same seed and left alone, so it stands where the generator under test stood before the event.
inline std::uint64_t stateAfterDraws(Random& twin, int draws) {
    for (int i = 0; i < draws; ++i) {
        twin.next();
    }
    return twin.state();
}

// The centre frequency an SVF is tuned to, from its coefficients: g = a2 / a1 = tan(pi f / rate).
template <typename Filter>
double tunedFrequency(const Filter& filter) {
    return std::atan(static_cast<double>(filter.a2) / static_cast<double>(filter.a1)) * 48000.0 / 3.14159265358979;
}

constexpr std::int64_t samples(double seconds) { return static_cast<std::int64_t>(seconds * 48000.0); }

} // namespace corve::test
