#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A notice with a title and a body, shown at once or after a delay.
struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body;
    // Seconds from the moment it is added until it is shown; none shows it at once.
    std::optional<double> delay;
    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

enum class NotificationAuthorization { notDetermined, denied, authorized };

// The user-notification service. Main thread only; every completion arrives on a later
// main-loop turn, and is run and destroyed on the main loop.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Adds a request; one with the identifier of a pending request replaces it. The completion,
    // when given, receives whether the service took it.
    virtual void add(const NotificationRequest& request, std::function<void(bool)> completion = {}) = 0;
    // The scheduled requests that have not been shown yet.
    virtual void pendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) = 0;
    virtual void removePending(const std::vector<std::string>& identifiers) = 0;
    virtual void removeAllPending() = 0;
    virtual void removeAllDelivered() = 0;

    // Asks the user once for permission (alerts, optionally sounds); the completion receives
    // whether it is granted. Never throws; a failed request answers false.
    virtual void requestAuthorization(bool sound, std::function<void(bool)> completion) = 0;
    virtual void authorizationStatus(std::function<void(NotificationAuthorization)> completion) = 0;
    // Opens the desktop's own notification settings where the backend knows them; else nothing.
    virtual void openSystemSettings() {}
    // Whether openSystemSettings has a page to open on this desktop.
    virtual bool hasSystemSettings() const { return false; }
};

} // namespace platform
