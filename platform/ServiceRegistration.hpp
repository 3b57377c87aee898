#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class ServiceStatus { notRegistered, enabled, requiresApproval, notFound };

// The service's own process, known by more than its name: the process the service announced
// whose executable is the very program registered.
struct ServiceProcess {
    enum class State {
        running,
        stopped, // alive but stopped (SIGSTOP): it acts on nothing until continued
        none,    // no such process runs
        unknown, // this system cannot tell
    };
    State state = State::unknown;
    std::int32_t pid = 0;

    friend bool operator==(const ServiceProcess&, const ServiceProcess&) = default;
};

// A program the system starts for the user: the application at login, or the watchdog as a
// per-user background service. Main thread only.
class ServiceRegistration {
public:
    virtual ~ServiceRegistration() = default;

    virtual ServiceStatus status() const = 0;
    // Registers and enables the service; none on success, else a description of the failure.
    virtual std::optional<std::string> registerService() = 0;
    // Unregisters it; the completion receives none or the failure, on a later main-loop turn;
    // it is run and destroyed on the main loop.
    virtual void unregisterService(std::function<void(std::optional<std::string>)> completion) = 0;
    // Opens the system's settings where the user approves such services.
    virtual void openSystemSettings() = 0;

    // The service's process; `unknown` where it cannot be told.
    virtual ServiceProcess process() const { return {}; }
    // Lets a stopped process of the service run again; false when it could not be done.
    virtual bool continueProcess(std::int32_t /*pid*/) { return false; }
    // Tells the service's process that the application's program was replaced on disk (an update).
    virtual bool tellProgramReplaced(std::int32_t /*pid*/) { return false; }
    // Tells the service's process that the application rewrote its record, with the hold's end it
    // wrote (whole seconds of uptime, -1 for none); the process must be the very program
    // registered. False when it could not be told.
    virtual bool tellRecordChanged(std::int32_t /*pid*/, int /*holdEnd*/) { return false; }
};

} // namespace platform
