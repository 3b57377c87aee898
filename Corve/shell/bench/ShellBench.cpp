// The main window after a state change: rebuilt, laid out, drawn and painted at 1280 × 800 with 50
// rules in the model, on the simulation.
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/bench/FiftyRules.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace corve;

void BM_MainWindowRebuildAndPaintAfterStateChange(benchmark::State& bench) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    CorveFonts::registerFonts();
    {
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        Store(folder / "state.json").save(corve::bench::fiftyRules(world.clocks.now()));
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        world.defaults.setBool(MainWindow::kAskedKey, true);
        MacModel::Services services;
        services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        MacModel model(world.platform(), services);
        model.markStarted();
        model.evaluate();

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
        double t = 0;
        renderer.render(content.draw(size, t), pixels);
        bool flip = false;
        for (auto _ : bench) {
            // A state change the window reads: a rule renamed (a commit, whose write to disk is
            // the model's, not the window's, so it is left out of the time), then the redraw.
            auto state = model.state();
            state.rules[0].name = flip ? "Mornings" : "Evenings";
            flip = !flip;
            bench.PauseTiming();
            model.commit(state);
            bench.ResumeTiming();
            content.host().invalidate();
            t += 1.0; // past any animation, as a state change a second apart
            renderer.render(content.draw(size, t), pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    Calendar::unpinCurrent();
}
BENCHMARK(BM_MainWindowRebuildAndPaintAfterStateChange)->Unit(benchmark::kMillisecond);

} // namespace
