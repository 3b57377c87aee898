// Hall: the line lengths and construction of the score's large reverb.
#include "Corve/sound/score/Hall.hpp"

#include <utility>

namespace corve {
namespace {

// Turns the 44.1 kHz tunings into line lengths and builds the hall's combs and allpasses from
// them, left side first in each array; comb 8, for instance, is tuning 1116 + 23 = 1139 before
// scaling.
std::size_t combLength(std::size_t i) {
    const int spread = i < 8 ? 0 : Hall::kStereoSpread;
    return static_cast<std::size_t>(reverbDelayLength(Hall::kCombTunings[i % 8] + spread));
}

std::size_t allpassLength(std::size_t i) {
    const int spread = i < 4 ? 0 : Hall::kStereoSpread;
    return static_cast<std::size_t>(reverbDelayLength(Hall::kAllpassTunings[i % 4] + spread));
}

// The pack must hold N indices: each becomes one Line, built in index order without needing a
// default constructor.
template <typename Line, std::size_t N, std::size_t... I>
std::array<Line, N> makeLines(std::size_t (*length)(std::size_t), std::index_sequence<I...>) {
    return {Line(length(I))...};
}

} // namespace

Hall::Hall(float feedbackGain, float dampingAmount)
    : combs(makeLines<CombFilter, 16>(combLength, std::make_index_sequence<16>{})),
      allpasses(makeLines<AllpassFilter, 8>(allpassLength, std::make_index_sequence<8>{})),
      inputFilter(0.0f),
      feedback(feedbackGain),
      damping(dampingAmount) {
    inputFilter.coefficient = kInputCoefficient;
}

} // namespace corve
