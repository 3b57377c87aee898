// Every coefficient the sounds were tuned with, checked bit for bit: a change of evaluation order,
// a fused multiply-add or a platform float function one ulp off shows up here first.
#include "Corve/sound/dsp/Chime.hpp"
#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Room.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace corve {
namespace {

// Compares the sound code's computed constants with recorded values. One table pairs each computed
// float with the value it must equal, and a single loop compares their bit patterns. The integer
// tests then cover the chime's sample counts and the reverb's delay lengths, the latter first
// through the scaling function and then through the buffers a constructed Room really holds.
struct Constant {
    std::string name;
    float actual;
    float expected;
};

TEST(SoundConstants, ReproduceTunedValuesBitExactly) {
    const SVF defaultFilter;
    const Pan centre(0.0f);
    const Pan leftLean(-0.35f);
    const Pan rightLean(0.35f);
    // A few rows compare two computed values instead of a literal, such as the default pan against
    // a pan of 0. The two gains of the centre pan are one float step apart, 0.707106829 and
    // 0.707106769, so the rows cannot be swapped.
    const std::vector<Constant> table = {
        {"pi", kPi, 3.1415925f},
        {"two pi", kTwoPi, 6.28318501f},
        {"r(0.6)", smoothingRate(0.6f), 3.47495079e-05f},
        {"r(0.03)", smoothingRate(0.03f), 0.000694215298f},
        {"r(0.01)", smoothingRate(0.01f), 0.00208115578f},
        {"r(0.06)", smoothingRate(0.06f), 0.000347137451f},
        {"d(0.6)", decayCoefficient(0.6f), 0.99996525f},
        {"d(2.2)", decayCoefficient(2.2f), 0.99999052f},
        {"d(0.7)", decayCoefficient(0.7f), 0.999970257f},
        {"d(0) is one sample", decayCoefficient(0.0f), fexp(-1.0f)},
        {"svf k", defaultFilter.k, 1.41442716f},
        {"svf a1", defaultFilter.a1, 0.911575019f},
        {"svf a2", defaultFilter.a2, 0.0597477779f},
        {"svf a3", defaultFilter.a3, 0.00391607592f},
        {"one-pole 1200 Hz", OnePole(1200.0f).coefficient, 0.145363986f},
        {"one-pole 5000 Hz", OnePole(5000.0f).coefficient, 0.48029733f},
        {"pan 0 left", centre.left, 0.707106829f},
        {"pan 0 right", centre.right, 0.707106769f},
        {"pan -0.35 left", leftLean.left, 0.872496009f},
        {"pan -0.35 right", leftLean.right, 0.488621205f},
        {"pan +0.35 left", rightLean.left, 0.488621294f},
        {"pan +0.35 right", rightLean.right, 0.872496009f},
        {"default pan left", Pan().left, centre.left},
        {"default pan right", Pan().right, centre.right},
        {"chime attack step", Chime::kAttackStep, 0.00520833302f},
        {"correlation 1 direct", correlationGains(1.0f).direct, correlationGains(1.0f).cross},
    };
    for (const Constant& c : table) {
        // Comparing bits is stricter than comparing floats: 0.0 and -0.0 are equal as floats but
        // differ here.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.actual), std::bit_cast<std::uint32_t>(c.expected))
            << c.name << ": " << c.actual << " expected " << c.expected;
    }
}

TEST(SoundConstants, ChimeTimingInSamples) {
    EXPECT_EQ(Chime::kSecondStrikeDelay, 15360);               // 0.32 s
    EXPECT_EQ(Chime::kFadeStart, 216000);                      // 4.5 s
    // The fade lasts 72000 samples, 1.5 s.
    EXPECT_EQ(Chime::kFadeStart + Chime::kFadeLength, 288000); // silent at 6.0 s
}

TEST(SoundConstants, ReverbDelayLengths) {
    struct Line {
        int at44100;
        int at48000;
    };
    // The room's eight combs and four allpasses, and the longer lines a hall adds.
    const std::vector<Line> lines = {
        {1116, 1214}, {1277, 1389}, {1422, 1547}, {1557, 1694}, {1139, 1239}, {1300, 1414}, {1445, 1572}, {1580, 1719},
        {556, 605},   {441, 480},   {579, 630},   {464, 505},   {1188, 1293}, {1356, 1475}, {1491, 1622}, {1617, 1760},
        {1211, 1318}, {1379, 1500}, {1514, 1647}, {1640, 1785}, {341, 371},   {225, 244},   {364, 396},   {248, 269},
    };
    for (const Line& line : lines) {
        // Lengths scale by 48000 / 44100 and drop the fraction: 1116 becomes 1214.69 and is kept
        // as 1214, while 441 gives exactly 480.
        EXPECT_EQ(reverbDelayLength(line.at44100), line.at48000) << line.at44100;
    }

    const Room room(0.8f, 0.45f);
    const std::vector<std::size_t> combs = {1214, 1389, 1547, 1694, 1239, 1414, 1572, 1719};
    const std::vector<std::size_t> allpasses = {605, 480, 630, 505};
    for (std::size_t i = 0; i < combs.size(); ++i) {
        // Sizes are checked by index, so two combs with exchanged lengths fail although both
        // lengths occur in the room.
        EXPECT_EQ(room.combs[i].buffer.size(), combs[i]) << "comb " << i;
    }
    for (std::size_t i = 0; i < allpasses.size(); ++i) {
        EXPECT_EQ(room.allpasses[i].buffer.size(), allpasses[i]) << "allpass " << i;
    }
}

} // namespace
} // namespace corve
