#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clocks.hpp"
#include "platform/MemoryUserDefaults.hpp"
#include "platform/Platform.hpp"
#include "platform/RunLoop.hpp"
#include "platform/sim/SimBrowsers.hpp"
#include "platform/sim/SimFiles.hpp"
#include "platform/sim/SimQueues.hpp"
#include "platform/sim/SimServices.hpp"
#include "platform/sim/SimSession.hpp"

namespace platform::sim {

// One virtual timeline. The main loop's time moves only when the test says so; the machine's
// clocks follow it and can be moved on their own (sleep, a wall-clock change, a reboot).
class SimTimeline {
public:
    SimTimeline();

    // Seconds the main loop has run (virtual); never goes back, also across a reboot.
    double loopTime() const;
    corve::Date wallNow() const;
    double uptime() const;
    double awakeUptime() const;
    std::string bootSession() const;

    // Moves every clock forward (time passing while the machine is awake).
    void elapse(double seconds);
    // The machine sleeps: wall time and uptime move on, awake time and the main loop do not.
    void sleep(double seconds);
    void setWall(corve::Date date);
    // A new boot session: uptime and awake time start again at secondsSinceBoot; wall time
    // moves on by secondsDown.
    void reboot(std::string bootSession, double secondsDown, double secondsSinceBoot);

private:
    mutable std::mutex mutex_;
    double loopTime_ = 0;
    double wall_ = 0; // seconds since 2001
    double uptime_ = 0;
    double awake_ = 0;
    std::string boot_;
};

class SimClocks : public Clocks {
public:
    explicit SimClocks(const SimTimeline& timeline) : timeline_(timeline) {}
    corve::Date now() const override { return timeline_.wallNow(); }
    double uptime() const override { return timeline_.uptime(); }
    double awakeUptime() const override { return timeline_.awakeUptime(); }
    std::string bootSession() const override { return timeline_.bootSession(); }

private:
    const SimTimeline& timeline_;
};

// The main loop on virtual time: due items run in time order, first in first out for equal
// times, only inside advance() and runPending().
class SimRunLoop : public RunLoop {
public:
    explicit SimRunLoop(SimTimeline& timeline);

    void post(Task task) override;
    TimerHandle postAfter(double seconds, Task task) override;
    TimerHandle repeating(double interval, double tolerance, Task task) override;
    bool isMainThread() const override;

    // Runs everything due up to loopTime + seconds, moving the clocks to each item's time.
    // Returns the number of items run.
    std::size_t advance(double seconds);
    // Runs the items due now, including those they post. Returns the number run.
    std::size_t runPending();
    // Items waiting (cancelled ones included until their time comes).
    std::size_t pendingCount() const;
    // Forgets every waiting item (the process died).
    void clear();

private:
    struct Item {
        double due;
        std::uint64_t sequence;
        Task task;
        CancellationToken token;
        double interval; // 0: once
    };
    TimerHandle schedule(double due, Task task, double interval);

    SimTimeline& timeline_;
    mutable std::mutex mutex_;
    std::vector<Item> items_;
    std::uint64_t sequence_ = 0;
    std::thread::id mainThread_;
};

// The simulated machine: one timeline, the main loop, the queues and a fake of every service.
// Every fake records what was asked of it and delivers its events on a later main-loop turn.
class SimWorld {
public:
    SimWorld();
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    Platform platform();

    // Moves virtual time forward, running the main loop's due items in order.
    std::size_t advance(double seconds) { return runLoop.advance(seconds); }
    // Drains the queues and runs the main loop's due items until neither has anything left
    // (a held or hung queue is left as it is). Returns the number of tasks and items run.
    std::size_t settle();
    void sleep(double seconds) { timeline.sleep(seconds); }
    void setWallClock(corve::Date date) { timeline.setWall(date); }
    // Starts a new boot session; the main loop's waiting items are dropped with the old process.
    void reboot(std::string bootSession, double secondsDown = 60, double secondsSinceBoot = 30);

    SimTimeline timeline;
    SimClocks clocks{timeline};
    SimRunLoop runLoop{timeline};
    SimFiles files{runLoop};
    MemoryUserDefaults defaults{runLoop};
    SimWorkspace workspace{runLoop, timeline};
    SimWindowServer windowServer;
    SimInputIdle inputIdle{timeline};
    SimPowerAssertions power;
    SimSystemEvents systemEvents{runLoop};
    SimNotificationCenter notifications{runLoop};
    SimServiceRegistration loginItem{runLoop};
    SimServiceRegistration launchAgent{runLoop};
    SimProcessTable processes;
    SimHttpClient http{runLoop};
    SimKeychain keychain;
    SimScriptTransport scripts{timeline};
    SimAccessibility accessibility{timeline};
    SimHaptics haptics;
    SimLogger logger;
    SimAppCatalogue catalogue;
    SimFileManager fileManager;
    // Last, so that its threads stop before the fakes their tasks use are destroyed.
    SimQueueFactory queues;
};

} // namespace platform::sim
