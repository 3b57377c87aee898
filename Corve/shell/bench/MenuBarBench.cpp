// The status item on the simulation: one label update (the countdown's text handed over as the
// tooltip, the icon a cache hit), and the popover rebuilt, laid out, drawn and what changed painted
// again, as the window's host paints it, after a status change (a running session taking a break and
// going back to work).
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/MenuBar.hpp"
#include "Corve/shell/MenuBarBlocks.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/bench/ScreenBench.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace corve;

// A running model with a one-hour easy session.
struct World {
    World() {
        Calendar::pinCurrent("Europe/Berlin", "en_US");
        CorveFonts::registerFonts();
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        MacModel::Services services;
        services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        model = std::make_unique<MacModel>(world.platform(), services);
        model->markStarted();
        model->evaluate();
        BlockTargets targets;
        targets.apps = {AppRule{"com.example.video", AppRule::Level::block},
                        AppRule{"com.example.chat", AppRule::Level::block}};
        targets.sites = {SiteRule::wholeSite("news.example.com")};
        rule = Rule::blockNow("Deep work", 60, Difficulty::easy, targets, std::nullopt, model->now());
        AppState state;
        state.rules = {rule};
        model->commit(state);
        model->refresh();
    }
    ~World() {
        model.reset();
        Calendar::unpinCurrent();
    }

    platform::sim::SimWorld world;
    platform::Platform platform = world.platform();
    std::unique_ptr<MacModel> model;
    Rule rule;
};

void BM_MenuBarLabelUpdate(benchmark::State& bench) {
    World w;
    std::string shown;
    int icons = 0;
    MenuBarLabelUpdater updater(
        {[&icons](const ui::Path&, ui::Appearance) { ++icons; }, [&shown](const std::string& tip) { shown = tip; }});
    updater.update(*w.model, true, ui::Appearance::light);
    // The switch flips each time, so every update hands over a new tooltip text.
    bool on = false;
    for (auto _ : bench) {
        updater.update(*w.model, on, ui::Appearance::light);
        on = !on;
        benchmark::DoNotOptimize(shown.data());
    }
    if (icons != 1) bench.SkipWithError("the icon was redrawn");
}
BENCHMARK(BM_MenuBarLabelUpdate)->Unit(benchmark::kMicrosecond);

void BM_PopoverRebuildAndPaintAfterStatusChange(benchmark::State& bench) {
    World w;
    AppLibrary library(w.platform);
    Navigator nav;
    MenuBarActions actions{[] {}, [] {}};
    platform::Platform* p = &w.platform;
    MacModel* m = w.model.get();
    Navigator* n = &nav;
    const MenuBarActions* a = &actions;
    AppLibrary* l = &library;
    ui::ViewWindowContent content(ui::View(MenuBarPopover{}).environment([p, m, n, a, l](ui::Environment& e) {
        e.set<ui::PlatformKey>(p);
        e.set<ModelKey>(m);
        e.set<NavigatorKey>(n);
        e.set<MenuBarActionsKey>(a);
        e.set<AppLibraryKey>(l);
    }));
    const double height = std::ceil(content.preferredSize(MenuBarPopover::kWidth).value_or(ui::Size{0, 480}).height);
    const ui::Size size{MenuBarPopover::kWidth, height};
    ui::Bitmap pixels(static_cast<int>(size.width), static_cast<int>(size.height));
    const ui::SurfaceRepaint::Surface surface{pixels.data(), pixels.width(), pixels.height(), pixels.width() * 4};
    corve::bench::PaintedWindow window;
    double t = 0;
    corve::bench::showFirst(window, content, size, t, surface);
    bool onBreak = false;
    for (auto _ : bench) {
        // The status change itself (a commit, with its write) is not what is measured.
        bench.PauseTiming();
        if (onBreak)
            BreakBlock::backToWork(*w.model, w.rule);
        else
            w.model->takeBreak(w.rule);
        onBreak = !onBreak;
        content.host().invalidate();
        t += 1.0;
        bench.ResumeTiming();
        window.frame(content, size, t, surface);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_PopoverRebuildAndPaintAfterStatusChange)->Unit(benchmark::kMillisecond);

} // namespace
