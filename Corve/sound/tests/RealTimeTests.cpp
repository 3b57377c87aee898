// Everything the render thread runs must work without touching the heap.
#include "Corve/sound/Chime.hpp"
#include "Corve/sound/DenormalFlush.hpp"
#include "Corve/sound/Filters.hpp"
#include "Corve/sound/Modulators.hpp"
#include "Corve/sound/Noise.hpp"
#include "Corve/sound/Room.hpp"
#include "Corve/sound/Voices.hpp"
#include "Corve/sound/tests/AllocationGuard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

namespace corve {
namespace {

TEST(AllocationGuardTest, CountsAllocationsOnlyWhileForbidden) {
    const int before = test::forbiddenAllocations();
    void* allowed = ::operator new(16);
    ::operator delete(allowed);
    EXPECT_EQ(test::forbiddenAllocations(), before);
    void* caught = nullptr;
    {
        test::ForbidAllocations forbid;
        caught = ::operator new(16);
    }
    ::operator delete(caught);
    EXPECT_EQ(test::forbiddenAllocations(), before + 1);
}

TEST(RealTimeSafety, RenderingEveryBuildingBlockNeverAllocates) {
    // Construction happens before, on the "main thread", and may allocate.
    Random rng(2024);
    ColoredNoise<WhiteNoise> white(rng, 0.2f);
    ColoredNoise<PinkNoise> pink(rng, 0.2f);
    ColoredNoise<BrownNoise> brown(rng, 0.2f);
    StereoSVF lowpass(600.0f, 0.6f);
    OnePole onePole(1200.0f);
    DCBlocker dcBlocker;
    Wander gust(rng.child(), 0.35f, 1.0f, 0.01f, 0.05f, 0.02f);
    ControlTick control;
    EventClock uniformClock(1);
    EventClock poissonClock(1);
    Room room(0.8f, 0.45f);
    VoicePool<Resonance> drops(40);
    VoicePool<Bubble> bubbles(10);
    VoicePool<Clink> clinks(4);
    Chime chime;
    Random voiceRng = rng.child();

    const int before = test::forbiddenAllocations();
    double sum = 0.0;
    {
        test::ForbidAllocations forbid;
        DenormalFlush flush;
        chime.trigger();
        for (int n = 0; n < 48000; ++n) {
            const float g = gust.next();
            if (control.tick()) {
                lowpass.set(400.0f + 700.0f * g, 0.6f);
            }
            const StereoSample w = white.next();
            const StereoSample p = pink.next();
            const StereoSample b = brown.next();
            const StereoSample lp = lowpass.lowpass(p);
            const float mono = dcBlocker.process(onePole.process(w.left + b.right));
            if (poissonClock.tickExponential(voiceRng, 200.0f)) {
                drops.startFirstIdle([&](Resonance& v) {
                    v.start(voiceRng.uniform(1100.0f, 8000.0f), 2.0f, 0.5f, 0.004f, voiceRng.uniform(-0.9f, 0.9f));
                });
                bubbles.startFirstIdle([&](Bubble& v) {
                    v.start(voiceRng.uniform(1500.0f, 4200.0f), 1.4f, 0.01f, 0.1f, voiceRng.uniform(-0.8f, 0.8f));
                });
            }
            if (uniformClock.tick(voiceRng, 0.05f, 0.2f)) {
                clinks.startFirstIdle([&](Clink& v) { v.start(voiceRng, 2500.0f, 0.06f, 0.2f); });
            }
            const StereoSample d = drops.render(voiceRng);
            const StereoSample u = bubbles.render(voiceRng);
            const StereoSample c = clinks.render(voiceRng);
            const StereoSample r = room.process(mono + d.left + c.right);
            const StereoSample bell = chime.isActive ? chime.next() : StereoSample{};
            sum += lp.left + lp.right + r.left + r.right + u.left + bell.right;
        }
    }
    EXPECT_EQ(test::forbiddenAllocations(), before);
    EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
}  // namespace corve
