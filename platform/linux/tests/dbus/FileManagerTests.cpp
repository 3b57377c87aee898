/*
 * Runs DBusFileManager against mock services on private buses and checks which D-Bus call a list
 * of paths turns into. Each test builds a FileManagerWorld, starts the mocks it wants present,
 * calls showItems, then polls the mock's recorded calls or the logger. Mocks have to be up before
 * showItems, since which names are on the bus decides the route taken.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <string>
#include <vector>

#include "platform/linux/DBusFileManager.hpp"
#include "platform/linux/tests/dbus/MockObject.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::linux_backend::DBusFileManager;
using platform::testing::MockObject;
using platform::testing::PrivateBuses;
using platform::testing::waitUntil;

const QString kFileManager = "org.freedesktop.FileManager1";
const QString kPortal = "org.freedesktop.portal.Desktop";

// Member order matters: files is built from the session bus and the logger, so both are declared
// before it and outlive it.
struct FileManagerWorld {
    PrivateBuses buses;
    platform::testing::RecordingLogger logger;
    DBusFileManager files{*buses.session, logger};

    // A recording file manager: ShowItems answers and keeps its arguments.
    MockObject startFileManager() {
        buses.startMock(false,
                        {kFileManager.toStdString(), "/org/freedesktop/FileManager1", kFileManager.toStdString()});
        // The name must have an owner before addMethod can reach the mock. EXPECT is used because
        // ASSERT cannot return from a function with a result.
        EXPECT_TRUE(PrivateBuses::waitForName(*buses.session, kFileManager));
        MockObject mock(*buses.session, kFileManager, "/org/freedesktop/FileManager1");
        EXPECT_TRUE(mock.addMethod(kFileManager, "ShowItems", "ass", "", ""));
        return mock;
    }

    MockObject startPortal() {
        buses.startMock(false,
                        {kPortal.toStdString(), "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI"});
        EXPECT_TRUE(PrivateBuses::waitForName(*buses.session, kPortal));
        MockObject mock(*buses.session, kPortal, "/org/freedesktop/portal/desktop");
        // The reply signature is "o", so the mock's Python code returns an ObjectPath and not a
        // plain string.
        EXPECT_TRUE(mock.addMethod("org.freedesktop.portal.OpenURI", "OpenURI", "ssa{sv}", "o",
                                   "ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1_1/t')"));
        return mock;
    }
};

TEST(FileManager, ShowItemsSendsEscapedFileURIsToTheFileManager) {
    FileManagerWorld w;
    MockObject manager = w.startFileManager();
    MockObject portal = w.startPortal();
    w.files.showItems({"/home/ada/.local/share/Corve/crashes.json", "/tmp/a b#%/ü.json"});
    // Stops the test here if no call came, as front() on an empty list is undefined.
    ASSERT_TRUE(waitUntil([&] { return !manager.callsOf("ShowItems").empty(); }, 10));
    const auto call = manager.callsOf("ShowItems").front();
    // Slashes stay, while space becomes %20, # %23, % %25, and ü its two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(call.value(0).toStringList(),
              (QStringList{"file:///home/ada/.local/share/Corve/crashes.json", "file:///tmp/a%20b%23%25/%C3%BC.json"}));
    EXPECT_EQ(call.value(1).toString(), QString());
    // Answered: the portal is left alone.
    waitUntil([] { return false; }, 0.5);
    EXPECT_TRUE(portal.callsOf("OpenURI").empty());
}

TEST(FileManager, WithoutAFileManagerThePortalOpensTheFolderAndWithoutEitherItIsLogged) {
    FileManagerWorld w;
    MockObject portal = w.startPortal();
    w.files.showItems({"/home/ada/Corve/crashes.json"});
    ASSERT_TRUE(waitUntil([&] { return !portal.callsOf("OpenURI").empty(); }, 10));
    const auto call = portal.callsOf("OpenURI").front();
    EXPECT_EQ(call.value(0).toString(), QString());
    // The portal gets the parent folder, so crashes.json is dropped from the path.
    EXPECT_EQ(call.value(1).toString(), "file:///home/ada/Corve");
    EXPECT_FALSE(w.logger.contains("files"));

    // A second world has its own buses and logger, so the portal started above is not reachable
    // from it.
    FileManagerWorld bare;
    bare.files.showItems({"/home/ada/Corve/crashes.json"});
    EXPECT_TRUE(waitUntil([&] { return bare.logger.contains("no file manager and no portal answered"); }, 10));
}

} // namespace
