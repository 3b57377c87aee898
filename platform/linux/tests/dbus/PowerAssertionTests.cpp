/*
 * Checks how LogindPowerAssertions and DesktopPowerAssertions decide whether a given process keeps
 * the display awake. The decisions themselves are plain functions and are tested with tables; the
 * D-Bus side runs against dbusmock servers on private buses. The first class finds the process by
 * the pid in the login manager's inhibitor list, the second by matching application names from a
 * GNOME or KDE list with the program names of the process. An answer is true, false, or empty when
 * no list could be read. Query counters show that one fetched list serves several questions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include "platform/linux/DesktopPowerAssertions.hpp"
#include "platform/linux/LogindPowerAssertions.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::linux_backend::DesktopPowerAssertions;
using platform::linux_backend::LogindPowerAssertions;
using platform::testing::PrivateBuses;

// Three conditions must hold together: the kinds include idle, the mode is block, and the pid is
// the one asked about. Each false case with an inhibitor breaks just one of them.
TEST(PowerAssertions, OnlyAnIdleBlockOfThatProcessKeepsTheDisplayAwake) {
    using I = LogindPowerAssertions::Inhibitor;
    struct Case {
        const char* what;
        // An entry gives the kinds joined by colons, then the mode, then the pid of the holder.
        std::vector<I> inhibitors;
        bool awake;
    };
    // The kinds are compared as whole parts between colons: "sleep:idle:shutdown" contains idle,
    // while "idleness" merely starts with it.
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
    // The first argument puts this mock on the system bus, where the login manager lives; the
    // desktop tests below pass false for the session bus.
    buses.startMock(true, {"--template", "logind"});
    ASSERT_TRUE(PrivateBuses::waitForName(*buses.system, "org.freedesktop.login1"));
    // A player takes an idle block; the stand-in records every inhibitor under pid 123456.
    auto inhibit = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                  "org.freedesktop.login1.Manager", "Inhibit");
    // Inhibit takes its strings in the order kinds, holder, reason, mode.
    inhibit << QString("idle") << QString("Player") << QString("Playing a film") << QString("block");
    auto reply = buses.system->call(inhibit, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // An inhibitor lasts as long as its descriptor is open, so this variable has to stay in scope
    // while the answers below are checked.
    const auto held = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    ASSERT_TRUE(held.isValid());

    platform::testing::RecordingLogger logger;
    LogindPowerAssertions power(*buses.system, logger);
    EXPECT_EQ(power.preventsIdleDisplaySleep(123456), true);
    // A different pid is answered from the same list, so the cache holds the inhibitors and not
    // the answer for one process.
    EXPECT_EQ(power.preventsIdleDisplaySleep(4242), false);
    EXPECT_EQ(power.queries(), 1) << "the second answer came from the cache";
}

TEST(PowerAssertions, NoLogindGivesNoAnswer) {
    PrivateBuses buses;
    platform::testing::RecordingLogger logger;
    LogindPowerAssertions power(*buses.system, logger);
    // Empty rather than false: the caller can tell "cannot know" from "nothing holds the display".
    EXPECT_EQ(power.preventsIdleDisplaySleep(1), std::nullopt);
    EXPECT_TRUE(logger.contains("no login manager"));

    // A connection that was never opened must give the same empty answer as a bus without a login
    // manager.
    QDBusConnection none("corve-no-such-bus");
    LogindPowerAssertions unreachable(none, logger);
    EXPECT_EQ(unreachable.preventsIdleDisplaySleep(1), std::nullopt);
}

// What a desktop's inhibitor list names against a process's program names.
TEST(DesktopPowerAssertions, AnApplicationIdNamesItsProgramsOnly) {
    // The application is the name from the desktop's list; the programs are the names known for
    // one process, possibly none or the same one twice.
    struct Case {
        const char* application;
        std::vector<std::string> programs;
        bool names;
    };
    // Upper and lower case do not matter, and a reversed domain, a vendor word or a .desktop
    // ending may surround the name: "org.mozilla.firefox" fits "firefox-esr", and "Google Chrome"
    // fits "chrome". Part of a word is not enough in either direction, so "fire" does not fit
    // "firefox" and "firefox" does not fit "firefoxy". An empty name on one side or no programs on
    // the other never match.
    const Case cases[] = {
        {"org.mozilla.firefox", {"firefox-esr"}, true},
        {"Firefox", {"firefox"}, true},
        {"vlc.desktop", {"vlc"}, true},
        {"com.google.Chrome", {"chrome"}, true},
        {"google-chrome", {"chrome"}, true},
        {"org.gnome.Totem", {"totem", "totem"}, true},
        {"Google Chrome", {"chrome"}, true},
        {"mpv", {"vlc", "vlc"}, false},
        {"fire", {"firefox"}, false},
        {"firefox", {"firefoxy"}, false},
        {"", {"firefox"}, false},
        {"firefox", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopPowerAssertions::namesProcess(c.application, c.programs), c.names) << c.application;
}

// A python3-dbusmock template of a desktop's inhibitor list on the session bus.
std::string writeTemplate(const std::filesystem::path& folder, const std::string& name, const std::string& body) {
    const auto file = folder / (name + ".py");
    // The stream is a temporary and closes at the end of this statement, so the mock can load the
    // finished file right away. The body has to define the bus name, main object, main interface
    // and load function that dbusmock expects from a template.
    std::ofstream(file) << "import dbus\nSYSTEM_BUS = False\n" << body;
    return file.string();
}

// A player (a stand-in process) holds the screen saver through the desktop: GNOME's session
// manager lists its idle inhibitor, KDE's PowerDevil its inhibition; only that process keeps the
// display awake, and logind is not needed for it.
TEST(DesktopPowerAssertions, TheDesktopsIdleInhibitorsNameTheProcessThatHoldsThem) {
    // Each round gets buses of its own, so the GNOME service cannot answer in the KDE round.
    for (const bool gnome : {true, false}) {
        SCOPED_TRACE(gnome ? "GNOME" : "KDE Plasma");
        PrivateBuses buses;
        // The process runs the program sleep, the name both templates give as the holder:
        // "org.example.Sleep" for GNOME and "sleep" for KDE. Neither list contains a pid, so the
        // match depends on that name.
        const pid_t player = buses.start({"sleep", "60"});
        // GNOME takes several steps: a list of object paths, then the application id and flags of
        // each. Inhibitor1 with flags 8 must count as idle, while Inhibitor2 with flags 4 must
        // not, whichever program it names. KDE returns pairs of application and reason in one
        // call, with no flags to sort out.
        const std::string path =
            gnome ? writeTemplate(buses.dir, "gnome_session",
                                  "BUS_NAME = 'org.gnome.SessionManager'\n"
                                  "MAIN_OBJ = '/org/gnome/SessionManager'\n"
                                  "MAIN_IFACE = 'org.gnome.SessionManager'\n"
                                  "def load(mock, parameters):\n"
                                  "    mock.AddMethod(MAIN_IFACE, 'GetInhibitors', '', 'ao', 'ret = ["
                                  "dbus.ObjectPath(\"/org/gnome/SessionManager/Inhibitor1\"), "
                                  "dbus.ObjectPath(\"/org/gnome/SessionManager/Inhibitor2\")]')\n"
                                  "    mock.AddObject('/org/gnome/SessionManager/Inhibitor1', "
                                  "'org.gnome.SessionManager.Inhibitor', {}, [('GetAppId', '', 's', 'ret = "
                                  "\"org.example.Sleep\"'), "
                                  "('GetFlags', '', 'u', 'ret = dbus.UInt32(8)')])\n"
                                  // Only suspend: no hold on the display.
                                  "    mock.AddObject('/org/gnome/SessionManager/Inhibitor2', "
                                  "'org.gnome.SessionManager.Inhibitor', {}, [('GetAppId', '', 's', 'ret = "
                                  "\"platform_dbus_tests\"'), "
                                  "('GetFlags', '', 'u', 'ret = dbus.UInt32(4)')])\n")
                  : writeTemplate(buses.dir, "powerdevil",
                                  "BUS_NAME = 'org.kde.Solid.PowerManagement'\n"
                                  "MAIN_OBJ = '/org/kde/Solid/PowerManagement/PolicyAgent'\n"
                                  "MAIN_IFACE = 'org.kde.Solid.PowerManagement.PolicyAgent'\n"
                                  "def load(mock, parameters):\n"
                                  "    mock.AddMethod(MAIN_IFACE, 'ListInhibitions', '', 'a(ss)', "
                                  "'ret = [(\"sleep\", \"Playing a film\")]')\n");
        buses.startMock(false, {"--template", path});
        // The name must be on the bus before the first question, otherwise the desktop would look
        // absent.
        ASSERT_TRUE(PrivateBuses::waitForName(*buses.session,
                                              gnome ? "org.gnome.SessionManager" : "org.kde.Solid.PowerManagement"));
        platform::testing::RecordingLogger logger;
        platform::linux_backend::ProcTable processes;
        DesktopPowerAssertions power(*buses.system, *buses.session, processes, logger);
        EXPECT_EQ(power.preventsIdleDisplaySleep(player), true);
        // This process is absent from the idle holders, and since a list was read the answer is
        // false, not empty.
        EXPECT_EQ(power.preventsIdleDisplaySleep(::getpid()), false);
        EXPECT_EQ(power.sessionQueries(), 1) << "the second answer came from the cache";
    }
}

TEST(DesktopPowerAssertions, NoListAnywhereGivesNoAnswer) {
    PrivateBuses buses;
    platform::testing::RecordingLogger logger;
    platform::linux_backend::ProcTable processes;
    // Both private buses run, but neither a login manager nor a desktop service was started on
    // them, so there is no list to judge from.
    DesktopPowerAssertions power(*buses.system, *buses.session, processes, logger);
    EXPECT_EQ(power.preventsIdleDisplaySleep(::getpid()), std::nullopt);
}

} // namespace
