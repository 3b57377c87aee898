#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

namespace platform::testing {

// Turns the Qt event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Turns the event loop for a while, for checks that something does not happen.
inline void spin(double seconds) {
    waitUntil([] { return false; }, seconds);
}

} // namespace platform::testing
