// The engine runs for every rule on every one-second step, and the state file is written after every
// change. Targets (median, Release build): Engine::status of one scheduled session ≤ 10 µs;
// blockingRules over 50 rules ≤ 300 µs; Store::save plus Store::loadChecked of 200 rules ≤ 10 ms.
#include "kit/engine/Engine.hpp"
#include "kit/model/Store.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using namespace corve;

const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin", "en_US");
    return calendar;
}

Date at(int day, int hour) { return berlin().settingTime(hour, 0, 0, berlin().date(2026, 12, day).value()).value(); }

Rule scheduledSession(int n) {
    Rule r;
    r.id = UUID::random();
    r.name = "Rule " + std::to_string(n);
    r.difficulty = n % 3 == 0 ? Difficulty::hardcore : Difficulty::harder;
    r.schedule = Schedule{{2, 3, 4, 5, 6}, TimeOfDay{9, 0}, TimeOfDay{17, 0}};
    return r;
}

// A realistic mix: scheduled sessions (some across midnight), time limits, open limits, one-offs;
// each with a few app and site targets and a run-time state.
AppState mixedState(int count) {
    AppState state;
    for (int n = 0; n < count; ++n) {
        Rule r = scheduledSession(n);
        RuleState s;
        switch (n % 5) {
        case 0: break;
        case 1:
            r.schedule->start = {22, 0};
            r.schedule->end = {6, 30};
            r.schedule->days = Schedule::everyDay();
            break;
        case 2:
            r.kind = RuleKind::timeLimit;
            r.difficulty = Difficulty::easy;
            s.limitReachedDay = DayKey{2026, 12, 9};
            break;
        case 3:
            r.kind = RuleKind::openLimit;
            s.opensUsed = 2;
            s.opensDay = DayKey{2026, 12, 9};
            s.unlockedUntil = at(9, 11);
            break;
        case 4:
            r.schedule.reset();
            r.endsAt = at(9, 14);
            s.breakUntil = at(9, 12);
            s.breaksTaken = 2;
            s.breaksDay = DayKey{2026, 12, 9};
            break;
        }
        r.targets.apps = {AppRule{"com.example.app" + std::to_string(n), AppRule::Level::block},
                          AppRule{"org.example.chat", AppRule::Level::limit}};
        r.targets.sites = {SiteRule::wholeSite("news" + std::to_string(n) + ".example.com"),
                           SiteRule::page("example.org/feed/" + std::to_string(n))};
        state.states[r.id] = s;
        state.rules.push_back(std::move(r));
    }
    state.settings.alwaysAllowed = std::vector<std::string>{"org.example.editor"};
    return state;
}

// One step a second, inside the weekday window (Wednesday noon) or outside it (Saturday noon).
void BM_EngineStatusScheduledSession(benchmark::State& state) {
    const Engine engine(berlin());
    const Rule rule = scheduledSession(1);
    const RuleState ruleState;
    const Date start = state.range(0) ? at(9, 12) : at(12, 12);
    Date now = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.status(rule, ruleState, now));
        now = now.adding(1);
        if (now.timeIntervalSince(start) > 600) now = start;
    }
}
BENCHMARK(BM_EngineStatusScheduledSession)->Arg(1)->Arg(0)->ArgName("inside");

void BM_BlockingRules50(benchmark::State& state) {
    const Engine engine(berlin());
    const AppState app = mixedState(50);
    const Date start = at(9, 12);
    Date now = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.blockingRules(app, now));
        now = now.adding(1);
        if (now.timeIntervalSince(start) > 600) now = start;
    }
}
BENCHMARK(BM_BlockingRules50)->Unit(benchmark::kMicrosecond);

// Real files in a temporary folder, each save synced to the disk.
void BM_StoreSaveAndLoad200(benchmark::State& state) {
    char pattern[] = "/tmp/corve-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    const Store store(folder / "state.json");
    const AppState app = mixedState(200);
    for (auto _ : state) {
        store.save(app);
        benchmark::DoNotOptimize(store.loadChecked());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(store.url));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StoreSaveAndLoad200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same in a folder that also holds the program's other files, quarantined copies and two
// leftover temporary files to sweep on every save: the sweep's directory read is in the figure.
void BM_StoreSaveAndLoad200CrowdedFolder(benchmark::State& state) {
    char pattern[] = "/tmp/corve-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    for (int i = 0; i < 100; ++i)
        std::ofstream(folder / ("state.damaged-" + std::to_string(1'700'000'000 + i) + ".json")) << "{}";
    for (const char* name : {"usage.json", "history.json", "holds.json", "guard.json", "clock.json", "crashes.log"})
        std::ofstream(folder / name) << "{}";
    const Store store(folder / "state.json");
    const AppState app = mixedState(200);
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(folder / ".state.json.AAAAAA") << "left";
        std::ofstream(folder / ".state.good.json.BBBBBB") << "left";
        state.ResumeTiming();
        store.save(app);
        benchmark::DoNotOptimize(store.loadChecked());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StoreSaveAndLoad200CrowdedFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
