#pragma once
// The beat that animations advance on. A window asks for a frame when something on it moves;
// the clock ticks on the run loop while frames are wanted and stops when none are, so an idle
// window costs nothing. Tests drive it by hand with tick().
//
// One timer at most waits on the loop, for the earliest frame wanted: frames asked for at once
// and frames asked for at a time share it, and a frame keeps an interval from the last one.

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

    // Asks for one more frame: at once, but not sooner than an interval after the last frame.
    // Observers that still move ask again on each frame.
    void requestFrame();
    // Asks for one frame at `time` (on the clock's own time), not sooner, and not sooner than an
    // interval after the last frame: one wake-up then, not a tick on every interval until it is
    // due. An earlier request wins.
    void requestFrameAt(double time);
    bool wantsFrame() const { return requested_ || dueAt_.has_value(); }

    // Said by an observer during a frame that put nothing on screen (a light's step, whose
    // picture comes later): a frame asked for once this one is over need not keep an interval
    // from it, so that the picture is shown in the same wake-up. Not when this frame itself
    // came early, or asked for another one within an interval: frames never come faster than
    // two an interval.
    void nothingShown();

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
    // The one timer, for the earliest frame wanted (none while paused or nothing is wanted).
    void schedule();
    double now() const;
    double earliestAfterLast() const;

    platform::RunLoop* loop_ = nullptr;
    std::function<double()> now_;
    double interval_ = 1.0 / 60;
    std::vector<std::shared_ptr<Entry>> observers_;
    platform::TimerHandle timer_;
    std::optional<double> timerAt_; // when the timer fires, while one waits
    bool timerForDue_ = false;      // it waits for dueAt_
    std::optional<double> dueAt_;
    bool requested_ = false;
    bool paused_ = false;
    double lastTime_ = 0;
    bool delivered_ = false;
    std::optional<double> pacedFrom_; // the frame the next one keeps an interval from
    // While a frame is delivered: whether it was early, said it showed nothing, or asked for
    // another within an interval.
    bool ticking_ = false;
    double tickTime_ = 0;
    bool shownNothing_ = false;
    bool askedSoon_ = false;
    platform::Lifetime lifetime_;
};

} // namespace ui
