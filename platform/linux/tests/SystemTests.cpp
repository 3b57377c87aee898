#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <cmath>
#include <ctime>

#include "platform/Files.hpp"
#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/LinuxPlatform.hpp"
#include "platform/linux/LinuxSystemEvents.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/linux/tests/QtWait.hpp"

using namespace platform;
using namespace platform::linux_backend;

namespace {

TEST(LinuxClocks, ReadTheThreeClocksAndTheBootSession) {
    LinuxClocks clocks;
    // std::time drops the fraction, so the two readings can differ by almost a second even when
    // both are right.
    EXPECT_NEAR(clocks.now().unixTime(), static_cast<double>(std::time(nullptr)), 2.0);
    const double boot = clocks.uptime(), awake = clocks.awakeUptime();
    EXPECT_GT(awake, 0);
    // Awake time is read just after uptime. On a machine that never slept the two are equal, and
    // the later reading may be slightly ahead, which the 0.01 s allows for.
    EXPECT_GE(boot + 0.01, awake) << "time asleep only ever adds to uptime";
    EXPECT_GE(clocks.uptime(), boot);
    const auto session = clocks.bootSession();
    if (session != "unknown") {
        // A UUID in text form: 32 lowercase hex digits and 4 hyphens make 36.
        EXPECT_EQ(session.size(), 36u) << session;
        EXPECT_EQ(session.find_first_not_of("0123456789abcdef-"), std::string::npos) << session;
    }
}

TEST(ProcTable, ListsThisProcessWithItsNameAndExecutable) {
    ProcTable table;
    auto pids = table.allPIDs();
    ASSERT_TRUE(pids);
    const auto self = static_cast<std::int32_t>(::getpid());
    EXPECT_NE(std::find(pids->begin(), pids->end(), self), pids->end());
    auto comm = posix::read("/proc/self/comm");
    ASSERT_TRUE(comm);
    // The kernel ends comm with a newline, which the name must not carry. It also cuts comm to 15
    // characters, so the test compares with that file and not with the program's file name.
    EXPECT_EQ(table.name(self).value_or("") + "\n", *comm);
    EXPECT_EQ(table.executablePath(self), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_FALSE(table.name(0));
    // A table that cannot be read gives no list at all, which callers can tell from an empty one.
    EXPECT_FALSE(ProcTable("/nonexistent").allPIDs());
}

TEST(StderrLogger, WritesOneLinePerMessageWithItsCategory) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    StderrLogger logger(fds[1], "");
    logger.log(LogLevel::warning, "sound", "device lost\nretrying");
    ::close(fds[1]);
    char buffer[256] = {};
    // With the write end closed, a logger that wrote nothing gives end of file here instead of a
    // read that blocks.
    const auto n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
              "corve[sound] warning: device lost retrying\n");
}

TEST(LinuxPlatform, ServicesThatNeedADesktopSayTheyAreUnavailable) {
    char folder[] = "/tmp/corve-platform-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    // No desktop: with an X display the workspace and the window list would be real.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    {
        // The owner lives in this inner block so that it is gone before the variable is unset and
        // its folder removed.
        LinuxPlatform owner;
        auto p = owner.platform();
        EXPECT_FALSE(p.workspace.isAvailable());
        EXPECT_FALSE(p.windowServer.windows(true));
        EXPECT_FALSE(p.scripts.isAvailable());
        EXPECT_EQ(p.scripts.permissionStatus("org.example.browser"), ScriptTransport::notPermittedError);
        EXPECT_FALSE(p.accessibility.isTrusted(false));
        EXPECT_EQ(p.keychain.read("com.example.holds").status, KeychainStatus::unavailable);
        EXPECT_EQ(p.launchAgent.status(), ServiceStatus::notFound);
        EXPECT_TRUE(p.launchAgent.registerService());
        EXPECT_EQ(p.loginItem.status(), ServiceStatus::notRegistered);

        // Empty means not answered yet, which keeps a late callback apart from a refusal.
        std::optional<bool> accepted;
        p.notifications.add({"limit.x", "t", "b", std::nullopt}, [&](bool ok) { accepted = ok; });
        ASSERT_TRUE(platform::testing::waitUntil([&] { return accepted.has_value(); }));
        EXPECT_FALSE(*accepted);

        p.defaults.setBool("corve.onboarded", true);
        // Checked while the owner is still alive, so the setting must reach the disk without
        // waiting for its destructor.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "Corve" / "defaults.json"));
    }
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

TEST(LinuxSystemEvents, AReplacedZoneFileIsATimeZoneChange) {
    char pattern[] = "/tmp/corve-zone-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path folder = pattern;
    ASSERT_TRUE(posix::writeAtomically(folder / "localtime", "zone A"));
    LinuxSystemEvents events(folder / "localtime");
    std::vector<SystemEvent> seen;
    auto subscription = events.observe([&](SystemEvent e) { seen.push_back(e); });

    ASSERT_TRUE(posix::writeAtomically(folder / "unrelated", "x"));
    // Turning the loop gives a wrongly reported event time to arrive; without it the list would be
    // empty whatever the watcher did.
    platform::testing::spin(0.1);
    EXPECT_TRUE(seen.empty());

    // Tools swap the link or file by renaming a new one over it.
    ASSERT_TRUE(posix::writeAtomically(folder / "localtime", "zone B"));
    ASSERT_TRUE(platform::testing::waitUntil([&] { return !seen.empty(); }));
    // Only the first event is compared, so a replacement reported more than once passes too.
    EXPECT_EQ(seen.front(), SystemEvent::timeZoneDidChange);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

TEST(AutostartLoginItem, RegisteringWritesAnEntryThatStartsThisProgram) {
    char pattern[] = "/tmp/corve-autostart-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path folder = pattern;
    // The autostart folder does not exist yet; registering has to create it.
    const auto entry = folder / "autostart" / "com.tembrook.corve.mac.desktop";
    platform::linux_backend::QtRunLoop loop;
    AutostartLoginItem item(loop, entry, "/opt/Still wend/bin/Corve");

    EXPECT_EQ(item.status(), ServiceStatus::notRegistered);
    EXPECT_EQ(item.registerService(), std::nullopt);
    EXPECT_EQ(item.status(), ServiceStatus::enabled);
    const auto content = posix::read(entry).value_or("");
    // The newlines on both sides make this match a whole line, quotes included, as the path has a
    // space.
    EXPECT_NE(content.find("\nExec=\"/opt/Still wend/bin/Corve\"\n"), std::string::npos) << content;

    // A user who switched it off in the desktop's own settings has it off.
    ASSERT_TRUE(posix::writeAtomically(entry, content + "Hidden=true\n"));
    EXPECT_EQ(item.status(), ServiceStatus::notRegistered);

    // The outer optional says whether the callback ran, the inner one carries the failure text, so
    // success is a set value holding nullopt.
    std::optional<std::optional<std::string>> result;
    item.unregisterService([&](std::optional<std::string> failure) { result = failure; });
    EXPECT_FALSE(result) << "the answer comes on a later turn";
    ASSERT_TRUE(platform::testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(entry));
    std::filesystem::remove_all(folder);
}

TEST(AutostartLoginItem, ExecLinesAreQuotedAsDesktopEntriesRequire) {
    // Quoting and the entry's own string escapes add up: one backslash becomes two inside the
    // quotes, then four in the file, and a dollar sign gets two in front. A percent sign is
    // doubled because a single one starts a field code, but needs no quotes. A line break or an
    // empty path has no valid form.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/usr/bin/corve", "/usr/bin/corve"},
        {"/opt/a b/corve", "\"/opt/a b/corve\""},
        {"/opt/100%/corve", "/opt/100%%/corve"},
        {"/opt/a~b/corve", "\"/opt/a~b/corve\""},
        {"/opt/$HOME/corve", "\"/opt/\\\\$HOME/corve\""},
        {"/opt/\"q\"/corve", "\"/opt/\\\\\"q\\\\\"/corve\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/line\nbreak", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(AutostartLoginItem::execLine(path), expected) << path;
}

} // namespace

namespace {

TEST(StderrLogger, AlsoSendsEachMessageToTheJournalWhenOneListens) {
    char pattern[] = "/tmp/corve-journal-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string socketPath = std::string(pattern) + "/socket";
    const int journal = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(journal, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strcpy checks no length: the path has 32 characters and sun_path holds 108 bytes, so a
    // longer pattern must stay below that.
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(journal, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const int devNull = ::open("/dev/null", O_WRONLY);
    {
        StderrLogger logger(devNull, socketPath);
        // A newline ends a field in the journal's protocol, so the one in the message must become
        // a space. Error is 3 on the syslog scale.
        logger.log(LogLevel::error, "http", "refused\nplain http");
    }
    char buffer[512] = {};
    // The datagram is already queued once sent, so not waiting is enough, and a logger that sent
    // nothing fails the test instead of hanging it.
    const auto n = ::recv(journal, buffer, sizeof buffer - 1, MSG_DONTWAIT);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
              "PRIORITY=3\nSYSLOG_IDENTIFIER=corve\nCORVE_CATEGORY=http\nMESSAGE=refused plain http\n");
    ::close(devNull);
    ::close(journal);
    std::filesystem::remove_all(pattern);
}

} // namespace
