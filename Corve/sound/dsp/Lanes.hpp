// Lanes: four copies of one sound's per-frame arithmetic side by side in one register (the
// talkers of the cafe, the two channels of two waves).
//
//   Lanes / LaneMask           four floats / four comparison results
//   loadLanes(p) / storeLanes(p, v)
//   selectLanes(mask, yes, no) yes where the mask is set, else no
//   magnitude(v)               |v| on each lane
//   PinkLanes / SVFLanes       PinkNoise's filter and the SVF on four lanes; take(i, x) copies
//                              lane i's state (and tuning) from x, tune(i, x) the tuning alone,
//                              give(i, x) hands the state back
//
// Each operation on a lane is the very IEEE operation the scalar code does, in the same order
// (the library allows no fused or reassociated arithmetic), so lanes keep a sound's bits.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Noise.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corve {

using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLaneWidth = 4;

inline Lanes loadLanes(const float* values) noexcept {
    Lanes v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

inline void storeLanes(float* to, Lanes v) noexcept { std::memcpy(to, &v, sizeof v); }

inline Lanes selectLanes(LaneMask mask, Lanes yes, Lanes no) noexcept {
    return std::bit_cast<Lanes>((mask & std::bit_cast<LaneMask>(yes)) | (~mask & std::bit_cast<LaneMask>(no)));
}

inline Lanes magnitude(Lanes x) noexcept { return std::bit_cast<Lanes>(std::bit_cast<LaneMask>(x) & 0x7FFFFFFF); }

struct PinkLanes {
    Lanes b0{}, b1{}, b2{}, b3{}, b4{}, b5{}, b6{};

    // PinkNoise::next for white draws w (2u - 1).
    Lanes next(Lanes w) noexcept { return pinkStep(b0, b1, b2, b3, b4, b5, b6, w); }

    void take(std::size_t i, const PinkNoise& n) noexcept {
        b0[i] = n.b0;
        b1[i] = n.b1;
        b2[i] = n.b2;
        b3[i] = n.b3;
        b4[i] = n.b4;
        b5[i] = n.b5;
        b6[i] = n.b6;
    }

    void give(std::size_t i, PinkNoise& n) const noexcept {
        n.b0 = b0[i];
        n.b1 = b1[i];
        n.b2 = b2[i];
        n.b3 = b3[i];
        n.b4 = b4[i];
        n.b5 = b5[i];
        n.b6 = b6[i];
    }
};

struct SVFLanes : SVFState<Lanes> {
    void tune(std::size_t i, const SVF& f) noexcept {
        k[i] = f.k;
        a1[i] = f.a1;
        a2[i] = f.a2;
        a3[i] = f.a3;
    }

    void take(std::size_t i, const SVF& f) noexcept {
        ic1[i] = f.ic1;
        ic2[i] = f.ic2;
        tune(i, f);
    }

    void give(std::size_t i, SVF& f) const noexcept {
        f.ic1 = ic1[i];
        f.ic2 = ic2[i];
    }
};

} // namespace corve
