#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corve {

// The watchdog's word to a systemd service manager that asked for it: a unit with WatchdogSec=
// sets NOTIFY_SOCKET and WATCHDOG_USEC, and ends and restarts a process that stops sending
// "WATCHDOG=1" in time (one stopped with SIGSTOP, say). One datagram per message on the manager's
// socket; no library of the manager's is needed.
class ServiceNotifier {
public:
    // From the environment: none unless both variables are there and valid, and WATCHDOG_PID, when
    // given, names this process.
    static std::optional<ServiceNotifier> fromEnvironment();

    // Seconds between two pings: half the interval the manager allows.
    double pingInterval() const { return interval_ / 2; }
    // Sends the message; false when it could not be sent.
    bool send(std::string_view message) const;
    bool ping() const { return send("WATCHDOG=1"); }

    const std::string& socket() const { return socket_; }
    double interval() const { return interval_; }

private:
    ServiceNotifier(std::string socket, double interval) : socket_(std::move(socket)), interval_(interval) {}

    std::string socket_; // a path, or an abstract name written with a leading '@'
    double interval_ = 0;
};

} // namespace corve
