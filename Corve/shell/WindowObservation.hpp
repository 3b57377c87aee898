#pragma once

#include "Corve/shell/Ticking.hpp"
#include "platform/Cancellation.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace corve {

class AppDelegate;
class MacModel;
class Navigator;

// What the main window's views read, as subscriptions that mark the window for a rebuild: every
// observed value of the model but `clock` (read only by views that tick, while the window is
// visible), the navigator's four fields, "corve.onboarded", the account's phase and the crash-pause
// alert. A change elsewhere costs the window nothing; the clock, once a second, reaches only the
// views that tick (through `ClockReaders::tick`).
class WindowObservation {
public:
    WindowObservation(AppDelegate& delegate, Navigator& navigator, std::function<void()> onChange);
    ~WindowObservation();
    WindowObservation(const WindowObservation&) = delete;
    WindowObservation& operator=(const WindowObservation&) = delete;

    // For the window's environment (`ClockReadersKey`): its `Ticking` views turn the clock on and off.
    const std::shared_ptr<ClockReaders>& clockReaders() const { return readers_; }

    // The clock as well (for the views that tick), while the window shows them and is visible.
    void setTicking(bool ticking);
    bool isTicking() const { return static_cast<bool>(clock_); }

private:
    MacModel& model_;
    std::function<void()> onChange_;
    std::vector<platform::Subscription> subscriptions_;
    platform::Subscription clock_;
    std::shared_ptr<ClockReaders> readers_ = std::make_shared<ClockReaders>();
};

} // namespace corve
