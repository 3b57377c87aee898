#include "ui/motion/FrameClock.hpp"

#include <algorithm>

namespace ui {

FrameClock::FrameClock(platform::RunLoop& loop, std::function<double()> now, double interval)
    : loop_(&loop), now_(std::move(now)), interval_(interval > 0 ? interval : 1.0 / 60) {}

FrameClock::FrameClock() = default;

FrameClock::~FrameClock() {
    // Callbacks that outlive the clock stop here, before its members go.
    lifetime_.renew();
    timer_.cancel();
    dueTimer_.cancel();
}

platform::Subscription FrameClock::onFrame(Observer observer) {
    auto entry = std::make_shared<Entry>(Entry{std::move(observer), true});
    observers_.push_back(entry);
    return platform::Subscription([this, clock = lifetime_.watch(), weak = std::weak_ptr<Entry>(entry)] {
        auto e = weak.lock();
        if (!e) return;
        e->alive = false;
        if (clock.alive()) std::erase_if(observers_, [&](const auto& o) { return o.get() == e.get(); });
    });
}

void FrameClock::requestFrame() {
    requested_ = true;
    schedule();
}

void FrameClock::requestFrameAt(double time) {
    if (dueAt_ && *dueAt_ <= time) return;
    dueAt_ = time;
    scheduleDue();
}

void FrameClock::setPaused(bool paused) {
    paused_ = paused;
    if (paused) {
        timer_.cancel();
        dueTimer_.cancel();
        timerRunning_ = false;
    } else {
        schedule();
        scheduleDue();
    }
}

void FrameClock::scheduleDue() {
    dueTimer_.cancel();
    if (!loop_ || paused_ || !dueAt_) return;
    // Never sooner than a frame interval after the last frame: a view that asks to be drawn again
    // right away (a rolling figure, frame after frame) gets the next frame, not a busy loop.
    const double now = now_ ? now_() : lastTime_;
    const double wait = std::max(*dueAt_, lastTime_ > 0 ? lastTime_ + interval_ : *dueAt_) - now;
    dueTimer_ = loop_->postAfter(std::max(0.0, wait), [this, clock = lifetime_.watch()] {
        if (!clock.alive() || paused_ || !dueAt_) return;
        // The loop may wake a hair early: the frame is due all the same.
        const double time = std::max(now_ ? now_() : *dueAt_, *dueAt_);
        tick(time);
    });
}

void FrameClock::schedule() {
    if (!loop_ || paused_ || !requested_ || timerRunning_) return;
    timerRunning_ = true;
    timer_ = loop_->repeating(interval_, 0, [this, clock = lifetime_.watch()] {
        if (!clock.alive()) return;
        if (!requested_ || paused_) {
            // Nothing moves: stop ticking until the next request.
            timer_.cancel();
            timerRunning_ = false;
            return;
        }
        tick(now_ ? now_() : lastTime_ + interval_);
    });
}

bool FrameClock::tick(double time) {
    const bool due = dueAt_ && time >= *dueAt_;
    if ((!requested_ && !due) || paused_) return false;
    requested_ = false;
    if (due) {
        dueAt_.reset();
        dueTimer_.cancel();
    }
    lastTime_ = time;
    // Observers may subscribe, unsubscribe or ask for the next frame while being called.
    const auto current = observers_;
    for (const auto& e : current)
        if (e->alive) e->observer(time);
    return true;
}

} // namespace ui
