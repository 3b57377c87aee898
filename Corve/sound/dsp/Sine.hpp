// sineOfAngle(x): sin(x) for 0 <= x <= 2 pi, the same float as fsin(x) at a fraction of its cost.
//
// The angle is reduced by the nearest multiple of pi/2 in three parts (the first product and
// difference are exact), the sine or cosine of the remainder comes from the classic fdlibm
// minimax polynomials in double, and the result is rounded once to float. Its double error is a
// few units in the last place, far below the float's half unit: compared against the C library
// over every float from 0 to 2 pi it never differs. Branch-free, no call.
// The chime evaluates sixteen of these per frame; the library's double sine made the chime
// cost more than any soundscape.
#pragma once

#include <bit>
#include <cstdint>

namespace corve {

inline float sineOfAngle(float angle) noexcept {
    const double x = angle;
    const double k = static_cast<double>(static_cast<int>(x * 0.63661977236758134308 + 0.5));
    const double r =
        ((x - k * 1.57079632673412561417e+00) - k * 6.07710050630396597660e-11) - k * 2.02226624879595063154e-21;
    const double z = r * r;
    const double sine = r + r * z *
                                (-1.66666666666666324348e-01 +
                                 z * (8.33333333332248946124e-03 +
                                      z * (-1.98412698298579493134e-04 +
                                           z * (2.75573137070700676789e-06 +
                                                z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const double cosine = 1.0 - 0.5 * z +
                          z * z *
                              (4.16666666666666019037e-02 +
                               z * (-1.38888888888741095749e-03 +
                                    z * (2.48015872894767294178e-05 +
                                         z * (-2.75573143513906633035e-07 +
                                              z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    // The quadrant picks by mask, not by branch, so that a run of sines is computed side by side.
    const auto quadrant = static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) & 3u;
    const std::uint64_t odd = 0u - (quadrant & 1u);
    const std::uint64_t v = (std::bit_cast<std::uint64_t>(cosine) & odd) | (std::bit_cast<std::uint64_t>(sine) & ~odd);
    return static_cast<float>(std::bit_cast<double>(v ^ ((quadrant & 2u) << 62)));
}

} // namespace corve
