#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include "platform/linux/LogindPowerAssertions.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::linux_backend::LogindPowerAssertions;
using platform::testing::PrivateBuses;

TEST(PowerAssertions, OnlyAnIdleBlockOfThatProcessKeepsTheDisplayAwake) {
    using I = LogindPowerAssertions::Inhibitor;
    struct Case {
        const char* what;
        std::vector<I> inhibitors;
        bool awake;
    };
    const Case cases[] = {
        {"idle block", {{"idle", "block", 42}}, true},
        {"idle among others", {{"sleep:idle:shutdown", "block", 42}}, true},
        {"idle delay", {{"idle", "delay", 42}}, false},
        {"other process", {{"idle", "block", 7}}, false},
        {"not idle", {{"sleep:shutdown", "block", 42}}, false},
        {"a kind that only begins with idle", {{"idleness", "block", 42}}, false},
        {"none", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogindPowerAssertions::keepsDisplayAwake(c.inhibitors, 42), c.awake) << c.what;
}

TEST(PowerAssertions, ReadsLogindsInhibitorsAtMostEveryFiveSeconds) {
    PrivateBuses buses;
    buses.startMock(true, {"--template", "logind"});
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.system, "org.freedesktop.login1"));
    // A player takes an idle block; the stand-in records every inhibitor under pid 123456.
    auto inhibit = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                  "org.freedesktop.login1.Manager", "Inhibit");
    inhibit << QString("idle") << QString("Player") << QString("Playing a film") << QString("block");
    auto reply = buses.system->call(inhibit, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const auto held = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    ASSERT_TRUE(held.isValid());

    platform::testing::RecordingLogger logger;
    LogindPowerAssertions power(*buses.system, logger);
    EXPECT_EQ(power.preventsIdleDisplaySleep(123456), true);
    EXPECT_EQ(power.preventsIdleDisplaySleep(4242), false);
    EXPECT_EQ(power.queries(), 1) << "the second answer came from the cache";
}

TEST(PowerAssertions, NoLogindGivesNoAnswer) {
    PrivateBuses buses;
    platform::testing::RecordingLogger logger;
    LogindPowerAssertions power(*buses.system, logger);
    EXPECT_EQ(power.preventsIdleDisplaySleep(1), std::nullopt);
    EXPECT_TRUE(logger.contains("no login manager"));

    QDBusConnection none("corve-no-such-bus");
    LogindPowerAssertions unreachable(none, logger);
    EXPECT_EQ(unreachable.preventsIdleDisplaySleep(1), std::nullopt);
}

} // namespace
