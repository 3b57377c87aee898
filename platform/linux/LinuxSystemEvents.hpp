#pragma once

#include <filesystem>
#include <memory>

#include "platform/ObserverList.hpp"
#include "platform/SystemEvents.hpp"

class QSocketNotifier;

namespace platform::linux_backend {

// The system events that need no desktop service: a wall-clock change (a timerfd that the
// kernel cancels whenever the clock is set) and a time-zone change (inotify on the folder of
// /etc/localtime). Wake, screen and session events come from desktop services and are not
// reported here. Main thread only; events arrive on the Qt loop.
class LinuxSystemEvents : public SystemEvents {
public:
    explicit LinuxSystemEvents(std::filesystem::path zoneFile = "/etc/localtime");
    ~LinuxSystemEvents() override;

    Subscription observe(std::function<void(SystemEvent)> observer) override;
    // Not known without the session manager's service: false.
    bool isSessionEnding() const override { return false; }

private:
    void start();
    void armClockTimer();
    void onClock();
    void onZone();

    std::filesystem::path zoneFile_;
    ObserverList<SystemEvent> observers_;
    int clockFd_ = -1;
    int zoneFd_ = -1;
    std::unique_ptr<QSocketNotifier> clockNotifier_;
    std::unique_ptr<QSocketNotifier> zoneNotifier_;
};

} // namespace platform::linux_backend
