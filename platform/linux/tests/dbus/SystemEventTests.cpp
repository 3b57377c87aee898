#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QVariantMap>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/DBusSystemEvents.hpp"
#include "platform/linux/tests/dbus/MockObject.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::SystemEvent;
using platform::linux_backend::DBusSystemEvents;
using platform::testing::MockObject;
using platform::testing::PrivateBuses;
using platform::testing::waitUntil;

const QString kLogind = "org.freedesktop.login1";
// The object path the logind template gives the session c7; EventWorld adds that session and then
// expects this path to be found.
const QString kSessionPath = "/org/freedesktop/login1/session/c7";

// logind with one session "c7", the GNOME and the freedesktop screen savers, all stand-ins.
struct EventWorld {
    // Declared first and so destroyed last: the mock objects and the watcher below use its
    // connections.
    PrivateBuses buses;
    platform::testing::RecordingLogger logger;
    MockObject logind{*buses.system, kLogind, "/org/freedesktop/login1"};
    MockObject session{*buses.system, kLogind, kSessionPath};
    MockObject gnomeSaver{*buses.session, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"};
    MockObject saver{*buses.session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"};
    // Members go in reverse order, so the subscription ends first, then the list it fills, then
    // the watcher itself.
    std::unique_ptr<DBusSystemEvents> events;
    std::vector<SystemEvent> seen;
    platform::Subscription subscription;

    explicit EventWorld(bool withServices = true) {
        if (withServices) {
            buses.startMock(true, {"--template", "logind"});
            buses.startMock(false, {"--template", "gnome_screensaver"});
            buses.startMock(
                false, {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"});
            // The names must be owned before the session can be added, and the session must be
            // there before the watcher looks for it.
            EXPECT_TRUE(PrivateBuses::waitForName(*buses.system, kLogind));
            EXPECT_TRUE(PrivateBuses::waitForName(*buses.session, "org.gnome.ScreenSaver"));
            EXPECT_TRUE(PrivateBuses::waitForName(*buses.session, "org.freedesktop.ScreenSaver"));
            // The last argument makes the session active from the beginning, so the later inactive
            // case is a real change.
            auto added =
                logind.mock("AddSession", {QString("c7"), QString("seat0"), uint(::getuid()), QString("user"), true});
            EXPECT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        }
        DBusSystemEvents::Options options;
        // Names the session added above, so the lookup does not depend on how the test itself was
        // started.
        options.sessionId = "c7";
        events = std::make_unique<DBusSystemEvents>(*buses.system, *buses.session, logger, options);
        // The callback keeps a pointer to this world, which therefore has to stay where it is
        // while subscribed.
        subscription = events->observe([this](SystemEvent e) { seen.push_back(e); });
        if (withServices) {
            // The session lookup and the inhibitor are settled only as the loop turns. Waiting for
            // both gives every trigger the same starting point.
            EXPECT_TRUE(waitUntil([&] { return events->sessionPath() == kSessionPath.toStdString(); }));
            EXPECT_TRUE(waitUntil([&] { return events->holdsShutdownDelay(); }));
        }
    }

    // Runs the trigger and waits for exactly the expected events (and a little longer, to see no more).
    std::vector<SystemEvent> after(const std::function<void()>& trigger, std::size_t expected) {
        // Drops whatever came from an earlier trigger or from the set-up.
        seen.clear();
        trigger();
        // With 0 expected there is nothing to wait for, so only the spin below gives an unwanted
        // event time to appear. A timeout is not reported here; the caller's comparison shows it.
        if (expected > 0) waitUntil([&] { return seen.size() >= expected; }, 10);
        platform::testing::spin(0.3);
        return seen;
    }
};

TEST(SystemEvents, EachServiceSignalBecomesItsEvent) {
    EventWorld w;
    const QString manager = "org.freedesktop.login1.Manager";
    const QString sessionIface = "org.freedesktop.login1.Session";
    struct Case {
        const char* what;
        std::function<void()> trigger;
        std::vector<SystemEvent> events;
    };
    // All cases share one world and run in this order, which matters for the three session cases:
    // inactive, then active, then active once more. Going to sleep expects no event, while waking
    // does.
    const std::vector<Case> cases = {
        {"going to sleep", [&] { w.logind.emitSignal(manager, "PrepareForSleep", "b", {true}); }, {}},
        {"wake", [&] { w.logind.emitSignal(manager, "PrepareForSleep", "b", {false}); }, {SystemEvent::didWake}},
        {"session lock", [&] { w.session.emitSignal(sessionIface, "Lock", "", {}); }, {SystemEvent::screenLocked}},
        {"session unlock",
         [&] { w.session.emitSignal(sessionIface, "Unlock", "", {}); },
         {SystemEvent::screenUnlocked}},
        {"session inactive",
         [&] {
             // UpdateProperties changes the mock's property and announces it with
             // PropertiesChanged, as logind does.
             w.session.mock("UpdateProperties", {sessionIface, QVariantMap{{"Active", false}}});
         },
         {}},
        {"session active",
         [&] {
             w.session.mock("UpdateProperties", {sessionIface, QVariantMap{{"Active", true}}});
         },
         {SystemEvent::sessionDidBecomeActive}},
        {"session still active",
         [&] {
             // Sends a value the property already has. An event must come from a change to active,
             // not from each notification.
             w.session.mock("UpdateProperties", {sessionIface, QVariantMap{{"Active", true}}});
         },
         {}},
        {"GNOME screen saver on",
         [&] {
             // The template emits ActiveChanged itself when SetActive is called, so this case
             // calls the method where the freedesktop one emits the signal directly.
             auto m = QDBusMessage::createMethodCall("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                                                     "org.gnome.ScreenSaver", "SetActive");
             m << true;
             w.buses.session->call(m);
         },
         {SystemEvent::screenLocked}},
        {"GNOME screen saver off",
         [&] {
             // Turning the saver off gives two events, and comparing vectors checks their order as
             // well: unlocked first, then the screens waking.
             auto m = QDBusMessage::createMethodCall("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                                                     "org.gnome.ScreenSaver", "SetActive");
             m << false;
             w.buses.session->call(m);
         },
         {SystemEvent::screenUnlocked, SystemEvent::screensDidWake}},
        {"freedesktop screen saver on",
         [&] { w.saver.emitSignal("org.freedesktop.ScreenSaver", "ActiveChanged", "b", {true}); },
         {SystemEvent::screenLocked}},
        {"freedesktop screen saver off",
         [&] { w.saver.emitSignal("org.freedesktop.ScreenSaver", "ActiveChanged", "b", {false}); },
         {SystemEvent::screenUnlocked, SystemEvent::screensDidWake}},
    };
    for (const auto& c : cases) EXPECT_EQ(w.after(c.trigger, c.events.size()), c.events) << c.what;
    // None of the triggers announced a shutdown, so the flag must still be down.
    EXPECT_FALSE(w.events->isSessionEnding());
}

TEST(SystemEvents, LookAlikeSignalsFromOtherConnectionsAreDropped) {
    EventWorld w;
    // Another program on the same buses sends the same signals under its own name.
    auto intruderSystem = QDBusConnection::connectToBus(QString::fromStdString(w.buses.systemAddress), "intruder-sys");
    auto intruderSession =
        QDBusConnection::connectToBus(QString::fromStdString(w.buses.sessionAddress), "intruder-ses");
    auto seen = w.after(
        [&] {
            // Path, interface and member equal the real signal's. Only the sender differs, which
            // the bus fills in with the intruder's unique name, so the watcher has to tell them
            // apart by that.
            auto wake = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                   "PrepareForSleep");
            wake << false;
            intruderSystem.send(wake);
            auto unlock = QDBusMessage::createSignal(kSessionPath, "org.freedesktop.login1.Session", "Unlock");
            intruderSystem.send(unlock);
            // From logind itself this would set the session ending flag, which is why the flag is
            // checked below along with the events.
            auto shutdown = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                       "PrepareForShutdown");
            shutdown << true;
            intruderSystem.send(shutdown);
            auto saver = QDBusMessage::createSignal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged");
            // From the real screen saver, false would have produced an unlock and a screen wake.
            saver << false;
            intruderSession.send(saver);
        },
        0);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(w.events->isSessionEnding());
    // The real owner is still heard.
    EXPECT_EQ(
        w.after([&] { w.logind.emitSignal("org.freedesktop.login1.Manager", "PrepareForSleep", "b", {false}); }, 1),
        std::vector<SystemEvent>{SystemEvent::didWake});
    // The names are fixed and Qt keeps named connections for the whole process, so they are
    // removed for later users.
    QDBusConnection::disconnectFromBus("intruder-sys");
    QDBusConnection::disconnectFromBus("intruder-ses");
}

// The inhibitors logind lists, as "what/mode".
std::vector<std::string> inhibitors(QDBusConnection& system) {
    auto m = QDBusMessage::createMethodCall(kLogind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                            "ListInhibitors");
    auto reply = system.call(m, QDBus::Block, 5000);
    std::vector<std::string> list;
    // A failed call gives the same empty list as no inhibitors, so an empty result alone does not
    // show that logind answered.
    if (reply.type() != QDBusMessage::ReplyMessage) return list;
    // Qt has no ready type for an array of structures and hands it over as a QDBusArgument, to be
    // unpacked step by step.
    const auto argument = reply.arguments().value(0).value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        argument.beginStructure();
        // All six fields must be read in the order they were sent, though only two are used. An
        // inhibitor for shutdown in delay mode becomes shutdown/delay.
        argument >> what >> who >> why >> mode >> uid >> pid;
        argument.endStructure();
        list.push_back(what.toStdString() + "/" + mode.toStdString());
    }
    argument.endArray();
    return list;
}

TEST(SystemEvents, ShutdownSetsSessionEndingAndLetsTheDelayGo) {
    EventWorld w;
    // Exactly one inhibitor is expected: a second one, or one that blocks instead of delaying,
    // would fail here.
    EXPECT_EQ(inhibitors(*w.buses.system), std::vector<std::string>{"shutdown/delay"});
    w.logind.emitSignal("org.freedesktop.login1.Manager", "PrepareForShutdown", "b", {true});
    ASSERT_TRUE(waitUntil([&] { return w.events->isSessionEnding(); }));
    // Checked without waiting, so the delay must already be let go by the time the ending flag can
    // be seen.
    EXPECT_FALSE(w.events->holdsShutdownDelay());
    EXPECT_TRUE(waitUntil([&] { return inhibitors(*w.buses.system).empty(); })) << "released for the shut-down";

    // Called off: no longer ending, and the delay is held again for the next time.
    w.logind.emitSignal("org.freedesktop.login1.Manager", "PrepareForShutdown", "b", {false});
    ASSERT_TRUE(waitUntil([&] { return !w.events->isSessionEnding() && w.events->holdsShutdownDelay(); }));
}

TEST(SystemEvents, GnomeSessionManagersEndSession) {
    // Only the world's buses are wanted. Its own watcher is dropped below, so that the one made
    // later is the only one to register and answer.
    EventWorld w(false);
    // Registered at start only when the manager runs; this one starts first.
    w.events.reset();
    w.buses.startMock(false, {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager"});
    ASSERT_TRUE(PrivateBuses::waitForName(*w.buses.session, "org.gnome.SessionManager"));
    MockObject manager(*w.buses.session, "org.gnome.SessionManager", "/org/gnome/SessionManager");
    const QString client = "/org/gnome/SessionManager/Client7";
    // The mock answers every registration with this fixed client path, on which the test then
    // emits the signals.
    ASSERT_TRUE(manager.addMethod("org.gnome.SessionManager", "RegisterClient", "ss", "o", "ret = '" + client + "'"));
    // Adds the client object through gdbus, which builds the nested method list from text. The
    // method takes a boolean and a string and returns nothing; run passes the private session
    // address along, so --session reaches the right bus.
    ASSERT_EQ(
        w.buses.run({"gdbus", "call", "--session", "-d", "org.gnome.SessionManager", "-o", "/org/gnome/SessionManager",
                     "-m", "org.freedesktop.DBus.Mock.AddObject", client.toStdString(),
                     "org.gnome.SessionManager.ClientPrivate", "{}", "[('EndSessionResponse', 'bs', '', '')]"}),
        0);
    MockObject clientObject(*w.buses.session, "org.gnome.SessionManager", client);
    DBusSystemEvents::Options options;
    platform::testing::RecordingLogger logger;
    DBusSystemEvents events(*w.buses.system, *w.buses.session, logger, options);
    // The path is known once the registration has been answered; emitting before that could miss
    // the watcher.
    ASSERT_TRUE(waitUntil([&] { return events.sessionManagerClient() == client.toStdString(); }));

    // The first question must be answered but is no decision yet, so the flag stays down until
    // EndSession arrives.
    clientObject.emitSignal("org.gnome.SessionManager.ClientPrivate", "QueryEndSession", "u", {uint(0)});
    ASSERT_TRUE(waitUntil([&] { return clientObject.callsOf("EndSessionResponse").size() == 1; }));
    EXPECT_FALSE(events.isSessionEnding()) << "only asked";
    clientObject.emitSignal("org.gnome.SessionManager.ClientPrivate", "EndSession", "u", {uint(0)});
    ASSERT_TRUE(waitUntil([&] { return events.isSessionEnding(); }));
    // The mock's record adds up: one answer to the question and one to the end itself make two.
    EXPECT_TRUE(waitUntil([&] { return clientObject.callsOf("EndSessionResponse").size() == 2; }));
    // Index 1 is the answer to EndSession, and its first argument is the agreement to go on.
    EXPECT_EQ(clientObject.callsOf("EndSessionResponse")[1].value(0).toBool(), true);
    // Cancelling after EndSession must take the flag back, not just stop further answers.
    clientObject.emitSignal("org.gnome.SessionManager.ClientPrivate", "CancelEndSession", "", {});
    EXPECT_TRUE(waitUntil([&] { return !events.isSessionEnding(); }));
}

TEST(SystemEvents, ASessionManagerNameTakenLaterIsNeverHeard) {
    EventWorld w(false);
    w.events.reset();
    // The desktop's session manager, a stand-in that answers the registration.
    auto startManager = [&w](const QString& client) {
        // Called twice with the same client path, so the second manager matches the first in name,
        // path and interface and differs only in its unique bus name.
        const pid_t pid = w.buses.startMock(
            false, {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager"});
        EXPECT_TRUE(PrivateBuses::waitForName(*w.buses.session, "org.gnome.SessionManager"));
        MockObject manager(*w.buses.session, "org.gnome.SessionManager", "/org/gnome/SessionManager");
        EXPECT_TRUE(
            manager.addMethod("org.gnome.SessionManager", "RegisterClient", "ss", "o", "ret = '" + client + "'"));
        EXPECT_EQ(
            w.buses.run({"gdbus", "call", "--session", "-d", "org.gnome.SessionManager", "-o",
                         "/org/gnome/SessionManager", "-m", "org.freedesktop.DBus.Mock.AddObject", client.toStdString(),
                         "org.gnome.SessionManager.ClientPrivate", "{}", "[('EndSessionResponse', 'bs', '', '')]"}),
            0);
        return pid;
    };
    const QString client = "/org/gnome/SessionManager/Client7";
    const pid_t real = startManager(client);
    DBusSystemEvents::Options options;
    platform::testing::RecordingLogger logger;
    DBusSystemEvents events(*w.buses.system, *w.buses.session, logger, options);
    ASSERT_TRUE(waitUntil([&] { return events.sessionManagerClient() == client.toStdString(); }));
    // Unique names begin with a colon, such as :1.7. Searching backwards from position 0 matches
    // only at the very start, so an empty or well-known name fails.
    EXPECT_EQ(events.sessionManagerOwner().rfind(':', 0), 0u) << "its unique name";

    // The manager goes; a process of the same user takes its name and says the session ends.
    platform::testing::endProcess(real);
    // The old owner has to be gone first; otherwise the wait for the name in startManager could be
    // satisfied by it, not by the newcomer.
    ASSERT_TRUE(waitUntil([&] { return !PrivateBuses::hasOwner(*w.buses.session, "org.gnome.SessionManager"); }));
    startManager(client);
    MockObject forged(*w.buses.session, "org.gnome.SessionManager", client);
    // The same two signals that end the session in the previous test, now from a different owner
    // of the name.
    forged.emitSignal("org.gnome.SessionManager.ClientPrivate", "QueryEndSession", "u", {uint(0)});
    forged.emitSignal("org.gnome.SessionManager.ClientPrivate", "EndSession", "u", {uint(0)});
    // There is no condition to wait for when nothing should happen, so the loop simply turns for a
    // second.
    platform::testing::spin(1.0);
    EXPECT_FALSE(events.isSessionEnding());
    // The mock records the calls it gets, so an empty record shows that the watcher did not reply
    // to the new owner.
    EXPECT_TRUE(forged.callsOf("EndSessionResponse").empty()) << "nothing answers the newcomer";
}

TEST(SystemEvents, NoServicesMeansNoEventsAndOneLineEach) {
    EventWorld w(false);
    // Gives the failed lookups time to finish, so that a late event or a repeated log line would
    // be counted.
    platform::testing::spin(0.5);
    EXPECT_TRUE(w.seen.empty());
    EXPECT_FALSE(w.events->isSessionEnding());
    EXPECT_FALSE(w.events->holdsShutdownDelay());
    int lines = 0;
    // Counts matching lines, because contains could not tell one report from several.
    for (const auto& line : w.logger.lines()) lines += line.find("no login manager") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST(SystemEvents, NoBusesAtAll) {
    platform::testing::RecordingLogger logger;
    // No connection was opened under this name, so Qt returns an object that is not connected.
    QDBusConnection none("corve-no-such-bus");
    DBusSystemEvents events(none, none, logger, {});
    // Observing must work without any bus; the subscription is kept so that it lasts through the
    // checks.
    auto subscription = events.observe([](SystemEvent) {});
    EXPECT_FALSE(events.isSessionEnding());
    EXPECT_TRUE(logger.contains("no system bus"));
    EXPECT_TRUE(logger.contains("no session bus"));
}

} // namespace
