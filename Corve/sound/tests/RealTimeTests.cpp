// Everything the render thread runs must work without touching the heap.
#include "Corve/sound/dsp/Chime.hpp"
#include "Corve/sound/dsp/DenormalFlush.hpp"
#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Noise.hpp"
#include "Corve/sound/dsp/Room.hpp"
#include "Corve/sound/dsp/Voices.hpp"
#include "Corve/sound/tests/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace corve {
namespace {

// Checks that render-thread code makes no heap allocations and that one seed fixes its output.
// Chain wires the building blocks together and is constructed with allocation allowed. render()
// also allocates its output vector first, and only then enters the guarded scope, where ring()
// starts the chime and next() fills one frame at a time. Allocations are judged by the change in
// the guard's counter, so counts from earlier tests do not matter. The assertions at the end are
// checked at compile time.
TEST(AllocationGuardTest, CountsAllocationsOnlyWhileForbidden) {
    const int before = test::forbiddenAllocations();
    // Calls the allocation function directly because a compiler may drop a matching new/delete
    // expression pair, which would leave nothing to count.
    void* allowed = ::operator new(16);
    ::operator delete(allowed);
    EXPECT_EQ(test::forbiddenAllocations(), before);
    // Declared outside the guarded block so the memory can be released after the guard has ended.
    void* caught = nullptr;
    {
        test::ForbidAllocations forbid;
        caught = ::operator new(16);
    }
    ::operator delete(caught);
    EXPECT_EQ(test::forbiddenAllocations(), before + 1);
}

// Every building block, wired roughly the way a generator would, built from one seed.
class Chain {
public:
    explicit Chain(std::uint64_t seed)
        : rng_(seed),
          white_(rng_, 0.2f),
          pink_(rng_, 0.2f),
          brown_(rng_, 0.2f),
          lowpass_(600.0f, 0.6f),
          onePole_(1200.0f),
          gust_(rng_.child(), 0.35f, 1.0f, 0.01f, 0.05f, 0.02f),
          uniformClock_(1),
          poissonClock_(1),
          room_(0.8f, 0.45f),
          drops_(40),
          bubbles_(10),
          clinks_(4),
          voiceRng_(rng_.child()) {}

    void ring() noexcept { chime_.trigger(); }

    // voiceRng_ is shared by the clocks, the voice starts and the pool renders, so the order of
    // the calls here is part of what a seed produces. Moving one changes every draw after it.
    StereoSample next() noexcept {
        const float g = gust_.next();
        // The gust advances on each frame, but the filter is retuned only on control ticks. A gust
        // of 0.5 gives 400 + 350 = 750 Hz.
        if (control_.tick()) {
            lowpass_.set(400.0f + 700.0f * g, 0.6f);
        }
        const StereoSample w = white_.next();
        const StereoSample p = pink_.next();
        const StereoSample b = brown_.next();
        const StereoSample lp = lowpass_.lowpass(p);
        const float mono = dcBlocker_.process(onePole_.process(w.left + b.right));
        if (poissonClock_.tickExponential(voiceRng_, 200.0f)) {
            // The parameters are drawn inside the callback, which runs only when a voice is idle,
            // so an event that meets a full pool uses up no random numbers.
            drops_.startFirstIdle([&](Resonance& v) {
                v.start(voiceRng_.uniform(1100.0f, 8000.0f), 2.0f, 0.5f, 0.004f, voiceRng_.uniform(-0.9f, 0.9f));
            });
            bubbles_.startFirstIdle([&](Bubble& v) {
                v.start(voiceRng_.uniform(1500.0f, 4200.0f), 1.4f, 0.01f, 0.1f, voiceRng_.uniform(-0.8f, 0.8f));
            });
        }
        if (uniformClock_.tick(voiceRng_, 0.05f, 0.2f)) {
            clinks_.startFirstIdle([&](Clink& v) { v.start(voiceRng_, 2500.0f, 0.06f, 0.2f); });
        }
        const StereoSample d = drops_.render(voiceRng_);
        const StereoSample u = bubbles_.render(voiceRng_);
        const StereoSample c = clinks_.render(voiceRng_);
        const StereoSample r = room_.process(mono + d.left + c.right);
        const StereoSample bell = chime_.isActive ? chime_.next() : StereoSample{};
        // Each block reaches this sum directly or through the lowpass or the room, so a non-finite
        // value from one of them can show up in the test's finiteness check.
        return {lp.left + r.left + u.left + bell.left + w.right, lp.right + r.right + u.right + bell.right};
    }

private:
    // Must stay the first member: members are initialised in declaration order, and the noises,
    // gust_ and voiceRng_ are all built from it.
    Random rng_;
    ColoredNoise<WhiteNoise> white_;
    ColoredNoise<PinkNoise> pink_;
    ColoredNoise<BrownNoise> brown_;
    StereoSVF lowpass_;
    OnePole onePole_;
    DCBlocker dcBlocker_;
    Wander gust_;
    ControlTick control_;
    EventClock uniformClock_;
    EventClock poissonClock_;
    Room room_;
    VoicePool<Resonance> drops_;
    VoicePool<Bubble> bubbles_;
    VoicePool<Clink> clinks_;
    Chime chime_;
    Random voiceRng_;
};

std::vector<StereoSample> render(Chain& chain, int frames) {
    // Sized before the guard starts, since this allocation would otherwise be counted.
    std::vector<StereoSample> out(static_cast<std::size_t>(frames));
    {
        test::ForbidAllocations forbid;
        DenormalFlush flush;
        chain.ring();
        for (StereoSample& s : out) {
            s = chain.next();
        }
    }
    return out;
}

TEST(RealTimeSafety, RenderingEveryBuildingBlockNeverAllocates) {
    Chain chain(2024); // construction may allocate: it happens on the main thread
    const int before = test::forbiddenAllocations();
    const std::vector<StereoSample> out = render(chain, 48000);
    EXPECT_EQ(test::forbiddenAllocations(), before);
    for (const StereoSample& s : out) {
        ASSERT_TRUE(std::isfinite(s.left) && std::isfinite(s.right));
    }
}

// Each render needs a fresh Chain because rendering advances its state; rendering the same one
// twice would continue the sound, not repeat it.
TEST(RealTimeSafety, OneSeedFixesTheWholeSound) {
    Chain a(77);
    Chain b(77);
    Chain c(78);
    const std::vector<StereoSample> first = render(a, 24000);
    EXPECT_EQ(first, render(b, 24000));
    EXPECT_NE(first, render(c, 24000));
}

// Owned state must never be duplicated by accident (and delay lines never copied on the audio thread).
static_assert(!std::is_copy_constructible_v<Random> && !std::is_copy_assignable_v<Random>);
// A copied filter would carry on from a forked state, just as a copied generator would replay the
// same draws.
static_assert(!std::is_copy_constructible_v<SVF> && !std::is_copy_constructible_v<StereoSVF>);
static_assert(!std::is_copy_constructible_v<OnePole> && !std::is_copy_constructible_v<DCBlocker>);
static_assert(!std::is_copy_constructible_v<Smoother> && !std::is_copy_constructible_v<Decay>);
static_assert(!std::is_copy_constructible_v<Wander> && !std::is_copy_constructible_v<EventClock>);
static_assert(!std::is_copy_constructible_v<StereoNoise<PinkNoise>>);
static_assert(!std::is_copy_constructible_v<Room> && !std::is_copy_constructible_v<CombFilter>);
static_assert(!std::is_copy_constructible_v<VoicePool<Resonance>> && !std::is_copy_constructible_v<Clink>);
static_assert(!std::is_copy_constructible_v<Chime>);

} // namespace
} // namespace corve
