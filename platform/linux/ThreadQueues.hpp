#pragma once

#include <memory>
#include <string>

#include "platform/SerialQueue.hpp"

namespace platform::linux_backend {

// A serial queue on its own thread. When the queue is dropped, its thread finishes the tasks
// it holds and ends by itself; nobody waits for it.
class ThreadSerialQueue : public SerialQueue {
public:
    explicit ThreadSerialQueue(std::string label);
    ~ThreadSerialQueue() override;

    void async(Task task) override;
    const std::string& label() const override { return label_; }

    struct State;

private:
    std::string label_;
    std::shared_ptr<State> state_;
};

class ThreadQueueFactory : public QueueFactory {
public:
    std::shared_ptr<SerialQueue> makeQueue(const std::string& label) override;
};

} // namespace platform::linux_backend
