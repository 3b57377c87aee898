#include "platform/linux/QtRunLoop.hpp"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

#if defined(CORVE_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform::linux_backend {
namespace {

int milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2'000'000'000.0));
}

// Qt's event queue is not instrumented: without these the sanitizer sees no order between what a
// thread did before posting and what the task then does on the main loop.
// One point for every loop: the task itself cannot be read before the acquire.
#if defined(CORVE_TSAN)
char handOffPoint;
#endif

void handOff() {
#if defined(CORVE_TSAN)
    __tsan_release(&handOffPoint);
#endif
}

void takeOver() {
#if defined(CORVE_TSAN)
    __tsan_acquire(&handOffPoint);
#endif
}

} // namespace

QtRunLoop::QtRunLoop() : context_(std::make_unique<QObject>()) {}

QtRunLoop::~QtRunLoop() = default;

namespace {

// A posted task on its way to the main loop. Each copy Qt makes (the last one inside its queued
// call) is handed off once written; Qt may destroy the emptied shell on the posting thread after
// the main loop ran it, so the sanitizer is told that the shell's last use comes after the run.
struct Posted {
    RunLoop::Task task;

    explicit Posted(RunLoop::Task posted) : task(std::move(posted)) { handOff(); }
    Posted(Posted&& other) noexcept : task(std::move(other.task)) { handOff(); }
    Posted& operator=(Posted&&) = delete;
    ~Posted() { takeOver(); }
};

} // namespace

void QtRunLoop::post(Task task) {
    // Qt keeps its own reference to the queued call and may drop it on the posting thread after
    // the main loop already ran it: the task is taken out and destroyed here, on the main loop,
    // so that nothing it captures dies on a worker.
    QMetaObject::invokeMethod(
        context_.get(),
        [posted = Posted(std::move(task))]() mutable {
            takeOver();
            Task local;
            local.swap(posted.task);
            local();
            handOff();
        },
        Qt::QueuedConnection);
}

void QtRunLoop::onMain(Task task) {
    if (isMainThread())
        task();
    else
        post(std::move(task));
}

TimerHandle QtRunLoop::postAfter(double seconds, Task task) {
    CancellationToken token;
    const int ms = milliseconds(seconds);
    auto context = context_.get();
    onMain([context, token, ms, task = std::move(task)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, context, [token, task = std::move(task)] {
            if (!token.isCancelled()) task();
        });
    });
    return TimerHandle(token);
}

TimerHandle QtRunLoop::repeating(double interval, double tolerance, Task task) {
    CancellationToken token;
    const int ms = std::max(1, milliseconds(interval));
    // A coarse timer may move a firing by up to 5 % of its interval.
    const auto type = tolerance >= 0.05 * interval ? Qt::CoarseTimer : Qt::PreciseTimer;
    auto context = context_.get();
    onMain([context, token, ms, type, task = std::move(task)]() mutable {
        auto timer = new QTimer(context);
        timer->setTimerType(type);
        timer->setInterval(ms);
        QObject::connect(timer, &QTimer::timeout, context, [timer, token, task = std::move(task)] {
            if (token.isCancelled()) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            task();
        });
        timer->start();
    });
    return TimerHandle(token);
}

bool QtRunLoop::isMainThread() const { return QThread::currentThread() == context_->thread(); }

} // namespace platform::linux_backend
