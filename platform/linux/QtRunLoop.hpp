#pragma once

#include <memory>

#include "platform/RunLoop.hpp"

class QObject;

namespace platform::linux_backend {

// The main loop on Qt's event loop. Create it on the thread that runs the QCoreApplication
// (or QApplication); tasks posted after it is gone are dropped. A task that runs is also
// destroyed on the main loop, whichever thread posted it.
class QtRunLoop : public RunLoop {
public:
    QtRunLoop();
    ~QtRunLoop() override;

    void post(Task task) override;
    TimerHandle postAfter(double seconds, Task task) override;
    TimerHandle repeating(double interval, double tolerance, Task task) override;
    bool isMainThread() const override;

private:
    class Timers;
    void onMain(Task task);
    std::unique_ptr<QObject> context_;
    std::unique_ptr<Timers> timers_;
};

} // namespace platform::linux_backend
