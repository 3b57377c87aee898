// The model's one-second step with its enforcer pass: 50 rules, 100 running apps, no browsers, on the
// simulation; once as it is, once with every queue hung and the server's clock check unanswered.
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/shell/MacModel.hpp"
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

// Sessions running now (some hardcore), scheduled sessions, time and open limits, over the apps.
AppState fiftyRules(Date now) {
    AppState state;
    for (int i = 0; i < 50; ++i) {
        Rule rule;
        rule.id = UUID::random();
        rule.name = "Rule " + std::to_string(i);
        rule.targets.apps.push_back(AppRule{"com.example.app" + std::to_string(i * 2), AppRule::Level::block});
        switch (i % 4) {
        case 0:
            rule.kind = RuleKind::session;
            rule.difficulty = i % 8 == 0 ? Difficulty::hardcore : Difficulty::harder;
            rule.schedule =
                Schedule{Schedule::everyDay(), TimeOfDay{(i / 4) % 24, 0}, TimeOfDay{((i / 4) + 3) % 24, 30}};
            break;
        case 1:
            rule.kind = RuleKind::session;
            rule.difficulty = Difficulty::easy;
            rule.endsAt = now.adding(600.0 * (i + 1));
            rule.startedAt = now;
            break;
        case 2:
            rule.kind = RuleKind::timeLimit;
            rule.difficulty = Difficulty::harder;
            rule.dailyMinutes = 30;
            break;
        default:
            rule.kind = RuleKind::openLimit;
            rule.difficulty = Difficulty::easy;
            rule.opensPerDay = 3;
            rule.minutesPerOpen = 5;
            break;
        }
        state.rules.push_back(rule);
    }
    return state;
}

void run(benchmark::State& bench, bool hung) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    {
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        Store(folder / "state.json").save(fiftyRules(world.clocks.now()));
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        for (int i = 0; i < 100; ++i) {
            world.workspace.launch(
                {.bundleID = "com.example.app" + std::to_string(i), .name = "App", .launchedSecondsAgo = 600.0});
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
        services.installCrashRecorder = [](const std::filesystem::path&) { return false; };
        services.makeEnforcer = Enforcer::factory(world.platform(), links);
        MacModel model(world.platform(), services);
        model.markStarted();
        model.evaluate();

        std::vector<double> steps;
        steps.reserve(1 << 16);
        for (auto _ : bench) {
            const auto begin = std::chrono::steady_clock::now();
            world.advance(1);
            if (!hung) world.settle();
            steps.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        }
        benchmark::DoNotOptimize(model.now());
        std::sort(steps.begin(), steps.end());
        bench.counters["median_us"] = steps[steps.size() / 2];
        bench.counters["p95_us"] = steps[steps.size() * 95 / 100];
    }
    Calendar::unpinCurrent();
}

void BM_StepWithEnforcer(benchmark::State& bench) { run(bench, false); }
void BM_StepWithEnforcerHung(benchmark::State& bench) { run(bench, true); }

BENCHMARK(BM_StepWithEnforcer)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StepWithEnforcerHung)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
