// The orb lights on the real GL driver (llvmpipe without a GPU): one 1280 × 800 frame with its
// read-back, and the frames a light draws in a minute of its window's 60 Hz frame clock when
// running, paused (inactive), still or hidden.
#include "CorveDesign/OrbLayer.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/draw/ShaderService.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

using namespace corve;

namespace {

void BM_OrbFrameWithReadback(benchmark::State& state) {
    OrbRenderer* renderer = OrbRenderer::shared();
    if (!renderer) {
        state.SkipWithError("no GL");
        return;
    }
    const OrbKind kind = state.range(0) == 0 ? OrbKind::canopy : OrbKind::ember;
    OrbUniforms u;
    u.size[0] = 1280;
    u.size[1] = 800;
    u.scale = 1;
    u.params[0] = 1;
    u.params[1] = 1;
    u.params[2] = 1;
    for (auto _ : state) {
        u.time += 1.0f / 30;
        auto frame = renderer->drawFrame(kind, u, 1280, 800);
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel(std::string(kind == OrbKind::canopy ? "canopy " : "ember ") + renderer->service().rendererName());
}
BENCHMARK(BM_OrbFrameWithReadback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The light's new frames (each a new image in the window's drawing) in a minute of a 60 Hz
// window clock. Case: 0 running, 1 window inactive, 2 still, 3 hidden.
std::uint64_t imageOf(const ui::DisplayList& list) {
    for (const auto& c : list.commands) {
        if (const auto* image = std::get_if<ui::DrawImage>(&c.variant())) return image->image.id();
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
            if (auto id = imageOf(layer->content)) return id;
    }
    return 0;
}

void BM_OrbFramesAMinute(benchmark::State& state) {
    if (!OrbRenderer::shared()) {
        state.SkipWithError("no GL");
        return;
    }
    const int mode = static_cast<int>(state.range(0));
    double frames = 0;
    for (auto _ : state) {
        platform::sim::SimWorld world;
        auto services = world.platform();
        ui::ViewWindowContent content(ui::View(CanopyLight{1, 1, mode == 2}).environment<ui::PlatformKey>(&services));
        ui::WindowEnvironment env;
        env.isActive = mode != 1;
        env.isVisible = mode != 3;
        content.environmentChanged(env);
        // The host: a frame on each 60 Hz beat while the content asks for one (none while hidden).
        content.draw({64, 40}, 0);
        world.advance(1.0 / 60);
        std::uint64_t shown = imageOf(content.draw({64, 40}, 1.0 / 60));
        int changes = 0;
        for (int beat = 2; beat <= 60 * 60 + 1; ++beat) {
            const double t = beat / 60.0;
            world.advance(1.0 / 60);
            if (!env.isVisible || !content.isAnimating(t)) continue;
            const std::uint64_t now = imageOf(content.draw({64, 40}, t));
            if (now != shown) ++changes;
            shown = now;
        }
        frames = changes;
    }
    state.counters["new_frames_a_minute"] = frames;
}
BENCHMARK(BM_OrbFramesAMinute)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
