// The fast sine gives exactly the float of the double-precision library sine over the chime's
// whole range of angles. (Every float in the range agrees; this sweep takes a dense sample.)
#include "Corve/sound/dsp/Sine.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace corve {
namespace {

TEST(SineOfAngle, MatchesTheRoundedDoubleSineFromZeroToTwoPi) {
    const std::uint32_t last = std::bit_cast<std::uint32_t>(6.28318548f);
    int mismatches = 0;
    // Every 61st float (an odd stride, so every low-bit pattern comes up), then the quadrant
    // boundaries and both ends exactly.
    for (std::uint32_t bits = 0; bits <= last; bits += 61) {
        const float x = std::bit_cast<float>(bits);
        mismatches += sineOfAngle(x) != fsin(x) ? 1 : 0;
    }
    for (float x : {0.0f, kPi * 0.5f, kPi, kPi * 1.5f, kTwoPi, 6.28318548f, 0.785398185f, 2.35619450f}) {
        for (float y : {std::nextafter(x, 0.0f), x, std::nextafter(x, 7.0f)}) {
            EXPECT_EQ(sineOfAngle(y), fsin(y)) << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace corve
