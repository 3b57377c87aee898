/*
 * Turns signals from logind, the screen savers and the GNOME session manager into SystemEvent
 * values for the observers, and keeps the flag that says the session is ending. The constructor
 * subscribes to fixed paths at once and sends its calls asynchronously; their replies arrive later
 * on the Qt loop and add the subscriptions whose paths only a service knows. Handlers capture
 * this, so signals_ and context_ bound their lifetime. Clock and zone events join the same
 * observer list from the first observe() on.
 */
#include "platform/linux/DBusSystemEvents.hpp"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

#include <unistd.h>

#include <cstdlib>

namespace platform::linux_backend {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kGnomeSession = QStringLiteral("org.gnome.SessionManager");
const QString kGnomeClient = QStringLiteral("org.gnome.SessionManager.ClientPrivate");
// Milliseconds a service may take to answer one of the calls made while starting.
constexpr int kCallTimeoutMs = 5000;

// An unset variable becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A message without arguments reads as false, just like an explicit false. Callers take false as
// the end of a sleep, of a shut-down attempt or of a screen saver.
bool firstBool(const QDBusMessage& message) {
    return !message.arguments().isEmpty() && message.arguments().first().toBool();
}

} // namespace

DBusSystemEvents::Options DBusSystemEvents::Options::fromEnvironment() {
    Options options;
    options.sessionId = environment("XDG_SESSION_ID");
    options.autostartId = environment("DESKTOP_AUTOSTART_ID");
    return options;
}

DBusSystemEvents::DBusSystemEvents(QDBusConnection systemBus, QDBusConnection sessionBus, Logger& logger,
                                   Options options)
    : system_(std::move(systemBus)),
      session_(std::move(sessionBus)),
      logger_(logger),
      options_(std::move(options)),
      clockAndZone_(options_.zoneFile),
      context_(std::make_unique<QObject>()) {
    // The two buses are independent: a missing one costs only its own events, and the other is
    // still set up.
    if (system_.isConnected())
        listenToLogind();
    else
        noteMissing("no system bus: no wake, session or shut-down events");
    if (session_.isConnected()) {
        listenToScreenSavers();
        registerWithGnomeSession();
    } else {
        noteMissing("no session bus: no screen-saver events");
    }
}

DBusSystemEvents::~DBusSystemEvents() {
    // Subscriptions go first, so no signal handler can run while the members it uses are being
    // destroyed. Resetting context_ then deletes the call watchers still waiting, which are its
    // children, and a late reply finds no handler.
    signals_.clear();
    context_.reset();
}

Subscription DBusSystemEvents::observe(std::function<void(SystemEvent)> observer) {
    // One subscription serves all observers. A second one would make deliver() run twice for each
    // clock or zone event, and every observer would hear it twice.
    if (!clockAndZoneSubscription_)
        clockAndZoneSubscription_ = clockAndZone_.observe([this](SystemEvent event) { deliver(event); });
    return observers_.add(std::move(observer));
}

void DBusSystemEvents::noteMissing(const std::string& what) { logger_.log(LogLevel::info, "events", what); }

void DBusSystemEvents::listenToLogind() {
    signals_.push_back(std::make_unique<DBusSignal>(system_, kLogind, kLogindPath, kLogindManager,
                                                    QStringLiteral("PrepareForSleep"), [this](const QDBusMessage& m) {
                                                        // Logind sends true before the sleep and false after
                                                        // it; only the second is passed on.
                                                        if (!firstBool(m)) deliver(SystemEvent::didWake);
                                                    }));
    signals_.push_back(std::make_unique<DBusSignal>(system_, kLogind, kLogindPath, kLogindManager,
                                                    QStringLiteral("PrepareForShutdown"),
                                                    [this](const QDBusMessage& m) {
                                                        if (firstBool(m)) {
                                                            // Set before the descriptor is dropped: closing it
                                                            // is what lets logind proceed, and code asked to
                                                            // quit afterwards must already find
                                                            // isSessionEnding() true.
                                                            sessionEnding_ = true;
                                                            // The flag is set: the shut-down may go on.
                                                            inhibitor_ = QDBusUnixFileDescriptor();
                                                        } else {
                                                            // The shut-down was called off. The delay was given
                                                            // up when it was announced, so a new one is
                                                            // requested to cover the next attempt.
                                                            sessionEnding_ = false;
                                                            takeShutdownDelay();
                                                        }
                                                    }));
    takeShutdownDelay();
    findSession(true);
}

void DBusSystemEvents::takeShutdownDelay() {
    // A valid descriptor means that the delay is still held, so repeated calls take no second one.
    if (inhibitor_.isValid()) return;
    auto message = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    // The arguments are what to hold up, who asks, why, and the mode. "delay" only postpones the
    // shut-down for the limited time logind grants, where "block" would prevent it.
    message << QStringLiteral("shutdown") << QStringLiteral("Stillwend")
            << QStringLiteral("Saving before the session ends") << QStringLiteral("delay");
    // The watcher is a child of context_, which is also the receiver of the connection below.
    // Destroying context_ therefore ends both, and the lambda cannot run on a destroyed this.
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, watcher] {
        // Deferred, because this code runs inside a signal of the watcher itself and still reads
        // the reply from it.
        watcher->deleteLater();
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) {
            noteMissing("no login manager: no wake, session or shut-down events (" +
                        reply.error().name().toStdString() + ")");
            return;
        }
        // The lock lasts as long as the descriptor stays open, so it is kept in a member that
        // outlives the reply.
        inhibitor_ = reply.value();
    });
}

// Makes at most two calls. With byPid true it asks for the session of this process; an error leads
// to one more call with byPid false, and an error there ends the search. The first path found goes
// to listenToSession().
void DBusSystemEvents::findSession(bool byPid) {
    QDBusMessage message;
    if (byPid) {
        message =
            QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("GetSessionByPID"));
        // The cast fixes the D-Bus type: the method takes an unsigned 32-bit number, and a signed
        // one would not match its signature.
        message << static_cast<uint>(::getpid());
    } else {
        message = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("GetSession"));
        // A sessionId of "3" asks for session 3; without one, "auto" leaves the choice of the
        // caller's session to logind.
        message << QString::fromStdString(options_.sessionId.empty() ? "auto" : options_.sessionId);
    }
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, watcher, byPid] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // A process started outside the session (a service, a terminal elsewhere) asks by name.
        if (reply.isError() && byPid) return findSession(false);
        if (reply.isError()) return;
        listenToSession(reply.value().path());
    });
}

void DBusSystemEvents::listenToSession(const QString& path) {
    sessionPath_ = path.toStdString();
    signals_.push_back(
        std::make_unique<DBusSignal>(system_, kLogind, path, kLogindSession, QStringLiteral("Lock"),
                                     [this](const QDBusMessage&) { deliver(SystemEvent::screenLocked); }));
    signals_.push_back(
        std::make_unique<DBusSignal>(system_, kLogind, path, kLogindSession, QStringLiteral("Unlock"),
                                     [this](const QDBusMessage&) { deliver(SystemEvent::screenUnlocked); }));
    signals_.push_back(std::make_unique<DBusSignal>(system_, kLogind, path,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("PropertiesChanged"), [this](const QDBusMessage& m) {
                                                        // The arguments are the interface, the changed
                                                        // properties with their values, and the names of
                                                        // invalidated ones. All interfaces of the object
                                                        // share this signal, hence the check of the first
                                                        // argument.
                                                        const auto args = m.arguments();
                                                        if (args.size() < 2 || args[0].toString() != kLogindSession)
                                                            return;
                                                        // A nested map arrives still marshalled, so it needs
                                                        // qdbus_cast before it can be searched.
                                                        const auto changed = qdbus_cast<QVariantMap>(args[1]);
                                                        const auto active = changed.find(QStringLiteral("Active"));
                                                        // Some other property changed; sessionActive_ must
                                                        // keep its last known value.
                                                        if (active == changed.end()) return;
                                                        const bool now = active.value().toBool();
                                                        // Only a change to true counts. sessionActive_
                                                        // starts empty, which also differs from true, so the
                                                        // values true, true, false, true give an event at
                                                        // the first and the fourth.
                                                        const bool turnedActive = now && sessionActive_ != true;
                                                        sessionActive_ = now;
                                                        if (turnedActive) deliver(SystemEvent::sessionDidBecomeActive);
                                                    }));
}

void DBusSystemEvents::listenToScreenSavers() {
    // Both services share one handler, and nothing merges them: if both announce the same change,
    // the observers hear it twice.
    auto handler = [this](const QDBusMessage& m) { onScreenSaver(m); };
    signals_.push_back(std::make_unique<DBusSignal>(
        session_, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), handler));
    signals_.push_back(std::make_unique<DBusSignal>(
        session_, QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
        QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"), handler));
}

// Keeps no state, so a repeated value is delivered again. The end of a screen saver gives two
// events, the unlock first.
void DBusSystemEvents::onScreenSaver(const QDBusMessage& message) {
    if (firstBool(message)) {
        deliver(SystemEvent::screenLocked);
    } else {
        deliver(SystemEvent::screenUnlocked);
        deliver(SystemEvent::screensDidWake);
    }
}

void DBusSystemEvents::registerWithGnomeSession() {
    auto message = QDBusMessage::createMethodCall(kGnomeSession, QStringLiteral("/org/gnome/SessionManager"),
                                                  kGnomeSession, QStringLiteral("RegisterClient"));
    message << QStringLiteral("com.tembrook.corve.mac") << QString::fromStdString(options_.autostartId);
    // Only a session manager that runs: none is started for us.
    message.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, watcher] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // Other desktops have no such manager, so an error here is ordinary and goes unlogged.
        if (reply.isError()) return;
        // The connection that answered, by its unique name: only it is heard from now on. A process
        // of this user that takes the well-known name later cannot say that the session ends.
        const QString owner = reply.reply().service();
        // Unique connection names start with ":" and belong to one connection for its lifetime.
        // With any other name the subscriptions below would follow whoever owns it, so none are
        // made.
        if (owner.isEmpty() || !owner.startsWith(QLatin1Char(':'))) return;
        const auto path = reply.value().path();
        // Stored before the subscriptions are made, because answerGnomeSession() addresses its
        // reply with these two values.
        gnomeClient_ = path.toStdString();
        gnomeOwner_ = owner.toStdString();
        // A query is only answered. The flag stays as it is, since the user or another program may
        // still cancel the end.
        signals_.push_back(std::make_unique<DBusSignal>(session_, owner, path, kGnomeClient,
                                                        QStringLiteral("QueryEndSession"),
                                                        [this](const QDBusMessage&) { answerGnomeSession(false); }));
        signals_.push_back(std::make_unique<DBusSignal>(session_, owner, path, kGnomeClient,
                                                        QStringLiteral("EndSession"),
                                                        [this](const QDBusMessage&) { answerGnomeSession(true); }));
        // Takes back what EndSession may have set; the flag is the same one that logind's
        // shut-down signal sets.
        signals_.push_back(std::make_unique<DBusSignal>(session_, owner, path, kGnomeClient,
                                                        QStringLiteral("CancelEndSession"),
                                                        [this](const QDBusMessage&) { sessionEnding_ = false; }));
    });
}

// Answers both the query and the end itself, because the manager waits for a response to each
// before it goes on.
void DBusSystemEvents::answerGnomeSession(bool ending) {
    if (ending) sessionEnding_ = true;
    auto message =
        QDBusMessage::createMethodCall(QString::fromStdString(gnomeOwner_), QString::fromStdString(gnomeClient_),
                                       kGnomeClient, QStringLiteral("EndSessionResponse"));
    // True agrees to the end, so this program never holds up a log-out; the reason that follows is
    // left empty.
    message << true << QString();
    session_.send(message);
}

} // namespace platform::linux_backend
