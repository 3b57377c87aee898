// The today screen at 1048 by 800 points (the main window's detail pane) with 30 blocks, a running
// session and 300 usage keys: after a one-second tick (the clock moves, nothing else published: the
// views that tick evaluated again, as the window's observation passes the clock on to them), and
// after the model republishes its now (a minute later: the screen evaluated again), laid out and
// turned into a display list.
#include "Corve/dashboard/TodayView.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/Ticking.hpp"
#include "Corve/shell/bench/ScreenBench.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corve;

// The index spreads the blocks over three kinds and ten one-hour windows. Block 4 is a time limit
// (4 % 3 = 1) from 15:00 to 16:00 (11 + 4), and the latest window ends at 21:00. All of them begin
// after the 10:00 that the world is set to.
Rule standing(int i) {
    BlockTargets targets;
    targets.apps = {AppRule{"com.example.app" + std::to_string(i), AppRule::Level::block}};
    targets.sites = {SiteRule::wholeSite("site" + std::to_string(i) + ".example.org")};
    const RuleKind kind = i % 3 == 0 ? RuleKind::session : i % 3 == 1 ? RuleKind::timeLimit : RuleKind::openLimit;
    Schedule schedule{
        Schedule::everyDay(), {static_cast<std::int64_t>(11 + i % 10), 0}, {static_cast<std::int64_t>(12 + i % 10), 0}};
    return Rule::make(UUID::random(), "Block " + std::to_string(i), kind, Difficulty::harder, true, targets, false,
                      false, schedule, std::nullopt, 30, 3, 5, std::nullopt, std::nullopt);
}

enum class Change { tick, now };

void measure(benchmark::State& bench, Change change) {
    const corve::bench::BerlinCalendar pinned;
    platform::sim::SimWorld world;
    const Calendar berlin("Europe/Berlin", "en_US");
    world.setWallClock(*berlin.settingTime(10, 0, 0, *berlin.date(2026, 12, 14)));

    // 300 usage keys: 200 apps and 100 sites.
    const std::filesystem::path folder = world.files.applicationSupportFolder() / "Corve";
    world.files.createDirectories(folder);
    // The day key comes from the world's own clock, set above, so the usage belongs to the day the
    // model starts in. Keep this order: with the clock set later, the figures could land on
    // another day.
    Usage today(DayKey(world.clocks.now(), berlin));
    // The values run from 60 for app0 to 12000 for app199, so no two apps tie. app0 to app29 are
    // also the targets of the standing blocks.
    for (int i = 0; i < 200; ++i) today.apps["com.example.app" + std::to_string(i)] = 60.0 * (i + 1);
    for (int i = 0; i < 100; ++i) today.domains["site" + std::to_string(i) + ".example.org"] = 90.0 * (i + 1);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the model is started below.
    std::ofstream(folder / "usage.json") << json::encodeText(today);

    MacModel::Services services;
    services.firstName = [] { return std::optional<std::string>("Ada"); };
    auto model = corve::bench::startedModel(world, services);
    AppState state;
    for (int i = 0; i < 30; ++i) state.rules.push_back(standing(i));
    state.rules.push_back(
        Rule::blockNow("Focus", 600, Difficulty::easy, state.rules[0].targets, std::nullopt, world.clocks.now()));
    state.settings.goal = "Finish my thesis";
    model->commit(state);
    model->refresh();

    Navigator nav;
    AppLibrary library(world.platform());
    platform::Platform platform = world.platform();
    auto readers = std::make_shared<ClockReaders>();
    // The callback holds its own share of the readers that also go into the environment, which is
    // how a published clock gets to the views.
    platform::Subscription clock = model->observe(MacModel::Property::clock, [readers] { readers->tick(); });
    ui::ViewWindowContent content(
        corve::bench::inAppEnvironment(ui::View(TodayView{}), &platform, model.get(), &nav, &library, readers));
    const ui::Size size{1048, 800};
    double time = 0;
    // The first draw has to build the whole screen, so it stays outside the loop and out of the
    // steps.
    benchmark::DoNotOptimize(content.draw(size, time += 0.01));

    std::vector<double> steps;
    // Back and forth, so that the session keeps running through every iteration.
    double step = change == Change::tick ? 1 : 60;
    for (auto _ : bench) {
        bench.PauseTiming();
        // A tick run goes 10:00:00, 10:00:01, 10:00:00 and so on, the other run between 10:00 and
        // 10:01. Each draw therefore shows a different time from the one before.
        world.setWallClock(world.clocks.now().adding(step));
        step = -step;
        if (change == Change::tick) {
            model->tick();
            // A tick that reached no view would time a draw with nothing to do and report it as
            // fast. SkipWithError does not leave the loop by itself, hence the break.
            if (!content.host().needsUpdate()) {
                bench.SkipWithError("the second did not reach the screen");
                break;
            }
        } else {
            model->refresh();
        }
        bench.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        // The invalidation counts towards the step, while the model's refresh above stays outside
        // it.
        if (change == Change::now) content.host().invalidate();
        benchmark::DoNotOptimize(content.draw(size, time += 0.01));
        steps.push_back(corve::bench::microsecondsSince(begin));
    }
    corve::bench::reportSteps(bench, steps);
    // Ends the observation while the content still exists. The subscription is declared before the
    // content and would otherwise outlive it.
    clock = platform::Subscription();
}

void BM_TodayAfterTick(benchmark::State& bench) { measure(bench, Change::tick); }
void BM_TodayAfterNow(benchmark::State& bench) { measure(bench, Change::now); }

BENCHMARK(BM_TodayAfterTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TodayAfterNow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
