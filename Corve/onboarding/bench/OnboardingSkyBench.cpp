// A frame of the sky mid-transition at 1280 × 800: the two glows and the opacities drawn at their
// in-between values, the three lights kept from earlier frames.
#include "Corve/onboarding/OnboardingSky.hpp"

#include "CorveDesign/CorveMotion.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/motion/Transaction.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <memory>

using namespace corve;

namespace {

constexpr ui::Size kScreen{1280, 800};

SkyState night() {
    SkyState s;
    s.warmthWidth = 0.5, s.warmthHeight = 0.4, s.warmthY = 0.7, s.warmthAlpha = 0.2, s.glow = 0.1;
    return s;
}

SkyState dawn() {
    SkyState s = night();
    s.warmthWidth = 0.9, s.warmthHeight = 0.7, s.warmthY = 0.6, s.warmthAlpha = 0.45, s.glow = 0.5, s.day = 0.6;
    return s;
}

struct Sky {
    std::shared_ptr<SkyState> sky;
    ui::View body(ui::Context&) const {
        return ui::View(OnboardingSkyView{*sky}).animation(CorveAnimations{}.sunrise(), *sky);
    }
};

void BM_SkyFrameMidTransition(benchmark::State& state) {
    auto sky = std::make_shared<SkyState>(night());
    ui::ViewWindowContent content{ui::View(Sky{sky})};
    ui::Bitmap bitmap(static_cast<int>(kScreen.width), static_cast<int>(kScreen.height));
    ui::RasterRenderer renderer;
    double t = 0;
    renderer.render(content.draw(kScreen, t), bitmap, 1);
    bool toDawn = true;
    for (auto _ : state) {
        state.PauseTiming();
        // A new transition each 20 frames, so every measured frame lies inside one.
        if (static_cast<int>(t * 100) % 20 == 0) {
            *sky = toDawn ? dawn() : night();
            toDawn = !toDawn;
            content.host().invalidate();
        }
        state.ResumeTiming();
        const ui::DisplayList list = content.draw(kScreen, t += 0.05);
        renderer.render(list, bitmap, 1);
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_SkyFrameMidTransition)->Unit(benchmark::kMillisecond);

} // namespace
