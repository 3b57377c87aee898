/*
 * Runs tasks one at a time, in the order they were added, on a detached worker thread. Queue
 * object and worker share the state through a shared_ptr, so the worker can drain what is left
 * after the queue object is gone.
 */
#include "platform/linux/ThreadQueues.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::linux_backend {

struct ThreadSerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool closing = false;
};

ThreadSerialQueue::ThreadSerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
    // Captures the state, not this, which may be destroyed first. Linux limits thread names to 15
    // characters and rejects longer ones.
    std::thread worker([state = state_, name = label_.substr(0, 15)] {
        ::pthread_setname_np(::pthread_self(), name.c_str());
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->closing || !state->tasks.empty(); });
            if (state->tasks.empty()) return; // closing and drained
            auto task = std::move(state->tasks.front());
            state->tasks.pop_front();
            // Unlocked while the task runs, so that it may call async on its own queue.
            lock.unlock();
            task();
            // Destroyed before locking again: what the task captured may call async or drop the
            // queue in its destructor, and both take this mutex.
            task = nullptr;
            lock.lock();
        }
    });
    worker.detach();
}

ThreadSerialQueue::~ThreadSerialQueue() {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->wake.notify_all();
}

void ThreadSerialQueue::async(Task task) {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    state_->wake.notify_one();
}

std::shared_ptr<SerialQueue> ThreadQueueFactory::makeQueue(const std::string& label) {
    return std::make_shared<ThreadSerialQueue>(label);
}

} // namespace platform::linux_backend
