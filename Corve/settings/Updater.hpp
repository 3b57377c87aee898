#pragma once

#include "kit/enforcement/QuitPolicy.hpp"

#include <functional>

namespace corve {

// The update controller. Updates are not built yet: no install ever starts, so the quit gate
// stays closed; "Check for Updates…" reaches checkForUpdates().
class Updater {
public:
    // The window in which an update's own quit goes through.
    const QuitGate& quitGate() const { return gate_; }
    QuitGate& quitGate() { return gate_; }
    bool canCheckForUpdates() const { return true; }
    // Calls `onCheck` (set by the program to say that updates are not available yet).
    void checkForUpdates() {
        ++checks_;
        if (onCheck) onCheck();
    }
    int checks() const { return checks_; }
    std::function<void()> onCheck;

private:
    QuitGate gate_;
    int checks_ = 0;
};

} // namespace corve
