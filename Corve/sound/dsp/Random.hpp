// Random: the deterministic generator behind every random choice of the sound.
//
//   Random rng(seed);          state = SplitMix64 finaliser of (seed + golden ratio), low bit set
//   rng.next()                 xorshift64 (13, 7, 17) step, returns the new state
//   rng.uniform()              float in [0, 1) with 24 bits: (next() >> 40) * 2^-24
//   rng.uniform(a, b)          a + (b - a) * uniform(), b - a in float
//   rng.child()                a new generator seeded from next(): the parent advances one step
//
// Each generator takes its parent by reference and derives its own children in a fixed order at
// construction, so one 64-bit seed per audio owner fixes the whole sound. Generators are
// move-only so a stream is never duplicated by accident.
#pragma once

#include "Corve/sound/dsp/SoundMath.hpp"

#include <cstdint>

namespace corve {

class Random {
public:
    explicit Random(std::uint64_t seed) noexcept : state_(scramble(seed + 0x9E3779B97F4A7C15ULL) | 1ULL) {}
    CORVE_SOUND_MOVE_ONLY(Random);

    std::uint64_t next() noexcept {
        std::uint64_t x = state_;
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        state_ = x;
        return x;
    }

    float uniform() noexcept { return static_cast<float>(next() >> 40) * 0x1.0p-24f; }

    float uniform(float low, float high) noexcept { return low + (high - low) * uniform(); }

    Random child() noexcept { return Random(next()); }

    std::uint64_t state() const noexcept { return state_; }

private:
    static std::uint64_t scramble(std::uint64_t z) noexcept {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

} // namespace corve
