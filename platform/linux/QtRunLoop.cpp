#include "platform/linux/QtRunLoop.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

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

QtRunLoop::QtRunLoop() : context_(std::make_unique<QObject>()), timers_(std::make_unique<Timers>()) {}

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

namespace {

// Where a timer made on the main loop is found again when its handle is cancelled: a cancelled
// timer is stopped, not left to wake the loop for nothing when it falls due.
struct TimerSlot {
    QPointer<QTimer> timer;
};

std::function<void()> stopper(const std::shared_ptr<TimerSlot>& slot, QThread* main) {
    return [slot, main] {
        // Qt stops a timer on its own thread only; elsewhere the token alone keeps the task back.
        if (QThread::currentThread() != main) return;
        if (QTimer* timer = slot->timer.data()) {
            slot->timer.clear();
            timer->stop();
            timer->deleteLater(); // it may be the timer whose task is running
        }
    };
}

} // namespace

// The one-shot timers of the main loop, by Qt's timer id on one object: a frame's timer costs no
// timer object, and no posted event to delete one once it has fired.
class QtRunLoop::Timers final : public QObject {
public:
    // Starts a timer of `ms` for `task`, its id kept in `id` until it fires (Qt gives a fired
    // timer's id to later ones): 0 when Qt had none to give.
    void start(int ms, CancellationToken token, Task task, std::shared_ptr<int> id) {
        const int started = startTimer(ms, Qt::PreciseTimer);
        *id = started;
        if (started != 0) tasks_.emplace(started, Pending{std::move(token), std::move(task), std::move(id)});
    }
    // Stops the timer `id`; its task goes here, unrun.
    void stop(int id) {
        if (tasks_.erase(id) > 0) killTimer(id);
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const int id = event->timerId();
        auto found = tasks_.find(id);
        if (found == tasks_.end()) return;
        killTimer(id);
        // Out of the table before it runs: the task may start or stop timers.
        Pending pending = std::move(found->second);
        tasks_.erase(found);
        *pending.id = 0;
        if (!pending.token.isCancelled()) pending.task();
    }

private:
    struct Pending {
        CancellationToken token;
        Task task;
        std::shared_ptr<int> id;
    };
    std::unordered_map<int, Pending> tasks_;
};

QtRunLoop::~QtRunLoop() = default;

TimerHandle QtRunLoop::postAfter(double seconds, Task task) {
    CancellationToken token;
    const int ms = milliseconds(seconds);
    // The timer's id once it runs on the main loop (0 until then, and once it has fired).
    auto id = std::make_shared<int>(0);
    QPointer<Timers> timers(timers_.get());
    onMain([timers, token, ms, id, task = std::move(task)]() mutable {
        if (token.isCancelled() || !timers) return;
        timers->start(ms, token, std::move(task), id);
    });
    QThread* main = context_->thread();
    return TimerHandle(token, [timers, id, main] {
        // Qt stops a timer on its own thread only; elsewhere the token alone keeps the task back.
        if (QThread::currentThread() != main || !timers || *id == 0) return;
        timers->stop(std::exchange(*id, 0));
    });
}

TimerHandle QtRunLoop::repeating(double interval, double tolerance, Task task) {
    CancellationToken token;
    const int ms = std::max(1, milliseconds(interval));
    // A coarse timer may move a firing by up to 5 % of its interval.
    const auto type = tolerance >= 0.05 * interval ? Qt::CoarseTimer : Qt::PreciseTimer;
    auto slot = std::make_shared<TimerSlot>();
    auto context = context_.get();
    onMain([context, token, ms, type, slot, task = std::move(task)]() mutable {
        if (token.isCancelled()) return;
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
        slot->timer = timer;
        timer->start();
    });
    return TimerHandle(token, stopper(slot, context->thread()));
}

bool QtRunLoop::isMainThread() const { return QThread::currentThread() == context_->thread(); }

} // namespace platform::linux_backend
