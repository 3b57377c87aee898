#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// A queue that runs blocking work off the main loop, one task at a time, in submission order.
// Results go back to the main loop with RunLoop::post.
class SerialQueue {
public:
    using Task = std::function<void()>;

    virtual ~SerialQueue() = default;

    // Queues the task and returns at once. Safe from any thread.
    virtual void async(Task task) = 0;

    virtual const std::string& label() const = 0;
};

// Makes named serial queues. Every call gives a new, independent queue. Dropping the last
// reference to a queue lets it finish what it holds (however long that takes) and then end;
// the caller is never made to wait for a stuck task.
class QueueFactory {
public:
    virtual ~QueueFactory() = default;
    virtual std::shared_ptr<SerialQueue> makeQueue(const std::string& label) = 0;
};

} // namespace platform
