// The model's one-second step with the browser half of the enforcer: 50 rules (each also blocking a
// site), 100 running apps and 20 tabs in three scripted browsers, on the simulation; once as it is,
// once with every queue hung. And one 20-tab scan result, parsed and handled.
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/enforcement/tests/EnforcerWorld.hpp"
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
using platform::ScriptValue;

const std::vector<std::string> kBrowsers = {"com.google.Chrome", "com.apple.Safari", "com.brave.Browser"};

// A tab list of `count` tabs in one window; every fifth on a blocked site.
ScriptValue tabList(int count, int offset) {
    ScriptValue::List urls, loading;
    for (int i = 0; i < count; ++i) {
        const int n = offset + i;
        urls.push_back(ScriptValue::text(n % 5 == 0 ? "https://site" + std::to_string(n % 50) + ".example/page"
                                                    : "https://docs" + std::to_string(n) + ".example/a/b?q=1"));
        loading.push_back(ScriptValue::boolean(false));
    }
    const auto window = ScriptValue::list(
        {ScriptValue::integer(1), ScriptValue::integer(1), ScriptValue::list(urls), ScriptValue::list(loading)});
    return ScriptValue::list({ScriptValue::list({window}), ScriptValue::integer(0)});
}

void step(benchmark::State& bench, bool hung) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    {
        platform::sim::SimWorld world;
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        auto state = corve::bench::fiftyRules(world.clocks.now(), 2, 1);
        for (std::size_t i = 0; i < state.rules.size(); ++i)
            state.rules[i].targets.sites.push_back(
                SiteRule{"site" + std::to_string(i) + ".example", SiteRule::Level::wholeSite()});
        Store(folder / "state.json").save(state);
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        for (int i = 0; i < 100; ++i)
            world.workspace.launch(
                {.bundleID = "com.example.app" + std::to_string(i), .name = "App", .launchedSecondsAgo = 600.0});
        const int counts[] = {7, 7, 6};
        for (std::size_t b = 0; b < kBrowsers.size(); ++b) {
            const auto list = tabList(counts[b], static_cast<int>(b) * 7);
            world.scripts.browser(kBrowsers[b]).respond = [list](const std::string& source) {
                // Redirects change nothing: the same tabs come back, so every scan has work to do.
                if (source.find("set t to tab ") != std::string::npos)
                    return platform::ScriptOutcome(ScriptValue::boolean(false));
                return platform::ScriptOutcome(list);
            };
            const auto pid = world.workspace.launch({.bundleID = kBrowsers[b], .name = "Browser"});
            if (b == 0) world.workspace.userActivates(pid);
        }
        world.runLoop.runPending();

        Enforcer::Links links;
        links.print = [](std::string_view) {};
        MacModel::Services services;
        services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        services.makeEnforcer = Enforcer::factory(world.platform(), links);
        MacModel model(world.platform(), services);
        model.markStarted();
        model.evaluate();
        // Permissions known before measuring.
        world.advance(1);
        world.settle();
        world.advance(1);
        world.settle();

        corve::bench::timeSteps(bench, [&] {
            world.advance(1);
            if (!hung) world.settle();
        });
        benchmark::DoNotOptimize(model.now());
    }
    Calendar::unpinCurrent();
}

void BM_StepWithBrowsers(benchmark::State& bench) { step(bench, false); }
void BM_StepWithBrowsersHung(benchmark::State& bench) { step(bench, true); }

// One browser's 20-tab list from the runner's answer to the handled tabs.
void BM_TwentyTabScanResult(benchmark::State& bench) {
    corve::testing::EnforcerWorld w;
    for (int i = 0; i < 50; ++i)
        w.host.state.rules.push_back(corve::testing::siteSession(w.wall(), "site" + std::to_string(i) + ".example"));
    auto& enforcer = w.started();
    enforcer.tick();
    const ScriptRunner::Result answer = tabList(20, 1);
    for (auto _ : bench) {
        Enforcer::ScanProgress scan{1, false};
        enforcer.handleTabList(BrowserScripts::browserTabs(answer, "com.google.Chrome", false), "com.google.Chrome",
                               std::nullopt, scan);
        benchmark::DoNotOptimize(scan);
        // The redirects it sent run outside the timing, so that undrained queues do not pile up.
        bench.PauseTiming();
        w.settle();
        w.world.queues.drainAll();
        bench.ResumeTiming();
    }
    w.world.queues.shutdown();
}

BENCHMARK(BM_StepWithBrowsers)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StepWithBrowsersHung)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TwentyTabScanResult)->Unit(benchmark::kMicrosecond);

} // namespace
