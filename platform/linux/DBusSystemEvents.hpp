#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Logger.hpp"
#include "platform/ObserverList.hpp"
#include "platform/SystemEvents.hpp"
#include "platform/linux/DBusSignal.hpp"
#include "platform/linux/LinuxSystemEvents.hpp"

class QObject;

namespace platform::linux_backend {

// Every system event: the clock and the zone (LinuxSystemEvents), and from the desktop's
// services over D-Bus:
// - wake: logind's PrepareForSleep(false);
// - lock and unlock: the login session's Lock and Unlock, and a screen saver's ActiveChanged
//   (freedesktop or GNOME); the screen saver ending also counts as the screens waking;
// - session activation: the login session's Active property turning true;
// - session ending: logind's PrepareForShutdown(true), for which a delay inhibitor is held so
//   that the flag is set before the session's processes are told to end, or the GNOME session
//   manager's EndSession, heard only from the connection that owned its name when this process
//   registered (never from one that took the name later).
// Only the current owner of each service's name is heard. Without a bus or a service those
// events never come (said once in the log); nothing is polled. Main thread only.
class DBusSystemEvents : public SystemEvents {
public:
    struct Options {
        std::filesystem::path zoneFile = "/etc/localtime";
        // The login session when this process is not in one itself ($XDG_SESSION_ID).
        std::string sessionId;
        // The GNOME session manager's client id of an autostarted program ($DESKTOP_AUTOSTART_ID).
        std::string autostartId;
        static Options fromEnvironment();
    };

    DBusSystemEvents(QDBusConnection systemBus, QDBusConnection sessionBus, Logger& logger,
                     Options options = Options::fromEnvironment());
    ~DBusSystemEvents() override;
    DBusSystemEvents(const DBusSystemEvents&) = delete;
    DBusSystemEvents& operator=(const DBusSystemEvents&) = delete;

    Subscription observe(std::function<void(SystemEvent)> observer) override;
    bool isSessionEnding() const override { return sessionEnding_; }

    // Where things stand, for tests and the probe.
    bool holdsShutdownDelay() const { return inhibitor_.isValid(); }
    const std::string& sessionPath() const { return sessionPath_; }
    const std::string& sessionManagerClient() const { return gnomeClient_; }
    // The session manager's unique connection name, as it answered the registration.
    const std::string& sessionManagerOwner() const { return gnomeOwner_; }

private:
    void listenToLogind();
    void takeShutdownDelay();
    void findSession(bool byPid);
    void listenToSession(const QString& path);
    void listenToScreenSavers();
    void registerWithGnomeSession();
    void answerGnomeSession(bool ending);
    void deliver(SystemEvent event) { observers_.notify(event); }
    void onScreenSaver(const QDBusMessage& message);
    void noteMissing(const std::string& what);

    QDBusConnection system_;
    QDBusConnection session_;
    Logger& logger_;
    Options options_;
    LinuxSystemEvents clockAndZone_;
    Subscription clockAndZoneSubscription_;
    ObserverList<SystemEvent> observers_;
    std::unique_ptr<QObject> context_;
    std::vector<std::unique_ptr<DBusSignal>> signals_;
    QDBusUnixFileDescriptor inhibitor_;
    std::string sessionPath_;
    std::string gnomeClient_;
    std::string gnomeOwner_;
    std::optional<bool> sessionActive_;
    bool sessionEnding_ = false;
};

} // namespace platform::linux_backend
