// The one-second step meters a sample into today's record, and the dashboard then asks the history
// for the usual screen time, the time given back, the streaks and this week's focus. Target for one
// whole step over a full 120-day history: ≤ 20 µs (median, Release build).
#include "kit/engine/History.hpp"
#include "kit/engine/Milestones.hpp"
#include "kit/engine/UsageLedger.hpp"
#include "kit/foundation/Calendar.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace corve;

Date at(const Calendar& cal, int y, int m, int d, int h) {
    return cal.settingTime(h, 0, 0, cal.date(y, m, d).value()).value();
}

// 120 finished days before 2026-12-14, every one a good day (so the streak walks reach back through
// all of them), each with 30 apps and 20 hosts of use.
History fullHistory(const Calendar& cal) {
    History h;
    DayKey key = DayKey{2026, 12, 14}.adding(-History::retainedDays, cal);
    for (std::int64_t i = 0; i < History::retainedDays; ++i, key = key.adding(1, cal)) {
        Usage u(key);
        for (int a = 0; a < 30; ++a) u.apps["com.example.app" + std::to_string(a)] = 60.0 * (a + 1);
        for (int s = 0; s < 20; ++s) u.domains["site" + std::to_string(s) + ".example.com"] = 30.0 * (s + 1);
        for (std::size_t hour = 8; hour < 22; ++hour) u.hourly[hour] = 900;
        u.focus = 1800;
        u.blocksKept = 1;
        h.record(u, cal);
    }
    return h;
}

struct Step {
    Calendar cal{"Europe/Berlin"};
    History history = fullHistory(cal);
    UsageLedger ledger{Usage(DayKey{2026, 12, 14})};
    ActivitySample sample{std::string("org.mozilla.firefox"), std::string("news.example.com"), false, 3, false};
    UsageLedger::DistractingPredicate distracting = [](const std::string& app, const std::optional<std::string>&) {
        return app == "org.mozilla.firefox";
    };
    Date start = at(cal, 2026, 12, 14, 10);
    Date now = start;

    void advance() {
        now = now.adding(1);
        if (now.timeIntervalSince(start) > 3600) now = start; // stay within the day
    }
};

void BM_MeteringStep(benchmark::State& state) {
    Step s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.ledger.record(s.sample, 1.0, s.now, s.cal, s.distracting));
        const Usage& today = s.ledger.today;
        benchmark::DoNotOptimize(s.history.givenBack(today, s.now, s.cal));
        benchmark::DoNotOptimize(s.history.usualScreenTime(s.now, s.cal));
        benchmark::DoNotOptimize(s.history.daysUntilUsual(today.day));
        benchmark::DoNotOptimize(s.history.currentStreak(today, s.cal));
        benchmark::DoNotOptimize(s.history.bestStreak(today, s.cal));
        benchmark::DoNotOptimize(s.history.focus(s.now, today, s.cal));
        benchmark::DoNotOptimize(s.history.totalFocus(today));
        benchmark::DoNotOptimize(CorveScore::score(today));
        s.advance();
    }
}
BENCHMARK(BM_MeteringStep);

// The parts on their own.
void BM_LedgerRecord(benchmark::State& state) {
    Step s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.ledger.record(s.sample, 1.0, s.now, s.cal, s.distracting));
        s.advance();
    }
}
BENCHMARK(BM_LedgerRecord);

void BM_UsualScreenTime(benchmark::State& state) {
    Step s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.history.usualScreenTime(s.now, s.cal));
        s.advance();
    }
}
BENCHMARK(BM_UsualScreenTime);

void BM_CurrentStreak(benchmark::State& state) {
    Step s;
    for (auto _ : state) benchmark::DoNotOptimize(s.history.currentStreak(s.ledger.today, s.cal));
}
BENCHMARK(BM_CurrentStreak);

void BM_BestStreak(benchmark::State& state) {
    Step s;
    for (auto _ : state) benchmark::DoNotOptimize(s.history.bestStreak(s.ledger.today, s.cal));
}
BENCHMARK(BM_BestStreak);

void BM_DayLookup(benchmark::State& state) {
    Step s;
    DayKey key = DayKey{2026, 12, 14}.adding(-60, s.cal);
    for (auto _ : state) benchmark::DoNotOptimize(s.history.day(key));
}
BENCHMARK(BM_DayLookup);

// Drawn when the week view or the milestones screen is shown, not every second.
void BM_Week(benchmark::State& state) {
    Step s;
    for (auto _ : state) benchmark::DoNotOptimize(s.history.week(s.now, s.ledger.today, s.cal));
}
BENCHMARK(BM_Week);

void BM_Milestones(benchmark::State& state) {
    Step s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Milestones::streaks(s.history, s.ledger.today, s.cal));
        benchmark::DoNotOptimize(Milestones::focus(s.history, s.ledger.today));
    }
}
BENCHMARK(BM_Milestones);

} // namespace
