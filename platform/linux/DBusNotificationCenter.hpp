#pragma once

#include <QDBusConnection>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Logger.hpp"
#include "platform/Notifications.hpp"
#include "platform/RunLoop.hpp"

class QObject;
class QSocketNotifier;
class QDBusServiceWatcher;

namespace platform::linux_backend {

// Notices through the desktop's notification server (org.freedesktop.Notifications on the
// session bus). Immediate notices are sent at once and never wait for the server; scheduled
// ones are kept here, on the clock that counts suspend, and posted when due (after a wake, every
// notice that fell due during the sleep goes at once). They are lost when the process ends: the
// application schedules them again. Authorized while a server owns the name; nothing is asked.
// Main thread only.
class DBusNotificationCenter : public NotificationCenter {
public:
    static constexpr const char* kAppName = "Stillwend";
    // Milliseconds the server may take to answer one call.
    static constexpr int kCallTimeoutMs = 3000;

    DBusNotificationCenter(RunLoop& runLoop, QDBusConnection sessionBus, Logger& logger);
    ~DBusNotificationCenter() override;
    DBusNotificationCenter(const DBusNotificationCenter&) = delete;
    DBusNotificationCenter& operator=(const DBusNotificationCenter&) = delete;

    void add(const NotificationRequest& request, std::function<void(bool)> completion = {}) override;
    void pendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void removeAllPending() override;
    void removeAllDelivered() override;
    void requestAuthorization(bool sound, std::function<void(bool)> completion) override;
    void authorizationStatus(std::function<void(NotificationAuthorization)> completion) override;
    // The desktop's notification settings (GNOME, KDE); elsewhere nothing.
    void openSystemSettings() override;
    bool hasSystemSettings() const override;

    // Whether the scheduling timer is armed (it is only while something is pending).
    bool isTimerArmed() const { return armedAt_.has_value(); }

    // The body as sent to a server that does or does not read markup.
    static std::string bodyFor(const std::string& body, bool serverReadsMarkup);

private:
    struct Scheduled {
        NotificationRequest request;
        double due; // seconds of CLOCK_BOOTTIME
    };
    struct Outgoing {
        NotificationRequest request;
        std::function<void(bool)> completion;
    };

    void send(NotificationRequest request, std::function<void(bool)> completion);
    void notify(const Outgoing& outgoing);
    void askCapabilities();
    // A server owns the name, or the bus starts one on the first notice.
    void hasServer(std::function<void(bool)> completion);
    void isActivatable(std::function<void(bool)> completion);
    void arm();
    void onTimer();
    void fail(std::function<void(bool)> completion);
    void noteFailure(const std::string& reason);
    static double bootNow();

    RunLoop& runLoop_;
    QDBusConnection bus_;
    Logger& logger_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::vector<Scheduled> scheduled_;
    std::vector<Outgoing> waitingForCapabilities_;
    std::optional<bool> readsMarkup_;
    bool askingCapabilities_ = false;
    // The server's id of each notice we showed, by our identifier.
    std::map<std::string, unsigned> shown_;
    int timerFd_ = -1;
    std::unique_ptr<QSocketNotifier> timerNotifier_;
    std::optional<double> armedAt_;
    bool saidUnavailable_ = false;
};

} // namespace platform::linux_backend
