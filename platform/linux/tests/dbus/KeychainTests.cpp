/*
 * Runs SecretKeychain against a real gnome-keyring-daemon on private D-Bus buses and checks the
 * status each call returns. Each test builds a KeyringWorld, which starts the daemon, points the
 * process-wide session bus variable at the private bus and then creates the keychain. The tests
 * then lock, stop, kill or leave out the daemon and expect "unavailable" within a time limit. The
 * logger records what the keychain writes, so that tests can check the secret stays out of it and
 * failures are reported.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "platform/linux/SecretKeychain.hpp"
#include "platform/linux/tests/dbus/PrivateBus.hpp"
#include "platform/linux/tests/dbus/RecordingLogger.hpp"

namespace {

using platform::KeychainStatus;
using platform::linux_backend::SecretKeychain;
using platform::testing::PrivateBuses;
using platform::testing::secondsSince;

const std::string kService = "com.tembrook.corve.mac.holds";
// Holds the marker text that secretLogged searches for, so the two must change together.
const std::string kSecret = "{\"holds\":[\"secret-ledger\"]}";

// gnome-keyring with its login keyring unlocked by a test password.
struct KeyringWorld {
    // Members are destroyed in reverse order: the keychain goes first, while the logger and the
    // buses it works with still exist.
    PrivateBuses buses;
    platform::testing::RecordingLogger logger;
    // Stays -1 when no keyring is started. A kill on -1 would signal every process the user may
    // reach, so just the tests that start the daemon may signal it.
    pid_t daemon = -1;
    std::unique_ptr<SecretKeychain> keychain;

    explicit KeyringWorld(bool startKeyring = true) {
        if (startKeyring) {
            // The daemon reads the unlock password from its standard input. Running in the
            // foreground keeps it from forking away, so this pid is the process that a test later
            // stops or ends.
            daemon = buses.startWithInput({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                          "test password");
            EXPECT_TRUE(PrivateBuses::waitForName(*buses.session, "org.freedesktop.secrets"));
        }
        // GLib lets go of the previous test's bus connection once its loop has turned.
        platform::testing::spin(0.2);
        // libsecret reaches the session bus named by the environment.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", buses.sessionAddress.c_str(), 1);
        // Created after the variable is set, so that it finds the private bus whether it connects
        // now or on its first call.
        keychain = std::make_unique<SecretKeychain>(logger);
    }

    bool secretLogged() const {
        for (const auto& line : logger.lines())
            if (line.find("secret-ledger") != std::string::npos) return true;
        return false;
    }
};

TEST(Keychain, AddReadUpdateRemoveThroughTheSecretService) {
    KeyringWorld w;
    EXPECT_EQ(w.keychain->read(kService).status, KeychainStatus::itemNotFound);
    // An update must not create the item: the removeAll below still finds nothing.
    EXPECT_EQ(w.keychain->update(kService, kSecret), KeychainStatus::itemNotFound);
    EXPECT_EQ(w.keychain->removeAll(kService), KeychainStatus::itemNotFound);

    EXPECT_EQ(w.keychain->add(kService, kSecret), KeychainStatus::success);
    // The refused add must leave the first value in place, which the read below confirms.
    EXPECT_EQ(w.keychain->add(kService, "again"), KeychainStatus::failed) << "one item per service";
    auto read = w.keychain->read(kService);
    EXPECT_EQ(read.status, KeychainStatus::success);
    EXPECT_EQ(read.data, kSecret);
    // Other programs find it by the service attribute.
    EXPECT_EQ(w.buses.output({"secret-tool", "lookup", "service", kService}), kSecret);

    EXPECT_EQ(w.keychain->update(kService, "{\"holds\":[]}"), KeychainStatus::success);
    EXPECT_EQ(w.keychain->read(kService).data, "{\"holds\":[]}");
    EXPECT_EQ(w.keychain->read("com.example.other").status, KeychainStatus::itemNotFound);

    EXPECT_EQ(w.keychain->removeAll(kService), KeychainStatus::success);
    EXPECT_EQ(w.keychain->read(kService).status, KeychainStatus::itemNotFound);
    // secret-tool prints nothing when no item matches, so empty output means the item is gone for
    // other programs too.
    EXPECT_EQ(w.buses.output({"secret-tool", "lookup", "service", kService}), "");
    EXPECT_FALSE(w.secretLogged());
}

TEST(Keychain, ItemsStoredByOthersAreFound) {
    KeyringWorld w;
    // This item has a foreign label and just the service attribute, so the read has to match on
    // that attribute and not on anything else the keychain's own add may write.
    w.buses.output({"secret-tool", "store", "--label=Other", "service", kService}, "from secret-tool");
    auto read = w.keychain->read(kService);
    EXPECT_EQ(read.status, KeychainStatus::success);
    EXPECT_EQ(read.data, "from secret-tool");
}

TEST(Keychain, LockedKeyringIsUnavailableWithoutAPrompt) {
    KeyringWorld w;
    ASSERT_EQ(w.keychain->add(kService, kSecret), KeychainStatus::success);
    auto lock = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                               "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
    auto reply = w.buses.session->call(lock, QDBus::Block, 5000);
    // Without a successful lock the checks below would run against an open keyring, so the test
    // ends here.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.keychain->read(kService).status, KeychainStatus::unavailable);
    EXPECT_EQ(w.keychain->update(kService, "x"), KeychainStatus::unavailable);
    // No item exists under this service, so the status has to come from the lock and not from a
    // failed lookup.
    EXPECT_EQ(w.keychain->add("com.example.new", "x"), KeychainStatus::unavailable);
    EXPECT_EQ(w.keychain->removeAll(kService), KeychainStatus::unavailable);
    std::printf("four calls on a locked keyring: %.1f ms\n", secondsSince(start) * 1000);
    // The limit covers all four calls together, on average one second each. A call that waited for
    // someone to answer an unlock prompt would overrun it.
    EXPECT_LT(secondsSince(start), 4.0);
    EXPECT_FALSE(w.secretLogged());
}

TEST(Keychain, StoppedOrMissingServiceIsUnavailableWithinASecond) {
    KeyringWorld w;
    ASSERT_EQ(w.keychain->add(kService, kSecret), KeychainStatus::success);

    ::kill(w.daemon, SIGSTOP);
    // A stopped daemon still owns its bus name but never replies, so the read can end only by its
    // own time limit.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.keychain->read(kService).status, KeychainStatus::unavailable);
    const double stopped = secondsSince(start);
    std::printf("read with the keyring stopped: %.3f s\n", stopped);
    EXPECT_LT(stopped, 3.0);
    EXPECT_GE(stopped, 0.9) << "it waited for its deadline";

    // With the process gone its name leaves the bus, which is a different failure from an owner
    // that stays silent. Both must give the same status.
    platform::testing::endProcess(w.daemon);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.keychain->read(kService).status, KeychainStatus::unavailable);
    EXPECT_EQ(w.keychain->add(kService, kSecret), KeychainStatus::unavailable);
    std::printf("two calls with the keyring gone: %.3f s\n", secondsSince(start));
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_TRUE(w.logger.contains("keyring is unavailable"));
}

TEST(Keychain, NoServiceAndNoBus) {
    // The bus itself works here, but no keyring was started on it.
    KeyringWorld w(false);
    EXPECT_EQ(w.keychain->read(kService).status, KeychainStatus::unavailable);
    EXPECT_EQ(w.keychain->removeAll(kService), KeychainStatus::unavailable);
    // A logger of its own, so that the count below leaves out what the first keychain wrote.
    platform::testing::RecordingLogger logger;
    platform::testing::spin(0.2);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corve-bus", 1);
    SecretKeychain nowhere(logger);
    EXPECT_EQ(nowhere.read(kService).status, KeychainStatus::unavailable);
    int lines = 0;
    for (const auto& line : logger.lines()) lines += line.starts_with("keychain:") ? 1 : 0;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(nowhere.add(kService, kSecret), KeychainStatus::unavailable);
    // Counts the whole log again from zero: one line after the read, and still one after the add
    // fails as well.
    lines = 0;
    for (const auto& line : logger.lines()) lines += line.starts_with("keychain:") ? 1 : 0;
    EXPECT_EQ(lines, 1) << "said once";
}

} // namespace
