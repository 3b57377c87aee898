/*
 * Carries signals out of the handler and into the Qt event loop through a non-blocking pipe. The
 * handler reaches the write end through a process-wide atomic; a socket notifier on the read end
 * runs the callback as ordinary code, free of the limits on signal handlers. Delivery therefore
 * needs a running event loop.
 */
#include "platform/linux/SignalPipe.hpp"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

namespace platform::linux_backend {

namespace {

// Global because a signal handler receives no user data. The value -1 means no pipe exists; any
// other value also makes a second SignalPipe stay uninstalled.
std::atomic<int> gWriteEnd{-1};

void onSignalWrite(int signal) {
    // write may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const int fd = gWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a wake-up; the byte may go.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct SignalPipe::Impl {
    int fds[2] = {-1, -1};
    std::vector<int> installedSignals;
    std::function<void(int)> onSignal;
    std::unique_ptr<QSocketNotifier> notifier;
    bool installed = false;
};

SignalPipe::SignalPipe(std::initializer_list<int> watched, std::function<void(int)> onSignal)
    : impl_(std::make_unique<Impl>()) {
    impl_->onSignal = std::move(onSignal);
    if (gWriteEnd.load() >= 0) return; // one per process
    if (::pipe2(impl_->fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Published before the handlers are installed, so that even the first signal finds the pipe.
    gWriteEnd.store(impl_->fds[1]);
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fds[0], QSocketNotifier::Read);
    Impl* impl = impl_.get();
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, impl_->notifier.get(), [impl] {
        unsigned char bytes[16];
        for (;;) {
            const ssize_t n = ::read(impl->fds[0], bytes, sizeof bytes);
            // The pipe is non-blocking, so an emptied one ends the loop here instead of stalling
            // the event loop.
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i)
                if (impl->onSignal) impl->onSignal(bytes[i]);
        }
    });
    bool all = true;
    for (int signal : watched) {
        struct sigaction action {};
        action.sa_handler = onSignalWrite;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, nullptr) == 0)
            impl_->installedSignals.push_back(signal);
        else
            all = false;
    }
    impl_->installed = all;
}

SignalPipe::~SignalPipe() {
    for (int signal : impl_->installedSignals) ::signal(signal, SIG_DFL);
    if (impl_->fds[1] >= 0 && gWriteEnd.load() == impl_->fds[1]) gWriteEnd.store(-1);
    // The notifier goes before the descriptor it watches is closed.
    impl_->notifier.reset();
    for (int fd : impl_->fds)
        if (fd >= 0) ::close(fd);
}

bool SignalPipe::isInstalled() const { return impl_->installed; }

} // namespace platform::linux_backend
