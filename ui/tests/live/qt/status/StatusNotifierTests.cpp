// The status item over D-Bus, against a stand-in status area of the test's own (status_watcher.py)
// on a private session bus: it registers, the panel reads its icon and its menu, the countdown
// follows as label and tooltip, the menu's entry and the panel's click work (the popover opens
// where the panel says), and the item registers again with a status area that restarts. Without
// a status area on the bus the item is Qt's tray.
#include "ui/qt/host/Desktop.hpp"
#include "ui/qt/host/StatusItem.hpp"
#include "ui/qt/host/StatusPopover.hpp"

#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"

#include "TestApp.hpp"

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ui;
using platform::testing::PrivateBuses;
using platform::testing::waitUntil;
using ui::testing::app;

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

struct Sized : WindowContent {
    DisplayList draw(Size, double) override { return {}; }
    std::optional<Size> preferredSize(double width) override { return Size{width, 180}; }
};

// A call answered by this process itself: the loop turns while it is on its way.
QDBusMessage callTurning(QDBusConnection& bus, const QDBusMessage& message) {
    QDBusPendingCall call = bus.asyncCall(message, 5000);
    waitUntil([&] { return call.isFinished(); }, 10);
    return call.reply();
}

class StatusArea {
public:
    explicit StatusArea(PrivateBuses& buses) : buses_(buses) {}

    bool start() {
        pid_ = buses_.start({"/usr/bin/python3", std::string(CORVE_TEST_DATA_DIR) + "/status_watcher.py"});
        return waitUntil([&] { return PrivateBuses::hasOwner(*buses_.session, kWatcher); }, 20);
    }
    void stop() {
        platform::testing::endProcess(pid_);
        waitUntil([&] { return !PrivateBuses::hasOwner(*buses_.session, kWatcher); }, 10);
    }

    std::vector<std::string> seen() {
        const auto reply =
            callTurning(*buses_.session,
                        QDBusMessage::createMethodCall(kWatcher, "/StatusNotifierWatcher", "test.Watcher", "Seen"));
        std::vector<std::string> lines;
        for (const QString& line : reply.arguments().value(0).toStringList()) lines.push_back(line.toStdString());
        return lines;
    }
    // Whether the status area saw the line within a while (its lines, for a failure's message).
    bool saw(const std::string& line) {
        std::vector<std::string> lines;
        const bool found = waitUntil(
            [&] {
                lines = seen();
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            10);
        if (!found) {
            std::string all;
            for (const auto& l : lines) all += "\n  " + l;
            ADD_FAILURE() << "the status area never saw \"" << line << "\"; it saw:" << all;
        }
        return found;
    }

private:
    PrivateBuses& buses_;
    pid_t pid_ = -1;
};

TEST(StatusNotifierItem, RegistersFollowsTheCountdownOpensThePopoverAndComesBackWithTheStatusArea) {
    app();
    PrivateBuses buses;
    platform::linux_backend::QtRunLoop loop;
    {
        // No status area on the bus: Qt's tray, as under X11.
        qt::StatusItem item(buses.sessionAddress);
        EXPECT_FALSE(item.usesStatusNotifier());
    }

    StatusArea area(buses);
    ASSERT_TRUE(area.start()) << "the stand-in status area did not start";
    qt::StatusPopover status(loop, std::make_shared<Sized>(), 320, 300, buses.sessionAddress);
    qt::StatusItem& item = status.item();
    ASSERT_TRUE(item.usesStatusNotifier());
    Path arch;
    arch.moveTo({4, 16});
    arch.lineTo({4, 8.5});
    arch.addEllipticalArc(5, 5, {}, false, true, {14, 8.5});
    arch.lineTo({14, 16});
    item.setIcon(arch, 18, 2, Appearance::light);
    bool checked = false;
    item.setMenu({{"Check for Updates…", [&] { checked = true; }, false}});
    item.show();
    const QString service = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(::getpid());
    std::string registered;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& line : area.seen())
                if (line.starts_with("registered " + service.toStdString())) registered = line;
            return !registered.empty();
        },
        10))
        << "the item did not register";
    EXPECT_TRUE(area.saw("item ui_status_tests ui_status_tests Active ApplicationStatus False"));

    // The menu as a panel that draws it reads it, following a change, and a click on its entry.
    EXPECT_TRUE(area.saw("menu Check for Updates…:False"));
    item.setMenuItemEnabled(0, true);
    EXPECT_TRUE(area.saw("menu Check for Updates…:True"));
    auto click = QDBusMessage::createMethodCall(kWatcher, "/StatusNotifierWatcher", "test.Watcher", "Click");
    click << QStringLiteral("Check for Updates…");
    callTurning(*buses.session, click);
    EXPECT_TRUE(waitUntil([&] { return checked; }, 5)) << "the menu's entry did nothing";

    // The icon as the panel reads it, at every size, and the countdown as it runs.
    item.setIcon(arch, 18, 2, Appearance::dark);
    EXPECT_TRUE(area.saw("icon 16x16 22x22 32x32 44x44 64x64"));
    for (const std::string countdown : {"24:59", "24:58", "1:02:03"}) {
        item.setToolTip(countdown);
        item.setLabel(countdown);
        std::string guide = countdown;
        std::replace_if(
            guide.begin(), guide.end(), [](char c) { return c >= '1' && c <= '9'; }, '0');
        EXPECT_TRUE(area.saw("label " + countdown + " " + guide));
        EXPECT_TRUE(area.saw("label-property " + countdown + " " + guide));
        EXPECT_TRUE(area.saw("tooltip " + countdown));
    }
    // The session ended: no label.
    item.setToolTip("");
    item.setLabel("");
    EXPECT_TRUE(area.saw("label-property  "));

    // The panel's click opens the popover under the place it names, and closes it again.
    const std::string serviceName = registered.substr(std::string("registered ").size());
    const auto activate = [&](int x, int y) {
        auto m = QDBusMessage::createMethodCall(QString::fromStdString(serviceName), "/StatusNotifierItem",
                                                "org.kde.StatusNotifierItem", "Activate");
        m << x << y;
        return callTurning(*buses.session, m).type() == QDBusMessage::ReplyMessage;
    };
    const Rect usable = qt::screens().front().available;
    const int x = static_cast<int>(usable.midX());
    const int y = static_cast<int>(usable.minY()) + 10;
    ASSERT_TRUE(activate(x, y));
    ASSERT_TRUE(waitUntil([&] { return status.isOpen(); }, 5)) << "Activate did not open the popover";
    EXPECT_EQ(status.popover().frame(), popoverFrame(Rect(x - 8, y - 8, 16, 16), {320, 180}, usable));
    ASSERT_TRUE(activate(x, y));
    EXPECT_TRUE(waitUntil([&] { return !status.isOpen(); }, 5)) << "a second Activate did not close it";

    // The status area restarts: the item registers with it again, as it was.
    area.stop();
    ASSERT_TRUE(area.start()) << "the stand-in status area did not start again";
    EXPECT_TRUE(area.saw(registered));
    EXPECT_TRUE(area.saw("item ui_status_tests ui_status_tests Active ApplicationStatus False"));

    // Hidden: its name leaves the bus, which the status area takes as the item gone.
    item.hide();
    EXPECT_TRUE(
        waitUntil([&] { return !PrivateBuses::hasOwner(*buses.session, QString::fromStdString(serviceName)); }, 5));
}

} // namespace
