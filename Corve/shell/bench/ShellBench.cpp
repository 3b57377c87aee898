// The main window after a state change: rebuilt, laid out, drawn and painted at 1280 × 800 with 50
// rules in the model, on the simulation. As the window's host paints it (ui/qt/host), only what the
// change touched is painted again; painted whole, the same frame costs what a window shown anew or
// resized does.
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/bench/FiftyRules.hpp"
#include "Corve/shell/bench/ScreenBench.hpp"
#include "kit/model/Store.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/Damage.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/draw/SurfaceRepaint.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace corve;

enum class Painting { changes, whole };

void mainWindowAfterStateChange(benchmark::State& bench, Painting painting) {
    corve::bench::BerlinCalendar calendar;
    {
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        Store(folder / "state.json").save(corve::bench::fiftyRules(world.clocks.now()));
        world.defaults.setBool(MainWindow::kAskedKey, true);
        const auto started = corve::bench::startedModel(world);
        MacModel& model = *started;

        auto platform = world.platform();
        Navigator nav;
        platform::Platform* p = &platform;
        MacModel* m = &model;
        Navigator* n = &nav;
        ui::ViewWindowContent content(ui::View(MainWindow{}).environment([p, m, n](ui::Environment& e) {
            e.set<ui::PlatformKey>(p);
            e.set<ModelKey>(m);
            e.set<NavigatorKey>(n);
        }));
        const ui::Size size{1280, 800};
        ui::Bitmap pixels(1280, 800);
        ui::RasterRenderer renderer;
        corve::bench::PaintedWindow window;
        const ui::SurfaceRepaint::Surface surface{pixels.data(), pixels.width(), pixels.height(), pixels.width() * 4};
        double t = 0;
        if (painting == Painting::whole) {
            renderer.render(content.draw(size, t), pixels);
        } else {
            window.shown = content.draw(size, t);
            window.repaint.paint(window.shown, surface, 1.0, {0, 0, pixels.width(), pixels.height()});
        }
        bool flip = false;
        for (auto _ : bench) {
            // A state change the window reads: a rule Today lists renamed (a commit, whose write to
            // disk is the model's, not the window's, so it is left out of the time), then the redraw.
            auto state = model.state();
            state.rules[2].name = flip ? "Mornings" : "Evenings";
            flip = !flip;
            bench.PauseTiming();
            model.commit(state);
            bench.ResumeTiming();
            content.host().invalidate();
            t += 1.0; // past any animation, as a state change a second apart
            if (painting == Painting::whole)
                renderer.render(content.draw(size, t), pixels);
            else
                window.frame(content, size, t, surface);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
}

void BM_MainWindowRebuildAndPaintAfterStateChange(benchmark::State& bench) {
    mainWindowAfterStateChange(bench, Painting::changes);
}
BENCHMARK(BM_MainWindowRebuildAndPaintAfterStateChange)->Unit(benchmark::kMillisecond);

void BM_MainWindowRebuildAndPaintWholeAfterStateChange(benchmark::State& bench) {
    mainWindowAfterStateChange(bench, Painting::whole);
}
BENCHMARK(BM_MainWindowRebuildAndPaintWholeAfterStateChange)->Unit(benchmark::kMillisecond);

} // namespace
