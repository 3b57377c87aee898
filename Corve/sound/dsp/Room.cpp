// Room: the zeroed sample buffer, the reverb line lengths and the small room reverb.
#include "Corve/sound/dsp/Room.hpp"

#include <algorithm>

namespace corve {

SampleBuffer::SampleBuffer(std::size_t count) : data_(std::make_unique_for_overwrite<float[]>(count)), size_(count) {
    // Written explicitly rather than value-initialised: a zeroing allocation may hand back fresh
    // pages that the kernel maps only on first touch, which would then happen on the audio thread.
    std::fill_n(data_.get(), count, 0.0f);
    asm volatile("" : : "r"(data_.get()) : "memory");
}

int reverbDelayLength(int lengthAt44100) noexcept {
    const float scale = 48000.0f / 44100.0f;
    return static_cast<int>(static_cast<float>(lengthAt44100) * scale);
}

namespace {

std::size_t combLength(std::size_t i) {
    const int spread = i < 4 ? 0 : Room::kStereoSpread;
    return static_cast<std::size_t>(reverbDelayLength(Room::kCombTunings[i % 4] + spread));
}

std::size_t allpassLength(std::size_t i) {
    const int spread = i < 2 ? 0 : Room::kStereoSpread;
    return static_cast<std::size_t>(reverbDelayLength(Room::kAllpassTunings[i % 2] + spread));
}

} // namespace

Room::Room(float feedbackGain, float dampingAmount)
    : combs{CombFilter(combLength(0)), CombFilter(combLength(1)), CombFilter(combLength(2)), CombFilter(combLength(3)),
            CombFilter(combLength(4)), CombFilter(combLength(5)), CombFilter(combLength(6)), CombFilter(combLength(7))},
      allpasses{AllpassFilter(allpassLength(0)), AllpassFilter(allpassLength(1)), AllpassFilter(allpassLength(2)),
                AllpassFilter(allpassLength(3))},
      feedback(feedbackGain),
      damping(dampingAmount) {}

} // namespace corve
