#pragma once
// The beat that animations advance on. A window asks for a frame when something on it moves;
// the clock ticks on the run loop while frames are wanted and stops when none are, so an idle
// window costs nothing. Tests drive it by hand with tick().

#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class FrameClock {
public:
    using Observer = std::function<void(double time)>;

    // Ticks on `loop` every `interval` seconds while frames are wanted; `now` gives the time
    // in seconds on a monotonic clock.
    FrameClock(platform::RunLoop& loop, std::function<double()> now, double interval = 1.0 / 60);
    // A clock that ticks only when tick() is called.
    FrameClock();
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Called on every frame with the frame's time, until the subscription goes.
    platform::Subscription onFrame(Observer observer);

    // Asks for one more frame. Observers that still move ask again on each frame.
    void requestFrame();
    // Asks for one frame at `time` (on the clock's own time), not sooner, and not sooner than an
    // interval after the last frame: one wake-up then, not a tick on every interval until it is
    // due. An earlier request wins.
    void requestFrameAt(double time);
    bool wantsFrame() const { return requested_ || dueAt_.has_value(); }

    // A paused clock (its window hidden or fully covered) keeps the request and delivers no
    // frames until resumed.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

    // Delivers the requested frame at `time`; returns whether a frame was delivered.
    bool tick(double time);
    // The time of the last delivered frame.
    double lastFrameTime() const { return lastTime_; }

private:
    struct Entry {
        Observer observer;
        bool alive = true;
    };
    void schedule();
    void scheduleDue();

    platform::RunLoop* loop_ = nullptr;
    std::function<double()> now_;
    double interval_ = 1.0 / 60;
    std::vector<std::shared_ptr<Entry>> observers_;
    platform::TimerHandle timer_;
    platform::TimerHandle dueTimer_;
    std::optional<double> dueAt_;
    bool timerRunning_ = false;
    bool requested_ = false;
    bool paused_ = false;
    double lastTime_ = 0;
    platform::Lifetime lifetime_;
};

} // namespace ui
