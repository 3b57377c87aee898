#pragma once

#include <functional>

#include "platform/Cancellation.hpp"

namespace platform {

// The main loop. Everything the model, the enforcer and the views do runs on it, and every
// callback of this layer is delivered through it, always on a later turn than the call that
// caused it.
class RunLoop {
public:
    using Task = std::function<void()>;

    virtual ~RunLoop() = default;

    // Runs the task on a later turn of the main loop. Safe from any thread; tasks posted from
    // one thread run in the order they were posted. The task, and everything it captures, is
    // run and destroyed on the main loop, never on the posting thread: a worker may post a
    // task holding the last reference to a main-thread object.
    virtual void post(Task task) = 0;

    // Runs the task once, about `seconds` from now (0 or less: on the next turns, after the
    // tasks already posted). Safe from any thread. Run and destroyed on the main loop, also
    // when cancelled.
    virtual TimerHandle postAfter(double seconds, Task task) = 0;

    // Runs the task every `interval` seconds until the handle is cancelled; the loop may move a
    // firing by up to `tolerance` seconds to coalesce wake-ups. Safe from any thread. Run and
    // destroyed on the main loop.
    virtual TimerHandle repeating(double interval, double tolerance, Task task) = 0;

    // Whether the caller is on the main loop's thread.
    virtual bool isMainThread() const = 0;
};

} // namespace platform
