// The block screen: showing the notice already on screen (the enforcer covers the same app on every
// pass) and showing a new one, laid out and painted once.
#include "Corve/enforcement/BlockPanel.hpp"
#include "Corve/enforcement/tests/FakeBlockWindow.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace corve::testing {
namespace {

BlockNotice notice(std::string name, const MacModel& model) {
    return model.blockNotice(BlockedThing::app("com.example." + name, name), model.state().rules);
}

// Members are built in order: the world before the platform taken from it, and both platform and
// desktop before the panel that uses them. The model comes last because the constructor body makes
// it from the finished world.
struct PanelBench {
    PanelBench() {
        model = world.runningModel();
        model->commit(stateWith({easySession(model->now())}));
        model->tick();
    }
    ModelWorld world;
    platform::Platform platform = world.world.platform();
    FakeBlockDesktop desktop;
    BlockPanel panel{platform, desktop};
    std::unique_ptr<MacModel> model;
};

void BM_ShowSameNotice(benchmark::State& state) {
    PanelBench b;
    const BlockNotice shown = notice("Game", *b.model);
    // The first show and draw stay outside the timing, so the loop measures only repeats; the
    // content count taken here is the baseline for the check after it.
    b.panel.show(shown, b.model.get(), platform::Rect{100, 100, 800, 600}, false);
    b.desktop.last->draw();
    const int contents = b.desktop.log.contents;
    for (auto _ : state) {
        b.panel.show(shown, b.model.get(), platform::Rect{100, 100, 800, 600}, false);
        benchmark::DoNotOptimize(b.panel.notice());
    }
    // A rebuilt view would mean the loop had timed the other case, so the result is reported as an
    // error.
    if (b.desktop.log.contents != contents) state.SkipWithError("the view was rebuilt");
}
BENCHMARK(BM_ShowSameNotice);

void BM_ShowNewNoticeAndPaint(benchmark::State& state) {
    PanelBench b;
    ui::RasterRenderer renderer;
    ui::Bitmap target(800, 600);
    int n = 0;
    for (auto _ : state) {
        // The names alternate, Chat at 0, Game at 1, so no show repeats the notice before it.
        // Making the notice is part of the measured time.
        b.panel.show(notice(n++ % 2 ? "Game" : "Chat", *b.model), b.model.get(), platform::Rect{100, 100, 800, 600},
                     false);
        auto& window = *b.desktop.last;
        const ui::DisplayList list = window.content->draw({800, 600}, window.time += 1.0 / 60);
        target.fill(0);
        renderer.render(list, target);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetLabel("800x600 points, new view each show");
}
BENCHMARK(BM_ShowNewNoticeAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corve::testing
