#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialQueue.hpp"

namespace platform::sim {

// A point where simulated blocking work stops until the test releases it: a browser that
// never answers, an accessibility call that hangs. Copies share the same gate.
class SimHang {
public:
    SimHang();
    // Called inside a task of a simulated queue: the task stops here, the queue counts as hung
    // and the test carries on. Returns at once when already released or when not on such a queue.
    void wait() const;
    // Lets the stopped task go on at the next drain of its queue.
    void release() const;
    bool isReleased() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A serial queue whose tasks run only when the test drains it. Each queue runs its tasks on its
// own thread, but only while the draining test thread waits, so exactly one thread runs at a time.
class SimSerialQueue : public SerialQueue {
public:
    explicit SimSerialQueue(std::string label);
    ~SimSerialQueue() override;

    void async(Task task) override;
    const std::string& label() const override { return label_; }

    // Runs queued tasks in order until none is left or one stops at an unreleased SimHang.
    // Returns how many tasks finished.
    std::size_t drain();
    std::size_t pendingCount() const;
    // A task is stopped at a SimHang.
    bool isHung() const;
    // A held queue is skipped by SimWorld's drains (as if its thread never got to run).
    void setHeld(bool held);
    bool isHeld() const;

    struct State;

private:
    std::string label_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

class SimQueueFactory : public QueueFactory {
public:
    std::shared_ptr<SerialQueue> makeQueue(const std::string& label) override;

    // Every queue made so far, oldest first (the factory keeps them alive until the world ends,
    // so that work left on an abandoned queue can still be drained).
    std::vector<std::shared_ptr<SimSerialQueue>> queues(const std::string& label) const;
    const std::vector<std::shared_ptr<SimSerialQueue>>& all() const { return queues_; }

    // Drains every queue that is not held, once, in creation order; returns the tasks finished.
    std::size_t drainAll();
    // Stops every queue (a task stopped at a hang stays parked for good).
    void shutdown() { queues_.clear(); }

private:
    std::vector<std::shared_ptr<SimSerialQueue>> queues_;
};

} // namespace platform::sim
