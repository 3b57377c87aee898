/*
 * Turns two kernel descriptors into clock and time-zone notifications on the Qt loop. Each
 * observe() call first runs start(), which opens what is not open yet and hangs a QSocketNotifier
 * on it; the notifier's handler reads the descriptor and notifies the shared observer list. A
 * descriptor that could not be opened stays negative, so the next observe() tries it again.
 */
#include "platform/linux/LinuxSystemEvents.hpp"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform::linux_backend {

LinuxSystemEvents::LinuxSystemEvents(std::filesystem::path zoneFile) : zoneFile_(std::move(zoneFile)) {}

// The notifiers go first, so that Qt does not watch a descriptor number that is already closed or
// reused.
LinuxSystemEvents::~LinuxSystemEvents() {
    clockNotifier_.reset();
    zoneNotifier_.reset();
    if (clockFd_ >= 0) ::close(clockFd_);
    if (zoneFd_ >= 0) ::close(zoneFd_);
}

Subscription LinuxSystemEvents::observe(std::function<void(SystemEvent)> observer) {
    start();
    return observers_.add(std::move(observer));
}

void LinuxSystemEvents::start() {
    if (clockFd_ < 0) {
        clockFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (clockFd_ >= 0) {
            armClockTimer();
            clockNotifier_ = std::make_unique<QSocketNotifier>(clockFd_, QSocketNotifier::Read);
            // The notifier is also the connection's context object, so the lambda holding this
            // cannot run once the notifier is destroyed.
            QObject::connect(clockNotifier_.get(), &QSocketNotifier::activated, clockNotifier_.get(),
                             [this] { onClock(); });
        }
    }
    if (zoneFd_ < 0) {
        zoneFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The zone file is usually a symbolic link that tools replace, so its folder is watched.
        const auto folder = zoneFile_.parent_path();
        if (zoneFd_ >= 0 &&
            ::inotify_add_watch(zoneFd_, folder.c_str(),
                                IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB) >= 0) {
            zoneNotifier_ = std::make_unique<QSocketNotifier>(zoneFd_, QSocketNotifier::Read);
            QObject::connect(zoneNotifier_.get(), &QSocketNotifier::activated, zoneNotifier_.get(),
                             [this] { onZone(); });
        }
    }
}

void LinuxSystemEvents::armClockTimer() {
    // An absolute expiry far in the future: it never fires, but setting the clock cancels it.
    itimerspec expiry{};
    expiry.it_value.tv_sec = static_cast<time_t>(253402300799); // 9999-12-31
    ::timerfd_settime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr);
}

void LinuxSystemEvents::onClock() {
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(clockFd_, &expirations, sizeof expirations);
    // Setting the clock makes the read fail with ECANCELED; any other result, such as EAGAIN, is
    // ignored. The timer is armed again before the observers run.
    if (n < 0 && errno == ECANCELED) {
        armClockTimer();
        observers_.notify(SystemEvent::clockDidChange);
    }
}

void LinuxSystemEvents::onZone() {
    alignas(inotify_event) char buffer[4096];
    bool zoneChanged = false;
    const auto name = zoneFile_.filename().string();
    // Reads until the non-blocking descriptor has nothing left, so a burst of events from one
    // replacement, such as a delete and a create, gives one notification.
    for (;;) {
        const ssize_t n = ::read(zoneFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Events on the folder itself carry no name (len 0). Names of other files in the
            // folder are passed over.
            if (event->len > 0 && name == event->name) zoneChanged = true;
            // Records vary in size: a fixed header, then len bytes of padded name.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (zoneChanged) observers_.notify(SystemEvent::timeZoneDidChange);
}

} // namespace platform::linux_backend
