#pragma once
// Times each iteration's step on its own and reports the median and 95th percentile, so a slow
// step now and then (a save synced to disk) does not hide the typical one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace corve::bench {

template <typename Step>
void timeSteps(benchmark::State& bench, Step&& step) {
    std::vector<double> steps;
    steps.reserve(1 << 16);
    for (auto _ : bench) {
        const auto begin = std::chrono::steady_clock::now();
        step();
        steps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    if (steps.empty()) return;
    std::sort(steps.begin(), steps.end());
    bench.counters["median_us"] = steps[steps.size() / 2];
    bench.counters["p95_us"] = steps[steps.size() * 95 / 100];
}

} // namespace corve::bench
