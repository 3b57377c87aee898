/*
 * Drives DBusNotificationCenter against a real dunst, a mock server, a stopped server, and no
 * server or bus at all. NoticeWorld owns the private buses, the run loop and the logger; a test
 * starts the server it wants and then calls makeCenter, before which the other helpers that use
 * the center must not run. The center answers through callbacks on later event loop turns, so the
 * helpers store the answer in an optional and turn the loop until it is filled. What was delivered
 * is read back from dunst's own D-Bus interface or from the Notify calls the mock recorded.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/DBusNotificationCenter.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/dbus/MockObject.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::NotificationAuthorization;
using platform::NotificationRequest;
using platform::linux_backend::DBusNotificationCenter;
using platform::testing::MockObject;
using platform::testing::PrivateBuses;
using platform::testing::secondsSince;
using platform::testing::waitUntil;

const QString kNotifications = "org.freedesktop.Notifications";

struct NoticeWorld {
    PrivateBuses buses;
    platform::linux_backend::QtRunLoop runLoop;
    platform::testing::RecordingLogger logger;
    // Null until makeCenter runs. Declared last so that it is destroyed before the loop, the
    // connection and the logger it was given.
    std::unique_ptr<DBusNotificationCenter> center;

    // Kept out of construction so that a test can first decide which server, if any, is on the
    // bus.
    void makeCenter() { center = std::make_unique<DBusNotificationCenter>(runLoop, *buses.session, logger); }

    // dunst on an X server of its own.
    pid_t startDunst() {
        // dunst needs a display to open its windows on, so the X server has to come first.
        buses.startXvfb();
        const pid_t pid = buses.start({"dunst"});
        EXPECT_TRUE(PrivateBuses::waitForName(*buses.session, kNotifications));
        return pid;
    }

    // A stand-in server; capabilities as a space-separated list.
    MockObject startMockServer(const std::string& capabilities) {
        // The list is pasted into JSON as it stands, so it must not contain quotes: "body actions"
        // becomes {"capabilities": "body actions"}.
        buses.startMock(false, {"--template", "notification_daemon", "--parameters",
                                "{\"capabilities\": \"" + capabilities + "\"}"});
        EXPECT_TRUE(PrivateBuses::waitForName(*buses.session, kNotifications));
        return MockObject(*buses.session, kNotifications, "/org/freedesktop/Notifications");
    }

    // Returns no value when the answer does not come in time, which differs from false, a refusal.
    // For a request with a delay the answer means it was scheduled, not shown: one due in 60
    // seconds is still answered within the ten allowed here.
    std::optional<bool> addAndWait(const NotificationRequest& request, double seconds = 10) {
        std::optional<bool> accepted;
        center->add(request, [&](bool ok) { accepted = ok; });
        waitUntil([&] { return accepted.has_value(); }, seconds);
        return accepted;
    }

    NotificationAuthorization authorization() {
        std::optional<NotificationAuthorization> status;
        center->authorizationStatus([&](NotificationAuthorization s) { status = s; });
        EXPECT_TRUE(waitUntil([&] { return status.has_value(); }));
        // The fallback differs from both authorized and denied, so a missing answer cannot pass
        // for a status that a test here expects.
        return status.value_or(NotificationAuthorization::notDetermined);
    }

    std::vector<NotificationRequest> pending() {
        std::optional<std::vector<NotificationRequest>> list;
        center->pendingRequests([&](std::vector<NotificationRequest> l) { list = std::move(l); });
        // This check tells a missing answer from a truly empty list, since both return an empty
        // vector.
        EXPECT_TRUE(waitUntil([&] { return list.has_value(); }));
        return list.value_or(std::vector<NotificationRequest>{});
    }

    // dunst's history (displayed notices are closed first so that they enter it).
    std::vector<QVariantMap> dunstHistory() {
        auto close = QDBusMessage::createMethodCall(kNotifications, "/org/freedesktop/Notifications",
                                                    "org.dunstproject.cmd0", "NotificationCloseAll");
        buses.session->call(close, QDBus::Block, 5000);
        auto list = QDBusMessage::createMethodCall(kNotifications, "/org/freedesktop/Notifications",
                                                   "org.dunstproject.cmd0", "NotificationListHistory");
        auto reply = buses.session->call(list, QDBus::Block, 5000);
        std::vector<QVariantMap> entries;
        // An error gives an empty list, which lets a caller simply ask again until entries appear.
        if (reply.type() != QDBusMessage::ReplyMessage) return entries;
        const auto argument = reply.arguments().value(0).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QVariantMap entry;
            // Each element is a whole dictionary and is read in one step; its keys are dunst's
            // own, such as summary, appname and body.
            argument >> entry;
            entries.push_back(entry);
        }
        argument.endArray();
        return entries;
    }
};

TEST(Notices, ReachDunstWithTitleBodyAndAppName) {
    NoticeWorld w;
    w.startDunst();
    w.makeCenter();
    EXPECT_EQ(w.authorization(), NotificationAuthorization::authorized);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.addAndWait({"store.1", "Stillwend restored your blocks", "Fish & <chips>", std::nullopt}), true);
    std::printf("dunst took the notice in %.1f ms\n", secondsSince(start) * 1000);
    // Shown, and taken away again by removeAllDelivered.
    auto displayed = [&] {
        auto get = QDBusMessage::createMethodCall(kNotifications, "/org/freedesktop/Notifications",
                                                  "org.freedesktop.DBus.Properties", "Get");
        get << QString("org.dunstproject.cmd0") << QString("displayedLength");
        auto reply = w.buses.session->call(get, QDBus::Block, 5000);
        // Get returns its value inside a variant, hence the extra unwrapping. A reply without a
        // value reads as 0, so the wait for 1 below has to come before the wait for 0.
        return reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
    };
    EXPECT_TRUE(waitUntil([&] { return displayed() == 1; }));
    w.center->removeAllDelivered();
    EXPECT_TRUE(waitUntil([&] { return displayed() == 0; }));

    std::vector<QVariantMap> history;
    // Each round closes what is displayed and fetches the list again, because a closed notice need
    // not be in the history at once. The assignment inside the condition keeps the last list for
    // the checks below.
    ASSERT_TRUE(waitUntil([&] { return !(history = w.dunstHistory()).empty(); }));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["summary"].toString(), "Stillwend restored your blocks");
    EXPECT_EQ(history[0]["appname"].toString(), "Stillwend");
    // dunst announces body markup, so the body's markup characters were escaped.
    EXPECT_EQ(history[0]["body"].toString(), "Fish &amp; &lt;chips&gt;");
}

TEST(Notices, BodyIsEscapedOnlyForAServerReadingMarkup) {
    // Each markup character is escaped exactly once: "<b>" becomes "&lt;b&gt;", and the ampersands
    // that this brings in are not escaped again.
    EXPECT_EQ(DBusNotificationCenter::bodyFor("a & <b> c", true), "a &amp; &lt;b&gt; c");
    EXPECT_EQ(DBusNotificationCenter::bodyFor("a & <b> c", false), "a & <b> c");

    NoticeWorld w;
    // The server offers no body markup, so escaped text would appear to the user literally; the
    // body must arrive unchanged.
    auto server = w.startMockServer("body actions");
    w.makeCenter();
    EXPECT_EQ(w.addAndWait({"limit.x", "Title & co", "a & <b>", std::nullopt}), true);
    const auto calls = server.callsOf("Notify");
    ASSERT_EQ(calls.size(), 1u);
    // The indexes are positions in the Notify call: 0 is the application name, 3 the title, 4 the
    // body and 5 the actions.
    EXPECT_EQ(calls[0].value(0).toString(), "Stillwend");
    EXPECT_EQ(calls[0].value(3).toString(), "Title & co");
    EXPECT_EQ(calls[0].value(4).toString(), "a & <b>");
    // No actions are sent even though this server says it supports them.
    EXPECT_TRUE(calls[0].value(5).toStringList().isEmpty()) << "no actions";
}

TEST(Notices, ScheduledFireListRemoveAndReplace) {
    NoticeWorld w;
    auto server = w.startMockServer("body");
    w.makeCenter();
    EXPECT_FALSE(w.center->isTimerArmed()) << "nothing due, no timer";
    // The delays are chosen so that the order of adding differs from the order of firing. C would
    // be due first at 0.2 s but is removed, B is due at 0.4 s, and A moves from 0.8 s to 0.6 s
    // when it is replaced, so B and then A2 remain.
    EXPECT_EQ(w.addAndWait({"headsup.A.1", "A", "first", 0.8}), true);
    EXPECT_EQ(w.addAndWait({"headsup.B.1", "B", "second", 0.4}), true);
    EXPECT_EQ(w.addAndWait({"headsup.C.1", "C", "gone", 0.2}), true);
    // The same identifier replaces the pending request.
    EXPECT_EQ(w.addAndWait({"headsup.A.1", "A2", "first again", 0.6}), true);
    w.center->removePending({"headsup.C.1"});

    auto pending = w.pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].identifier, "headsup.B.1") << "earliest first";
    EXPECT_EQ(pending[1].title, "A2");
    ASSERT_TRUE(pending[1].delay);
    EXPECT_GT(*pending[1].delay, 0.0);
    // The old delay of 0.8 would fail this bound, so it also shows that the replacement brought
    // its own time along.
    EXPECT_LE(*pending[1].delay, 0.6);
    EXPECT_TRUE(w.center->isTimerArmed());

    // The wait turns the event loop between checks, which lets the center's timer fire; the query
    // to the mock alone would just block.
    ASSERT_TRUE(waitUntil([&] { return server.callsOf("Notify").size() == 2; }, 10));
    const auto calls = server.callsOf("Notify");
    EXPECT_EQ(calls[0].value(3).toString(), "B");
    EXPECT_EQ(calls[1].value(3).toString(), "A2");
    EXPECT_TRUE(w.pending().empty());
    EXPECT_FALSE(w.center->isTimerArmed()) << "no wake-ups once nothing is due";
    // A2 fires about 0.6 s after it was added, so 0.3 s more also passes the 0.8 s at which the
    // replaced request would have fired.
    platform::testing::spin(0.3);
    EXPECT_EQ(server.callsOf("Notify").size(), 2u) << "the removed one never fires";

    // The delay is far longer than the test runs, so the timer can be disarmed here only by the
    // removal, not by firing.
    EXPECT_EQ(w.addAndWait({"headsup.D.1", "D", "later", 60}), true);
    w.center->removeAllPending();
    EXPECT_TRUE(w.pending().empty());
    EXPECT_FALSE(w.center->isTimerArmed());
}

TEST(Notices, StoppedServerNeverHoldsUpTheCaller) {
    NoticeWorld w;
    const pid_t dunst = w.startDunst();
    w.makeCenter();
    EXPECT_EQ(w.addAndWait({"a", "warm-up", "so that the capabilities are known", std::nullopt}), true);
    ::kill(dunst, SIGSTOP);
    std::optional<bool> accepted;
    const auto start = std::chrono::steady_clock::now();
    // The stopped dunst still owns its name, so the bus accepts the call but no reply arrives. The
    // add must therefore send without waiting, and only the time limit of the call can bring the
    // answer.
    w.center->add({"b", "Stopped", "server", std::nullopt}, [&](bool ok) { accepted = ok; });
    const double addSeconds = secondsSince(start);
    std::printf("add returned in %.3f ms with the server stopped\n", addSeconds * 1000);
    EXPECT_LT(addSeconds, 0.5);
    EXPECT_FALSE(accepted.has_value()) << "the answer comes on a later turn";
    ASSERT_TRUE(waitUntil([&] { return accepted.has_value(); }, 15));
    std::printf("completion after %.1f s\n", secondsSince(start));
    // A server that does not reply in time counts as a refusal.
    EXPECT_EQ(accepted, false);

    // A center that has not asked the server anything yet waits once, not twice.
    DBusNotificationCenter fresh(w.runLoop, *w.buses.session, w.logger);
    std::optional<bool> freshAccepted;
    const auto freshStart = std::chrono::steady_clock::now();
    fresh.add({"c", "Fresh", "center", std::nullopt}, [&](bool ok) { freshAccepted = ok; });
    ASSERT_TRUE(waitUntil([&] { return freshAccepted.has_value(); }, 15));
    std::printf("a fresh center's completion after %.1f s\n", secondsSince(freshStart));
    EXPECT_EQ(freshAccepted, false);
    // Waiting out the capabilities query and then the Notify call would take two full time limits
    // and fail this check; one time limit passes.
    EXPECT_LT(secondsSince(freshStart), 2.0 * DBusNotificationCenter::kCallTimeoutMs / 1000.0);
    ::kill(dunst, SIGCONT);
}

TEST(Notices, NoServerIsDeniedAndRefused) {
    NoticeWorld w;
    w.makeCenter();
    // Nobody owns the name and the bus has no service file to start an owner from.
    EXPECT_EQ(w.authorization(), NotificationAuthorization::denied);
    std::optional<bool> granted;
    w.center->requestAuthorization(true, [&](bool g) { granted = g; });
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(granted, false);
    EXPECT_EQ(w.addAndWait({"x", "t", "b", std::nullopt}), false);
    EXPECT_EQ(w.addAndWait({"y", "t", "b", std::nullopt}), false);
    // By now the center has met the missing server in several requests, two of them notices.
    int lines = 0;
    for (const auto& line : w.logger.lines()) lines += line.starts_with("notifications:") ? 1 : 0;
    EXPECT_EQ(lines, 1) << "one log line, not one per notice";
}

// A server the bus starts on the first notice (no one owns the name yet) counts as allowed; asking
// does not start it.
TEST(Notices, AServerTheBusStartsOnDemandIsAllowed) {
    NoticeWorld w;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // bus is told to reload its services.
    std::ofstream(w.buses.serviceFolder("session") / "org.freedesktop.Notifications.service")
        << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n";
    PrivateBuses::reloadServices(*w.buses.session);
    w.makeCenter();
    // The listed program exits at once and could not own the name, so this answer rests on the bus
    // knowing the service, not on a running server.
    EXPECT_EQ(w.authorization(), NotificationAuthorization::authorized);
    EXPECT_FALSE(PrivateBuses::hasOwner(*w.buses.session, kNotifications));
}

TEST(Notices, NoBusAnswersAtOnceOnALaterTurn) {
    platform::linux_backend::QtRunLoop runLoop;
    platform::testing::RecordingLogger logger;
    // No connection was ever registered under this name, so the object is valid to use but not
    // connected.
    QDBusConnection none("corve-no-such-bus");
    DBusNotificationCenter center(runLoop, none, logger);
    std::optional<bool> accepted;
    center.add({"x", "t", "b", std::nullopt}, [&](bool ok) { accepted = ok; });
    // Checked before the loop turns: even when the failure is known at once, the callback must not
    // run inside add, where it would re-enter the caller.
    EXPECT_FALSE(accepted.has_value());
    ASSERT_TRUE(waitUntil([&] { return accepted.has_value(); }));
    EXPECT_EQ(accepted, false);
    EXPECT_TRUE(logger.contains("no session bus"));
}

} // namespace
