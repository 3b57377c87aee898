#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/linux/QtRunLoop.hpp"

using platform::linux_backend::QtRunLoop;

namespace {

QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "platform_runloop_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

constexpr int kBatch = 1000;

// A worker posts a batch of tasks, each holding a small capture as a completion would, while
// the main loop runs them: the whole hand-off, per task.
void BM_PostFromWorkerAndRun(benchmark::State& state) {
    qtApp();
    QtRunLoop loop;
    for (auto _ : state) {
        std::atomic<int> ran{0};
        std::thread worker([&] {
            for (int i = 0; i < kBatch; ++i) {
                auto capture = std::make_shared<int>(i);
                loop.post([&ran, capture = std::move(capture)] { ran.fetch_add(1, std::memory_order_relaxed); });
            }
        });
        while (ran.load(std::memory_order_relaxed) < kBatch) QCoreApplication::processEvents();
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostFromWorkerAndRun)->Unit(benchmark::kMicrosecond);

// The worker's side alone: what one post costs the posting thread.
void BM_PostCallOnWorker(benchmark::State& state) {
    qtApp();
    QtRunLoop loop;
    for (auto _ : state) {
        double seconds = 0;
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBatch; ++i) {
                auto capture = std::make_shared<int>(i);
                loop.post([capture = std::move(capture)] { benchmark::DoNotOptimize(*capture); });
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        worker.join();
        state.SetIterationTime(seconds);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostCallOnWorker)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
