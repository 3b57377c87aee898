// The model's one-second step with 50 rules and no enforcer, on the simulation.
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/bench/FiftyRules.hpp"
#include "Corve/shell/bench/StepTimes.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/sim/SimWorld.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corve;

void BM_ModelTick50Rules(benchmark::State& bench) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    {
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        Store(folder / "state.json").save(corve::bench::fiftyRules(world.clocks.now()));
        world.defaults.setBool(MacModel::kOnboardedKey, true);

        MacModel::Services services;
        services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        MacModel model(world.platform(), services);
        model.markStarted();
        model.evaluate();

        // One second passes: the timer runs the step, then whatever the step posted. The mean (the
        // benchmark's time) also carries the day files' save, written and synced every 30th step.
        corve::bench::timeSteps(bench, [&] { world.advance(1); });
        benchmark::DoNotOptimize(model.now());
    }
    Calendar::unpinCurrent();
}
BENCHMARK(BM_ModelTick50Rules)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One usage sample with 50 rules (ten of them naming sites) and a frontmost browser on a page: the
// frontmost app, idle time, the distraction test and the record into today's usage.
void BM_UsageSample50Rules(benchmark::State& bench) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    {
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        AppState state = corve::bench::fiftyRules(world.clocks.now());
        for (std::size_t i = 0; i < 10; ++i)
            state.rules[i].targets.sites.push_back(SiteRule::wholeSite("site" + std::to_string(i) + ".example"));
        Store(folder / "state.json").save(state);
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        world.workspace.userActivates(world.workspace.launch({std::string("com.example.app7"), "App"}));
        world.runLoop.runPending();

        MacModel::Services services;
        services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        MacModel model(world.platform(), services);
        model.markStarted();
        model.evaluate();

        std::vector<double> samples;
        samples.reserve(1 << 20);
        for (auto _ : bench) {
            const auto begin = std::chrono::steady_clock::now();
            model.sampleUsage(0.001);
            samples.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        }
        benchmark::DoNotOptimize(model.usage().total());
        std::sort(samples.begin(), samples.end());
        bench.counters["median_us"] = samples[samples.size() / 2];
    }
    Calendar::unpinCurrent();
}
BENCHMARK(BM_UsageSample50Rules)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
