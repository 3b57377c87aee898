#include "ui/motion/FrameClock.hpp"

#include <algorithm>
#include <limits>

namespace ui {

FrameClock::FrameClock(platform::RunLoop& loop, std::function<double()> now, double interval)
    : loop_(&loop), now_(std::move(now)), interval_(interval > 0 ? interval : 1.0 / 60) {}

FrameClock::FrameClock() = default;

FrameClock::~FrameClock() {
    // Callbacks that outlive the clock stop here, before its members go.
    lifetime_.renew();
    timer_.cancel();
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

double FrameClock::now() const { return now_ ? now_() : lastTime_; }

double FrameClock::earliestAfterLast() const {
    return pacedFrom_ ? *pacedFrom_ + interval_ : -std::numeric_limits<double>::infinity();
}

void FrameClock::requestFrame() {
    requested_ = true;
    if (ticking_) askedSoon_ = true;
    schedule();
}

void FrameClock::requestFrameAt(double time) {
    if (ticking_ && time < tickTime_ + interval_) askedSoon_ = true;
    if (dueAt_ && *dueAt_ <= time) return;
    dueAt_ = time;
    schedule();
}

void FrameClock::nothingShown() {
    if (ticking_) shownNothing_ = true;
}

void FrameClock::setPaused(bool paused) {
    paused_ = paused;
    schedule();
}

void FrameClock::schedule() {
    // A frame being delivered schedules once it is over, with all that it asked for.
    if (ticking_ || !loop_) return;
    std::optional<double> next;
    bool forDue = false;
    if (!paused_) {
        const double floor = earliestAfterLast();
        if (requested_) next = std::max(now(), floor);
        // Never sooner than a frame interval after the last frame: a view that asks to be drawn
        // again right away (a rolling figure, frame after frame) gets the next frame, not a busy
        // loop.
        if (dueAt_) {
            const double due = std::max(*dueAt_, floor);
            if (!next || due < *next) {
                next = due;
                forDue = true;
            }
        }
    }
    if (!next) {
        timer_.cancel();
        timerAt_.reset();
        return;
    }
    // A timer that already waits for this time or sooner stands: it comes no sooner than an
    // interval after the last frame, which has not changed since it was set.
    if (timerAt_ && *timerAt_ <= *next) return;
    timer_.cancel();
    timerAt_ = *next;
    timerForDue_ = forDue;
    timer_ = loop_->postAfter(std::max(0.0, *next - now()), [this, clock = lifetime_.watch()] {
        if (!clock.alive()) return;
        timerAt_.reset();
        if (paused_) return;
        double time = now();
        // The loop may wake a hair early: the frame is due all the same.
        if (timerForDue_ && dueAt_) time = std::max(time, *dueAt_);
        if (!tick(time)) schedule();
    });
}

bool FrameClock::tick(double time) {
    const bool due = dueAt_ && time >= *dueAt_;
    if ((!requested_ && !due) || paused_) return false;
    requested_ = false;
    if (due) dueAt_.reset();
    // Sooner than an interval after the frame delivered before it.
    const bool early = delivered_ && time < lastTime_ + interval_;
    const std::optional<double> before = pacedFrom_;
    pacedFrom_ = time;
    lastTime_ = time;
    delivered_ = true;
    ticking_ = true;
    tickTime_ = time;
    shownNothing_ = false;
    askedSoon_ = false;
    // Observers may subscribe, unsubscribe or ask for the next frame while being called.
    const auto current = observers_;
    const auto clock = lifetime_.watch();
    for (const auto& e : current)
        if (e->alive) e->observer(time);
    if (!clock.alive()) return true;
    ticking_ = false;
    // Nothing reached the screen: what is asked for next keeps its interval from the frame before.
    if (shownNothing_ && !early && !askedSoon_) pacedFrom_ = before;
    schedule();
    return true;
}

} // namespace ui
