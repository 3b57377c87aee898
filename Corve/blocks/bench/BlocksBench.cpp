// The blocks screen with 40 standing blocks (and with one) at 1280 by 800 points: after the model republishes its
// now (a minute later), the screen evaluated again, laid out, turned into a display list and what changed
// painted again, as the window's host paints it.
#include "Corve/blocks/BlocksView.hpp"
#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/bench/ScreenBench.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corve;

// Builds a block that differs by index, so the list shows a mix. The kind turns with i % 3 and the
// end hour with 12 + i % 6: block 7 is a time limit ending at 13:00. Because 6 is a multiple of 3,
// the two move together, and sessions end only at 12:00 or 15:00. The first app is the block's
// own; the second app and both sites are the same in each block.
Rule standing(int i) {
    BlockTargets targets;
    targets.apps = {AppRule{"com.example.app" + std::to_string(i), AppRule::Level::block},
                    AppRule{"com.example.chat", AppRule::Level::limit}};
    targets.sites = {SiteRule::wholeSite("youtube.com"), SiteRule("reddit.com", SiteRule::Level::feed("reddit"))};
    const RuleKind kind = i % 3 == 0 ? RuleKind::session : i % 3 == 1 ? RuleKind::timeLimit : RuleKind::openLimit;
    Schedule schedule{{2, 3, 4, 5, 6}, {9, 0}, {static_cast<std::int64_t>(12 + i % 6), 0}};
    return Rule::make(UUID::random(), "Block " + std::to_string(i), kind, Difficulty::harder, true, targets, false,
                      false, schedule, std::nullopt, 30, 3, 5, std::nullopt, std::nullopt);
}

void BM_BlocksViewAfterNow(benchmark::State& bench) {
    const corve::bench::BerlinCalendar pinned;
    platform::sim::SimWorld world;
    const Calendar berlin("Europe/Berlin", "en_US");
    // Monday at 10:00 lies inside each block's weekday window, which opens at 9:00 and closes at
    // 12:00 or later. Each pass adds a minute, so after 120 passes the clock reaches 12:00 and the
    // earliest windows end.
    world.setWallClock(*berlin.settingTime(10, 0, 0, *berlin.date(2026, 12, 14)));
    auto model = corve::bench::startedModel(world);
    AppState state;
    for (int i = 0; i < bench.range(0); ++i) state.rules.push_back(standing(i));
    model->commit(state);
    Navigator nav;
    AppLibrary library(world.platform());
    platform::Platform platform = world.platform();
    // The environment gets raw pointers to the platform, model, navigator and library. They are
    // declared before the content, so they are destroyed after it.
    ui::ViewWindowContent content(
        corve::bench::inAppEnvironment(ui::View(BlocksView{}), &platform, model.get(), &nav, &library));
    const ui::Size size{1280, 800};
    ui::Bitmap pixels(1280, 800);
    // The last value is the length of a row in bytes, four per pixel: 1280 * 4 = 5120.
    const ui::SurfaceRepaint::Surface surface{pixels.data(), pixels.width(), pixels.height(), pixels.width() * 4};
    corve::bench::PaintedWindow window;
    double time = 0;
    // The first frame comes before the loop, so the passes measure only updates to a window
    // already shown.
    corve::bench::showFirst(window, content, size, time += 0.01, surface);

    std::vector<double> steps;
    for (auto _ : bench) {
        // Moving the clock and refreshing the model stay outside both measurements, the library's
        // and the one that starts at begin.
        bench.PauseTiming();
        world.setWallClock(world.clocks.now().adding(60));
        model->refresh();
        bench.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        content.host().invalidate();
        window.frame(content, size, time += 0.01, surface);
        benchmark::DoNotOptimize(pixels.data());
        steps.push_back(corve::bench::microsecondsSince(begin));
    }
    corve::bench::reportSteps(bench, steps);
}
// 40 blocks is the figure to hold; one block shows what the detail pane alone costs.
BENCHMARK(BM_BlocksViewAfterNow)->Arg(40)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
