// The model's one-second step with its enforcer pass: 50 rules, 100 running apps, no browsers, on the
// simulation; once as it is, once with every queue hung and the server's clock check unanswered.
#include "Corve/enforcement/Enforcer.hpp"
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

// Everything up to timeSteps() is preparation. The calendar is pinned before the world exists, and
// the inner scope destroys model and world before it is unpinned, so neither sees another time
// zone.
void run(benchmark::State& bench, bool hung) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    {
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        // The rules and the onboarded flag are stored before the model is constructed, so they are
        // in place whenever it first looks for them.
        Store(folder / "state.json").save(corve::bench::fiftyRules(world.clocks.now(), 2, 1));
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        for (int i = 0; i < 100; ++i) {
            world.workspace.launch(
                {.bundleID = "com.example.app" + std::to_string(i), .name = "App", .launchedSecondsAgo = 600.0});
            // The windows start 10 apart, from 0 to 990, so no two have the same frame.
            world.windowServer.windowList->push_back({501 + i, 0, {10.0 * i, 20, 400, 300}, true});
        }
        for (int i = 0; i < 300; ++i) world.processes.processes[1000 + i] = {"proc", std::string("/usr/bin/proc")};
        world.runLoop.runPending();
        if (hung) {
            // Nothing the step hands to a queue or the network ever comes back.
            for (auto& queue : {"corve.automation", "corve.store.reload"}) world.queues.makeQueue(queue);
            world.http.latency = 1e9;
        }

        Enforcer::Links links;
        links.serverBase = "https://corve.test";
        links.print = [](std::string_view) {};
        MacModel::Services services;
        services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        services.makeEnforcer = Enforcer::factory(world.platform(), links);
        MacModel model(world.platform(), services);
        model.markStarted();
        // One evaluation runs ahead of the timing, so the first pass over the rules is not counted
        // as a step.
        model.evaluate();

        corve::bench::timeSteps(bench, [&] {
            world.advance(1);
            // Settling lets the work a step handed off finish before the next one; the hung
            // variant leaves it pending, so later steps run with earlier requests unanswered.
            if (!hung) world.settle();
        });
        benchmark::DoNotOptimize(model.now());
    }
    Calendar::unpinCurrent();
}

void BM_StepWithEnforcer(benchmark::State& bench) { run(bench, false); }
void BM_StepWithEnforcerHung(benchmark::State& bench) { run(bench, true); }

// Five repetitions are reported only as aggregates such as mean and deviation, which makes the two
// variants easier to compare than single noisy runs.
BENCHMARK(BM_StepWithEnforcer)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StepWithEnforcerHung)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
