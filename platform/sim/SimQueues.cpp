/*
 * Runs queued work on real threads, yet step by step under the caller's control. async only stores
 * a task; drain sets runRequested and sleeps until the worker clears it, which happens when the
 * deque is empty or a task parks in SimHang::wait. The mutex, condition variable and mode in State
 * carry this handover between the two threads. A parked task goes on only after release and then
 * another drain of its queue.
 */
#include "platform/sim/SimQueues.hpp"

namespace platform::sim {

struct SimHang::State {
    std::mutex mutex;
    bool released = false;
};

struct SimSerialQueue::State {
    enum class Mode { idle, running, blocked };

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> tasks;
    Mode mode = Mode::idle;
    bool runRequested = false;
    bool shutdown = false;
    bool held = false;
    std::size_t finished = 0;
    std::shared_ptr<SimHang::State> blockedOn;
};

namespace {
// Set by each worker for itself and null on other threads, which is how SimHang::wait tells
// whether it may park.
thread_local SimSerialQueue::State* currentQueue = nullptr;

bool hangReleased(const std::shared_ptr<SimHang::State>& hang) {
    std::lock_guard lock(hang->mutex);
    return hang->released;
}
} // namespace

SimHang::SimHang() : state_(std::make_shared<State>()) {}

void SimHang::wait() const {
    auto* queue = currentQueue;
    if (!queue || isReleased()) return;
    std::unique_lock lock(queue->mutex);
    queue->mode = SimSerialQueue::State::Mode::blocked;
    queue->blockedOn = state_;
    // Clearing the request is what ends the waiting drain, although the task has not finished.
    queue->runRequested = false;
    queue->changed.notify_all();
    // Resume only when released and a drain asks the queue to run again.
    queue->changed.wait(lock, [&] { return !queue->shutdown && queue->runRequested && hangReleased(state_); });
    queue->blockedOn.reset();
    queue->mode = SimSerialQueue::State::Mode::running;
}

// Only sets the flag and wakes nobody; the parked thread looks at it when the next drain notifies.
void SimHang::release() const {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
}

bool SimHang::isReleased() const { return hangReleased(state_); }

SimSerialQueue::SimSerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
    // Captures the state rather than this, so a detached thread keeps its mutex and condition
    // after the queue is gone.
    worker_ = std::thread([state = state_] {
        currentQueue = state.get();
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->changed.wait(lock, [&] { return state->shutdown || state->runRequested; });
            if (state->shutdown) return;
            // Only an empty deque ends the pass, so tasks that running tasks add belong to the
            // same drain.
            if (state->tasks.empty()) {
                state->runRequested = false;
                state->mode = State::Mode::idle;
                state->changed.notify_all();
                continue;
            }
            auto task = std::move(state->tasks.front());
            state->tasks.pop_front();
            state->mode = State::Mode::running;
            lock.unlock();
            task();
            // Destroys what the task captured while the mutex is free, so a destructor there may
            // call async on this same queue.
            task = nullptr;
            lock.lock();
            ++state->finished;
        }
    });
}

SimSerialQueue::~SimSerialQueue() {
    bool blocked = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->shutdown = true;
        blocked = state_->mode == State::Mode::blocked;
        state_->changed.notify_all();
    }
    // A task stopped at a hang never resumes: its thread stays parked (it shares the state) and
    // ends with the process, so that it never runs on into objects the test already destroyed.
    if (blocked)
        worker_.detach();
    else
        worker_.join();
}

void SimSerialQueue::async(Task task) {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
}

std::size_t SimSerialQueue::drain() {
    std::unique_lock lock(state_->mutex);
    if (state_->mode == State::Mode::blocked && !hangReleased(state_->blockedOn)) return 0;
    if (state_->mode != State::Mode::blocked && state_->tasks.empty()) return 0;
    // With three tasks of which the second hangs, the first drain returns 1. After release the
    // next drain returns 2: the resumed task and the third.
    const auto before = state_->finished;
    state_->runRequested = true;
    state_->changed.notify_all();
    state_->changed.wait(lock, [&] { return !state_->runRequested; });
    return state_->finished - before;
}

std::size_t SimSerialQueue::pendingCount() const {
    std::lock_guard lock(state_->mutex);
    // A running or stopped task has already left the deque and is not counted.
    return state_->tasks.size();
}

bool SimSerialQueue::isHung() const {
    std::lock_guard lock(state_->mutex);
    return state_->mode == State::Mode::blocked;
}

void SimSerialQueue::setHeld(bool held) {
    std::lock_guard lock(state_->mutex);
    state_->held = held;
}

bool SimSerialQueue::isHeld() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
}

std::shared_ptr<SerialQueue> SimQueueFactory::makeQueue(const std::string& label) {
    auto queue = std::make_shared<SimSerialQueue>(label);
    queues_.push_back(queue);
    return queue;
}

std::vector<std::shared_ptr<SimSerialQueue>> SimQueueFactory::queues(const std::string& label) const {
    std::vector<std::shared_ptr<SimSerialQueue>> result;
    for (const auto& queue : queues_)
        if (queue->label() == label) result.push_back(queue);
    return result;
}

std::size_t SimQueueFactory::drainAll() {
    std::size_t finished = 0;
    // Index loop: a task may create a new queue while we drain.
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        // Copied because a task that makes a queue may reallocate the vector while this one
        // drains.
        auto queue = queues_[i];
        if (!queue->isHeld()) finished += queue->drain();
    }
    return finished;
}

} // namespace platform::sim
