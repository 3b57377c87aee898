#include "platform/linux/QtRunLoop.hpp"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace platform::linux_backend {
namespace {

int milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2'000'000'000.0));
}

} // namespace

QtRunLoop::QtRunLoop() : context_(std::make_unique<QObject>()) {}

QtRunLoop::~QtRunLoop() = default;

void QtRunLoop::post(Task task) { QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection); }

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
