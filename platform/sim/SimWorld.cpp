/*
 * Provides the virtual clocks, the run loop that moves them and the world that ties all fakes
 * together. Time passes in the loop only through advance, which jumps from one due task to the
 * next and lets the timeline elapse by the gap. Loop time is separate from wall time, uptime and
 * awake time, so sleep, clock changes and reboots can shift those without making a timer due. The
 * timeline and the task list each have their own mutex, as other threads may read clocks or post.
 */
#include "platform/sim/SimWorld.hpp"

#include <algorithm>

namespace platform::sim {

// A fixed, ordinary starting point: a Tuesday afternoon in 2026, 1,000 s after boot.
SimTimeline::SimTimeline() : wall_(787'500'000.0), uptime_(1000), awake_(1000), boot_("sim-boot-1") {}

double SimTimeline::loopTime() const {
    std::lock_guard lock(mutex_);
    return loopTime_;
}
corve::Date SimTimeline::wallNow() const {
    std::lock_guard lock(mutex_);
    return corve::Date{wall_};
}
double SimTimeline::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}
double SimTimeline::awakeUptime() const {
    std::lock_guard lock(mutex_);
    return awake_;
}
std::string SimTimeline::bootSession() const {
    std::lock_guard lock(mutex_);
    return boot_;
}

void SimTimeline::elapse(double seconds) {
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(seconds > 0)) return;
    std::lock_guard lock(mutex_);
    loopTime_ += seconds;
    wall_ += seconds;
    uptime_ += seconds;
    awake_ += seconds;
}

void SimTimeline::sleep(double seconds) {
    if (!(seconds > 0)) return;
    std::lock_guard lock(mutex_);
    // Loop time and awake time stand still. Sleeping 600 s from the start gives an uptime of 1600
    // but an awake time of 1000, and a timer due in 5 s is still 5 s away.
    wall_ += seconds;
    uptime_ += seconds;
}

void SimTimeline::setWall(corve::Date date) {
    std::lock_guard lock(mutex_);
    wall_ = date.secondsSinceReferenceDate;
}

void SimTimeline::reboot(std::string bootSession, double secondsDown, double secondsSinceBoot) {
    std::lock_guard lock(mutex_);
    // The wall clock covers both the time down and the time since boot: 60 and 20 move it by 80,
    // while uptime and awake time restart at 20. Loop time carries on.
    wall_ += std::max(0.0, secondsDown) + std::max(0.0, secondsSinceBoot);
    uptime_ = std::max(0.0, secondsSinceBoot);
    awake_ = uptime_;
    boot_ = std::move(bootSession);
}

SimRunLoop::SimRunLoop(SimTimeline& timeline) : timeline_(timeline), mainThread_(std::this_thread::get_id()) {}

// The due time is in loop time, and an interval of 0 marks a one-shot task. The returned handle
// shares its token with the queued item, which is how cancelling reaches it.
TimerHandle SimRunLoop::schedule(double due, Task task, double interval) {
    CancellationToken token;
    std::lock_guard lock(mutex_);
    items_.push_back(Item{due, sequence_++, std::move(task), token, interval});
    return TimerHandle(token);
}

void SimRunLoop::post(Task task) { schedule(timeline_.loopTime(), std::move(task), 0); }

TimerHandle SimRunLoop::postAfter(double seconds, Task task) {
    return schedule(timeline_.loopTime() + std::max(0.0, seconds), std::move(task), 0);
}

TimerHandle SimRunLoop::repeating(double interval, double /*tolerance*/, Task task) {
    // A repeating timer never fires more often than the loop could turn.
    const double step = std::max(interval, 1e-3);
    return schedule(timeline_.loopTime() + step, std::move(task), step);
}

bool SimRunLoop::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

std::size_t SimRunLoop::advance(double seconds) {
    const double target = timeline_.loopTime() + std::max(0.0, seconds);
    std::size_t ran = 0;
    for (;;) {
        Item item;
        {
            std::lock_guard lock(mutex_);
            // Earliest due time first; equal times run in the order they were scheduled.
            auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            // Tasks queued by a running task also run in this call if due by the target. With
            // timers at 2 and 5, advancing from 0 by 3 runs the first at 2, stops at 3 and leaves
            // the second.
            if (next == items_.end() || next->due > target) break;
            item = std::move(*next);
            items_.erase(next);
        }
        const double now = timeline_.loopTime();
        if (item.due > now) timeline_.elapse(item.due - now);
        // Skipped before the requeue below, so a cancelled repeating timer ends here and is not
        // counted.
        if (item.token.isCancelled()) continue;
        // For example, a timer with interval 1 that was due at 10 but is reached at 13.5 fires
        // once and is next due at 14.5.
        if (item.interval > 0) {
            // A timer that is late (work on a queue took the time) fires once, not once per
            // missed interval, and goes on from now.
            const double next = std::max(item.due, timeline_.loopTime()) + item.interval;
            std::lock_guard lock(mutex_);
            items_.push_back(Item{next, sequence_++, item.task, item.token, item.interval});
        }
        // Runs without the lock, so the task may itself schedule, cancel or clear. A repeating
        // timer is already queued again, and cancelling it from inside its own task stops that
        // next turn.
        item.task();
        ++ran;
    }
    const double now = timeline_.loopTime();
    if (target > now) timeline_.elapse(target - now);
    return ran;
}

std::size_t SimRunLoop::runPending() { return advance(0); }

std::size_t SimRunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    // Includes cancelled items that the loop has not reached yet.
    return items_.size();
}

void SimRunLoop::clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

SimWorld::SimWorld() = default;

SimWorld::~SimWorld() {
    // Stop the queue threads first: their tasks may use any fake.
    queues.shutdown();
}

Platform SimWorld::platform() {
    // The order is positional and must match what Platform expects.
    return Platform{runLoop, clocks,        queues,        files,     defaults,    workspace,  windowServer, inputIdle,
                    power,   systemEvents,  notifications, loginItem, launchAgent, processes,  http,         keychain,
                    scripts, accessibility, haptics,       logger,    catalogue,   fileManager};
}

std::size_t SimWorld::settle() {
    std::size_t total = 0;
    for (;;) {
        // Queue tasks and loop tasks can post to each other, so rounds repeat until one runs
        // nothing. Loop time is not advanced here, so delayed tasks stay waiting; a task that
        // keeps reposting itself at once would never let this return.
        const auto ran = queues.drainAll() + runLoop.runPending();
        if (ran == 0) return total;
        total += ran;
    }
}

void SimWorld::reboot(std::string bootSession, double secondsDown, double secondsSinceBoot) {
    // Tasks waiting on the loop do not survive the reboot. Loop time is not reset, so without this
    // they would still fire afterwards.
    runLoop.clear();
    timeline.reboot(std::move(bootSession), secondsDown, secondsSinceBoot);
}

} // namespace platform::sim
