// The Wayland sessions' idle time: the screen saver service's, else logind's idle hint, else none;
// the time since a key press follows it.
#include <gtest/gtest.h>

#include <QDBusObjectPath>

#include <chrono>

#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/SessionIdle.hpp"
#include "platform/linux/tests/dbus/MockObject.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::linux_backend::SessionIdle;
using platform::testing::MockObject;
using platform::testing::PrivateBuses;

// Used both as the answer to the session lookup and as the object's path, which must agree.
constexpr auto kSessionPath = "/org/freedesktop/login1/session/c7";

// logind with one session whose idle hint the test sets.
void startLogind(PrivateBuses& buses, bool idle, qulonglong sinceMicros) {
    buses.startMock(true, {"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"});
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.system, "org.freedesktop.login1"));
    MockObject manager(*buses.system, "org.freedesktop.login1", "/org/freedesktop/login1");
    // The body is Python run by the mock: whatever process id is asked about, the answer is this
    // one session.
    ASSERT_TRUE(manager.addMethod("org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o",
                                  QString("ret = dbus.ObjectPath('%1')").arg(kSessionPath)));
    // IdleSinceHint is in microseconds since the epoch; the unsigned 64-bit type matches logind's
    // property.
    QVariantMap properties{{"IdleHint", idle}, {"IdleSinceHint", sinceMicros}};
    auto reply = manager.mock("AddObject", {QString(kSessionPath), QString("org.freedesktop.login1.Session"),
                                            properties, QVariant::fromValue(QList<QVariant>{})});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// Uses the wall clock because logind's hint counts from the epoch. For 60 seconds, 60,000,000 is
// taken off the current time.
qulonglong microsAgo(double seconds) {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return static_cast<qulonglong>(now - static_cast<long long>(seconds * 1e6));
}

TEST(SessionIdle, TheScreenSaverServiceAnswersFirst) {
    PrivateBuses buses;
    buses.startMock(false, {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                            "org.freedesktop.ScreenSaver"});
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.session, "org.freedesktop.ScreenSaver"));
    MockObject saver(*buses.session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver");
    ASSERT_TRUE(saver.addMethod("org.freedesktop.ScreenSaver", "GetSessionIdleTime", "", "u", "ret = 4500"));
    // logind claims ten minutes of idleness here, so a result of 4.5 can only come from the screen
    // saver.
    startLogind(buses, true, microsAgo(600));

    platform::linux_backend::LinuxClocks clocks;
    platform::testing::RecordingLogger logger;
    SessionIdle idle(*buses.session, *buses.system, clocks, logger);
    // The service's 4500 milliseconds become 4.5 seconds, a value a double holds exactly, so plain
    // equality works.
    EXPECT_EQ(idle.secondsSinceLastInput(), 4.5);
    EXPECT_EQ(idle.secondsSinceLastKeyDown(), 4.5);
    EXPECT_TRUE(logger.contains("org.freedesktop.ScreenSaver"));
}

TEST(SessionIdle, LogindsHintWhenSomethingKeepsIt) {
    struct Case {
        const char* what;
        bool idle;
        qulonglong since;
        std::optional<double> seconds;
    };
    // A false hint with a time set means somebody maintains it and the user is active, hence 0
    // seconds. A false hint with time 0 means nobody does, hence no value at all.
    const Case cases[] = {
        {"idle for a minute", true, microsAgo(60), 60.0},
        {"active again", false, microsAgo(60), 0.0},
        {"never kept by anything", false, 0, std::nullopt},
    };
    // Each case gets new buses, so the logind of the previous case cannot answer.
    for (const auto& c : cases) {
        PrivateBuses buses;
        startLogind(buses, c.idle, c.since);
        platform::linux_backend::LinuxClocks clocks;
        platform::testing::RecordingLogger logger;
        SessionIdle idle(*buses.session, *buses.system, clocks, logger);
        const auto seconds = idle.secondsSinceLastInput();
        // Compared first and fatally, so that both optionals hold a value when they are read
        // below.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.what;
        if (seconds) {
            // The start time was fixed before the mocks were launched, so the measured idle time
            // is longer by their start-up; the tolerance absorbs that.
            EXPECT_NEAR(*seconds, *c.seconds, 5.0) << c.what;
        }
    }
}

TEST(SessionIdle, NeitherServiceMeansNoIdleTime) {
    PrivateBuses buses;
    platform::linux_backend::LinuxClocks clocks;
    platform::testing::RecordingLogger logger;
    SessionIdle idle(*buses.session, *buses.system, clocks, logger);
    EXPECT_FALSE(idle.secondsSinceLastInput());
    EXPECT_FALSE(idle.secondsSinceLastKeyDown());
    EXPECT_TRUE(logger.contains("no idle time"));
}

} // namespace
