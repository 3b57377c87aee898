// The settings pane at 1280 by 800 points, redrawn once a second: the model's now moves by one second
// (a used emergency pass shows its return date, a session runs), the pane evaluated again, laid out
// and turned into a display list. The state file must not be read on the way.
#include "Corve/settings/SettingsView.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/bench/ScreenBench.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace corve;

// The cost of moving the clock and refreshing the model stays out of the result; a step is one
// invalidation and one draw. Each step is also timed by hand, because the report is made from the
// single steps and not just from the benchmark's total.
void BM_SettingsPaneEachSecond(benchmark::State& bench) {
    const corve::bench::BerlinCalendar pinned;
    platform::sim::SimWorld world;
    const Calendar berlin("Europe/Berlin", "en_US");
    // The simulated clock starts at 10:00 Berlin time on 14 December 2026, so the dates and times
    // on the pane don't depend on the day or the machine of the run.
    world.setWallClock(*berlin.settingTime(10, 0, 0, *berlin.date(2026, 12, 14)));
    auto model = corve::bench::startedModel(world);
    AppState state;
    BlockTargets targets;
    targets.apps.push_back(AppRule{"com.example.video", AppRule::Level::block});
    state.rules.push_back(Rule::blockNow("Deep work", 600, Difficulty::harder, targets, std::nullopt, model->now()));
    // Used one day ago, 86400 seconds before the model's now.
    state.emergencyPassUsedAt = model->now().adding(-86400);
    state.settings.goal = "ship the book";
    state.settings.alwaysAllowed = std::vector<std::string>{"com.slack", "us.zoom"};
    model->commit(state);

    Updater updater(world.clocks,
                    BundleInfo::fromJSON(R"({"CFBundleShortVersionString":"1.4","CFBundleVersion":"27"})"), nullptr);
    AppLibrary library(world.platform());
    platform::Platform platform = world.platform();
    // The environment gets plain pointers to these locals. They are declared before the content,
    // so they are destroyed after it.
    platform::Platform* p = &platform;
    MacModel* m = model.get();
    Updater* u = &updater;
    AppLibrary* l = &library;
    SettingsView pane;
    ui::ViewWindowContent content(ui::View(pane).environment([p, m, u, l](ui::Environment& e) {
        e.set<ui::PlatformKey>(p);
        e.set<ModelKey>(m);
        e.set<UpdaterKey>(u);
        e.set<AppLibraryKey>(l);
    }));
    const ui::Size size{1280, 800};
    double time = 0;
    // Three draws before the loop keep first-time work out of the steps. They bring the time to
    // 0.03, and the loop goes on from there, so it never runs backwards.
    for (int i = 0; i < 3; ++i) {
        world.settle();
        content.host().invalidate();
        benchmark::DoNotOptimize(content.draw(size, time += 0.01));
    }

    const std::filesystem::path stateFile = model->stateFolder() / "state.json";
    // Taken after the commit and the warm-up draws, so a later time stems from the loop.
    const auto written = std::filesystem::last_write_time(stateFile);
    std::vector<double> steps;
    for (auto _ : bench) {
        bench.PauseTiming();
        // The simulated clock stands still unless it is set, so each round moves it on by hand
        // before the refresh.
        world.setWallClock(world.clocks.now().adding(1));
        model->refresh();
        bench.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        content.host().invalidate();
        benchmark::DoNotOptimize(content.draw(size, time += 0.01));
        steps.push_back(corve::bench::microsecondsSince(begin));
    }
    // One comparison after the loop covers all rounds and adds nothing to a step.
    if (std::filesystem::last_write_time(stateFile) != written) bench.SkipWithError("the redraw wrote the state");
    corve::bench::reportSteps(bench, steps);
}
BENCHMARK(BM_SettingsPaneEachSecond)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
