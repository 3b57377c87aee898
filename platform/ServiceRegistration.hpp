#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class ServiceStatus { notRegistered, enabled, requiresApproval, notFound };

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
};

} // namespace platform
