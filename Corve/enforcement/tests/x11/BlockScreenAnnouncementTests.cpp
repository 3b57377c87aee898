// The block screen's announcement as a screen reader hears it: the real panel and window on a
// private X display and accessibility bus (the rest of the platform simulated), heard by a
// listener in this process that registers with the bus's registry and reads the event's source
// back, as Orca does.
#include "Corve/enforcement/BlockHostWindow.hpp"
#include "Corve/enforcement/BlockPanel.hpp"
#include "Corve/enforcement/tests/x11/BusListener.hpp"
#include "Corve/enforcement/tests/x11/DesktopServices.hpp"
#include "Corve/enforcement/tests/x11/QtApplicationScope.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/x11/AccessibilityBus.hpp"
#include "platform/linux/tests/x11/XSession.hpp"
#include "platform/sim/SimWorld.hpp"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace corve::testing {

namespace {

using platform::testing::secondsSince;
using platform::testing::waitUntil;

constexpr unsigned kRoleNotification = 101; // AT-SPI's role numbers
constexpr int kLiveAssertive = 2;           // an announcement's politeness

// A call answered while this process's event loop turns (the panel's side answers on it too).
QDBusMessage ask(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                 const QString& method, const QVariantList& args = {}) {
    auto m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    QDBusPendingCall pending = bus.asyncCall(m, 10000);
    waitUntil([&] { return pending.isFinished(); }, 12);
    return pending.reply();
}

QString nameOf(QDBusConnection& bus, const QString& service, const QString& path) {
    const auto reply = ask(bus, service, path, "org.freedesktop.DBus.Properties", "Get",
                           {QString("org.a11y.atspi.Accessible"), QString("Name")});
    return reply.arguments().isEmpty() ? QString()
                                       : reply.arguments().first().value<QDBusVariant>().variant().toString();
}

unsigned roleOf(QDBusConnection& bus, const QString& service, const QString& path) {
    const auto reply = ask(bus, service, path, "org.a11y.atspi.Accessible", "GetRole");
    return reply.arguments().isEmpty() ? 0u : reply.arguments().first().toUInt();
}

// The object's parent, as (service, path).
std::pair<QString, QString> parentOf(QDBusConnection& bus, const QString& service, const QString& path) {
    const auto reply = ask(bus, service, path, "org.freedesktop.DBus.Properties", "Get",
                           {QString("org.a11y.atspi.Accessible"), QString("Parent")});
    if (reply.arguments().isEmpty()) return {};
    const auto ref = qvariant_cast<QDBusArgument>(reply.arguments().first().value<QDBusVariant>().variant());
    QString owner;
    QDBusObjectPath at;
    ref.beginStructure();
    ref >> owner >> at;
    ref.endStructure();
    return {owner, at.path()};
}

BlockNotice noticeFor(const std::string& name, std::optional<std::string> backTo) {
    BlockNotice notice;
    notice.thing = BlockedThing::app("com.example." + name, name);
    notice.ruleName = "Focus";
    notice.backTo = std::move(backTo);
    return notice;
}

TEST(BlockScreenAnnouncement, AScreenReaderHearsTheScreenThatCameUpWithoutTheKeyboard) {
    if (!onPath("Xvfb") || !onPath("dbus-daemon") || !platform::testing::AccessibilityBus::available())
        GTEST_SKIP() << "Xvfb, dbus-daemon and at-spi2-core are needed (scripts/bootstrap)";
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    platform::testing::XSession session(false);
    platform::testing::AccessibilityBus a11y(session);
    const QString address = QString::fromStdString(a11y.address());
    ASSERT_FALSE(address.isEmpty()) << "the accessibility bus did not start";
    ScopedEnv sessionBus("DBUS_SESSION_BUS_ADDRESS", a11y.sessionBusAddress);
    ScopedEnv config("XDG_CONFIG_HOME", (session.dir / "config").string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", (session.dir / "runtime").string());
    // As when the desktop's screen reader is on.
    ScopedEnv on("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    GuiApplicationScope gui(session.display);

    // A reader that speaks what appears (as Orca did before announcements existed) listens first.
    auto reader = QDBusConnection::connectToBus(address, "reader");
    struct Disconnect {
        ~Disconnect() { QDBusConnection::disconnectFromBus("reader"); }
    } disconnect;
    ASSERT_TRUE(reader.isConnected());
    a11y.noteRegistry(reader);
    BusListener listener;
    for (const char* member : {"StateChanged", "Announcement"})
        ASSERT_TRUE(reader.connect(QString(), QString(), "org.a11y.atspi.Event.Object", member, &listener,
                                   SLOT(hear(QDBusMessage))));
    const QString registry = "org.a11y.atspi.Registry";
    const QString registryPath = "/org/a11y/atspi/registry";
    ASSERT_EQ(ask(reader, registry, registryPath, registry, "RegisterEvent", {QString("object:state-changed:showing")})
                  .type(),
              QDBusMessage::ReplyMessage);

    // The app's accessibility is on and known to the registry before the screen comes, as the
    // main window leaves it.
    (void)QAccessible::isActive();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto apps =
                ask(reader, registry, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetChildren");
            if (apps.arguments().isEmpty()) return false;
            const auto list = apps.arguments().first().value<QDBusArgument>();
            int count = 0;
            list.beginArray();
            while (!list.atEnd()) {
                QString owner;
                QDBusObjectPath at;
                list.beginStructure();
                list >> owner >> at;
                list.endStructure();
                ++count;
            }
            list.endArray();
            return count > 0;
        },
        20))
        << "the app never joined the accessibility bus";

    std::map<QString, unsigned> roles; // by object, read once
    auto isNotification = [&](const BusListener::Heard& h) {
        if (h.member != "StateChanged" || h.kind != "showing" || h.detail1 != 1) return false;
        const QString key = h.sender + h.path;
        if (!roles.count(key)) roles[key] = roleOf(reader, h.sender, h.path);
        return roles[key] == kRoleNotification;
    };

    platform::sim::SimWorld world;
    const platform::Platform platform = world.platform();
    platform::linux_backend::QtRunLoop loop;
    BlockHostDesktop desktop(loop);
    BlockPanel panel(platform, desktop);

    // Shown without the keyboard (the user was typing elsewhere): the reader hears it appear.
    auto shownAt = std::chrono::steady_clock::now();
    panel.show(noticeFor("Game", std::nullopt), platform::Rect{100, 100, 640, 480}, false);
    const QString first = "Stillwend: Game is blocked. Close is on the overlay.";
    std::optional<BusListener::Heard> notification;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& h : listener.heard)
                if (isNotification(h)) notification = h;
            return notification.has_value();
        },
        20))
        << "no notification appeared";
    std::printf("the notification appeared %.2f s after the show\n", secondsSince(shownAt));
    EXPECT_EQ(nameOf(reader, notification->sender, notification->path), first);
    const auto [windowOwner, windowPath] = parentOf(reader, notification->sender, notification->path);
    EXPECT_EQ(windowOwner, notification->sender);
    EXPECT_EQ(nameOf(reader, windowOwner, windowPath), "Stillwend: Game is blocked");

    // A reader that listens for announcements hears the next screen as one, from the window, and
    // no notification besides (it would say it twice).
    ASSERT_EQ(ask(reader, registry, registryPath, registry, "RegisterEvent", {QString("object:announcement")}).type(),
              QDBusMessage::ReplyMessage);
    listener.heard.clear();
    shownAt = std::chrono::steady_clock::now();
    panel.show(noticeFor("Chat", "Mail"), platform::Rect{100, 100, 640, 480}, false);
    const QString second = "Stillwend: Chat is blocked. Back to Mail is on the overlay.";
    std::optional<BusListener::Heard> announcement;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& h : listener.heard)
                if (h.member == "Announcement") announcement = h;
            return announcement.has_value();
        },
        20))
        << "no announcement came";
    std::printf("the announcement came %.2f s after the show\n", secondsSince(shownAt));
    EXPECT_EQ(announcement->text, second);
    EXPECT_EQ(announcement->detail1, kLiveAssertive);
    EXPECT_EQ(announcement->sender, notification->sender);
    EXPECT_EQ(nameOf(reader, announcement->sender, announcement->path), "Stillwend: Chat is blocked");
    platform::testing::spin(0.5);
    for (const auto& h : listener.heard) EXPECT_FALSE(isNotification(h)) << "a notification came as well";

    panel.dismiss();
    Calendar::unpinCurrent();
}

} // namespace
} // namespace corve::testing
