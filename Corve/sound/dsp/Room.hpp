// Room: delay lines, comb and allpass filters, and the small stereo room reverb built on them.
//
//   SampleBuffer(n)          n floats on the heap, allocated and zero-written when built (on the
//                            main thread), so the render thread never touches a fresh page
//   reverbDelayLength(len)   a delay tuned for 44.1 kHz scaled to 48 kHz: integer part of
//                            len * 1.0884354 (48000 / 44100 in float)
//   CombFilter(length)       damped feedback comb: process(input, feedback, damping) returns the
//                            sample read (the full line length ago), then writes
//                            store * feedback + input. The caller scales `input`.
//   AllpassFilter(length)    a = buffer[i]; buffer[i] = 0.5a + x; returns a - x
//   Room(feedback, damping)  four combs and two allpasses per channel (right lines 23 samples
//                            longer); process(x) takes one mono sample, returns a stereo one.
//                            Forest: Room(0.8, 0.45); cafe: Room(0.82, 0.35).
//
// A larger hall can be assembled from the same CombFilter / AllpassFilter blocks. Building any of
// these allocates; processing never does.
#pragma once

#include "Corve/sound/dsp/SoundMath.hpp"

#include <array>
#include <cstddef>
#include <memory>

namespace corve {

class SampleBuffer {
public:
    explicit SampleBuffer(std::size_t count);
    CORVE_SOUND_MOVE_ONLY(SampleBuffer);

    float& operator[](std::size_t i) noexcept { return data_[i]; }
    float operator[](std::size_t i) const noexcept { return data_[i]; }
    std::size_t size() const noexcept { return size_; }

private:
    std::unique_ptr<float[]> data_;
    std::size_t size_;
};

int reverbDelayLength(int lengthAt44100) noexcept;

struct CombFilter {
    SampleBuffer buffer;
    std::size_t index = 0;
    float store = 0.0f;

    explicit CombFilter(std::size_t length) : buffer(length) {}
    CORVE_SOUND_MOVE_ONLY(CombFilter);

    float process(float input, float feedback, float damping) noexcept {
        const float y = buffer[index];
        store = store * damping + y * (1.0f - damping);
        buffer[index] = store * feedback + input;
        if (++index == buffer.size()) {
            index = 0;
        }
        return y;
    }
};

struct AllpassFilter {
    SampleBuffer buffer;
    std::size_t index = 0;

    explicit AllpassFilter(std::size_t length) : buffer(length) {}
    CORVE_SOUND_MOVE_ONLY(AllpassFilter);

    float process(float x) noexcept {
        const float a = buffer[index];
        buffer[index] = 0.5f * a + x;
        if (++index == buffer.size()) {
            index = 0;
        }
        return a - x;
    }
};

class Room {
public:
    // Delay lengths at 44.1 kHz: combs 0-3 and allpasses 0-1 (left); the right adds 23 samples.
    static constexpr std::array<int, 4> kCombTunings{1116, 1277, 1422, 1557};
    static constexpr std::array<int, 2> kAllpassTunings{556, 441};
    static constexpr int kStereoSpread = 23;

    Room(float feedback, float damping);
    CORVE_SOUND_MOVE_ONLY(Room);

    StereoSample process(float x) noexcept {
        const float input = 0.1f * x;
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        for (std::size_t i = 0; i < 4; ++i) {
            sumLeft += combs[i].process(input, feedback, damping);
            sumRight += combs[i + 4].process(input, feedback, damping);
        }
        const float left = allpasses[1].process(allpasses[0].process(sumLeft));
        const float right = allpasses[3].process(allpasses[2].process(sumRight));
        return {left, right};
    }

    // 0-3 left, 4-7 right; 0-1 left, 2-3 right.
    std::array<CombFilter, 8> combs;
    std::array<AllpassFilter, 4> allpasses;
    float feedback;
    float damping;
};

} // namespace corve
