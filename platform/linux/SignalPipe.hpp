#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

namespace platform::linux_backend {

// Termination signals turned into calls on the Qt main loop: the handler only writes the signal
// number to a pipe, and the loop reads it and calls `onSignal`. One per process; the signals go
// back to their default action when it is destroyed.
class SignalPipe {
public:
    SignalPipe(std::initializer_list<int> watched, std::function<void(int signal)> onSignal);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Whether the pipe and every handler were installed.
    bool isInstalled() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::linux_backend
