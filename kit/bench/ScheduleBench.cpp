// Window searches run for every rule on every one-second step; targets: windowContaining ≤ 5 µs,
// nextWindow ≤ 20 µs (median, Release build).
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Schedule.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace corve;

const Schedule fridayNight{{6}, TimeOfDay{22, 0}, TimeOfDay{2, 0}};

Date at(const Calendar& cal, int y, int m, int d, int h) {
    return cal.settingTime(h, 0, 0, cal.date(y, m, d).value()).value();
}

// The instants a step meets: inside the window after midnight, and a weekday far from it.
void BM_WindowContaining(benchmark::State& state) {
    const Calendar berlin("Europe/Berlin");
    const Date t = state.range(0) ? at(berlin, 2026, 12, 12, 1) : at(berlin, 2026, 12, 9, 15);
    Date now = t;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fridayNight.windowContaining(now, berlin));
        now = now.adding(1); // the next step, a second later
        if (now.timeIntervalSince(t) > 600) now = t;
    }
}
BENCHMARK(BM_WindowContaining)->Arg(1)->Arg(0)->ArgName("inside");

void BM_NextWindow(benchmark::State& state) {
    const Calendar berlin("Europe/Berlin");
    // Saturday 01:00 (inside: the next window is a week on, all eight days searched) or Wednesday.
    const Date t = state.range(0) ? at(berlin, 2026, 12, 12, 1) : at(berlin, 2026, 12, 9, 15);
    Date now = t;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fridayNight.nextWindow(now, berlin));
        now = now.adding(1);
        if (now.timeIntervalSince(t) > 600) now = t;
    }
}
BENCHMARK(BM_NextWindow)->Arg(1)->Arg(0)->ArgName("inside");

// A fresh copy per call, as when each text reads the user's current calendar anew.
void BM_WindowContainingFreshCalendar(benchmark::State& state) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    const Date t = at(Calendar::current(), 2026, 12, 12, 1);
    for (auto _ : state) benchmark::DoNotOptimize(fridayNight.windowContaining(t, Calendar::current()));
    Calendar::unpinCurrent();
}
BENCHMARK(BM_WindowContainingFreshCalendar);

} // namespace
