#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

// A flag shared between whoever starts work and whoever may call it off.
// Cancelling is a request: work in flight checks the token and stops at its next step.
// Copies share the flag; safe to use from any thread.
class CancellationToken {
public:
    CancellationToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { flag_->store(true, std::memory_order_release); }
    bool isCancelled() const { return flag_->load(std::memory_order_acquire); }

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) { return a.flag_ == b.flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// The handle of a scheduled main-loop item or a repeating timer. Cancelling stops it from
// running (again); dropping the handle does not. Cancel on the main thread.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(CancellationToken token) : token_(std::move(token)), valid_(true) {}
    // `stop` also takes the item off the loop's clock, so that it no longer wakes the loop; it
    // may run more than once (each copy of the handle may cancel).
    TimerHandle(CancellationToken token, std::function<void()> stop)
        : token_(std::move(token)), stop_(std::move(stop)), valid_(true) {}

    void cancel() const {
        if (!valid_) return;
        token_.cancel();
        if (stop_) stop_();
    }
    bool isCancelled() const { return !valid_ || token_.isCancelled(); }

private:
    CancellationToken token_;
    std::function<void()> stop_;
    bool valid_ = false;
};

// Keeps an observer registered while it lives; destroying or resetting it unregisters.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

} // namespace platform
