/*
 * Runs the Linux file access and the JSON-backed user defaults against real files in a temporary
 * folder that each fixture test gets afresh. Change callbacks are delivered through the Qt loop,
 * so the tests turn it with spin() or waitUntil() before they look at a counter. The defaults
 * tests reopen, damage, block or race the file, then check the stored JSON and the recorded log
 * lines. The last test starts this same program again as a writer and kills it in the middle of
 * its work.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "kit/testing/DamagedFiles.hpp"

#include "platform/linux/JsonUserDefaults.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/QtWait.hpp"

// POSIX leaves it to the program to declare this; the last test copies it for the child's
// environment.
extern char** environ;

using namespace platform;
using namespace platform::linux_backend;
using platform::testing::spin;
using platform::testing::waitUntil;

namespace {

class RecordingLogger : public Logger {
public:
    // The message is only a view, so it is copied to outlive the call.
    void log(LogLevel, std::string_view, std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corve-linux-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
    // As a fixture member it outlives the defaults objects in the test bodies, which are given it
    // at construction.
    RecordingLogger logger;
};

using LinuxFilesTest = TempFolder;

TEST_F(LinuxFilesTest, FolderWatchSeesWritesAndRenamesUntilStopped) {
    QtRunLoop loop;
    LinuxFiles files;
    int changes = 0;
    auto watch = files.watch(folder, [&] { ++changes; });
    ASSERT_TRUE(watch);

    ASSERT_TRUE(files.writeAtomically(folder / "state.json", "{}"));
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));

    // One write can cause several notifications. Late ones must arrive before the counter is
    // cleared, or they would pass for the next change.
    spin(0.05);
    changes = 0;
    std::filesystem::rename(folder / "state.json", folder / "state.json.bak");
    ASSERT_TRUE(waitUntil([&] { return changes > 0; })) << "a rename by another program counts";

    spin(0.05);
    changes = 0;
    ASSERT_TRUE(files.append(folder / "crashes.log", "x"));
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));

    // Dropping the handle ends the watch. What was already queued is let through before the
    // counter is cleared, so anything counted afterwards would come from a watch still running.
    watch.reset();
    spin(0.05);
    changes = 0;
    ASSERT_TRUE(files.writeAtomically(folder / "state.json", "{}"));
    // That nothing arrives can only be shown by giving it time to arrive.
    spin(0.1);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(files.watch(folder / "missing", [] {}));
}

TEST_F(LinuxFilesTest, ApplicationSupportFollowsXdgDataHome) {
    const char* home = std::getenv("HOME");
    // Copied because the setenv below may invalidate the pointer from getenv; afterwards the
    // pointer is only tested for null.
    const std::string savedHome = home ? home : "";
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    EXPECT_EQ(LinuxFiles().applicationSupportFolder(), folder);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", folder.c_str(), 1);
    // A relative XDG_DATA_HOME is ignored, so the folder comes from HOME instead.
    EXPECT_EQ(LinuxFiles().applicationSupportFolder(), folder / ".local/share");
    ::unsetenv("XDG_DATA_HOME");
    // The environment belongs to the whole process, so later tests would otherwise see the
    // temporary folder as HOME.
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

using JsonUserDefaultsTest = TempFolder;

TEST_F(JsonUserDefaultsTest, ValuesSurviveARestartAndADamagedFileStartsEmpty) {
    QtRunLoop loop;
    const auto file = folder / "Corve" / "defaults.json";
    {
        // The inner block destroys this object before the next one opens the file, so the values
        // read there can only have come from disk.
        JsonUserDefaults defaults(loop, file, logger);
        defaults.setBool("corve.onboarded", true);
        defaults.setStringArray("corve.notifications.delivered", {"limit.a", "quiet.1"});
        defaults.setFloat("corve.soundscape.volume", 0.25);
    }
    {
        JsonUserDefaults defaults(loop, file, logger);
        EXPECT_EQ(defaults.boolValue("corve.onboarded"), true);
        EXPECT_EQ(defaults.stringArrayValue("corve.notifications.delivered"),
                  (std::vector<std::string>{"limit.a", "quiet.1"}));
        // 0.25 is exact in binary, so plain equality holds after the trip through text.
        EXPECT_EQ(defaults.floatValue("corve.soundscape.volume"), 0.25);
    }
    // The JSON is cut off in the middle of a value, as an interrupted plain write would leave it.
    ASSERT_TRUE(posix::writeAtomically(file, "{\"corve.onboarded\": tru"));
    JsonUserDefaults damaged(loop, file, logger);
    EXPECT_FALSE(damaged.boolValue("corve.onboarded"));
    damaged.setBool("corve.menuBarCountdown", false);
    EXPECT_TRUE(nlohmann::json::parse(*posix::read(file)).is_object());
}

// Whatever stands in place of defaults.json is read at once and at most to its bound, moved aside with
// what it holds (one log line) before the first change writes the file again; the folder is private.
TEST_F(JsonUserDefaultsTest, DamagedFileIsMovedAsideAndTheFolderKeptPrivate) {
    QtRunLoop loop;
    const auto file = folder / "Corve" / "defaults.json";
    for (const corve::kittest::Damage damage : corve::kittest::allDamages()) {
        SCOPED_TRACE(std::string(corve::kittest::name(damage)));
        // Each kind of damage starts with an empty folder, so the single kept file counted below
        // belongs to this round.
        std::filesystem::remove_all(folder / "Corve");
        // The mode is set by chmod because the umask may narrow what is created here. Starting at
        // 0755 shows that the 0700 found at the end was set by the defaults.
        std::filesystem::create_directory(folder / "Corve");
        ::chmod((folder / "Corve").c_str(), 0755);
        logger.lines.clear();
        corve::kittest::makeDamaged(file, damage, "{\"corve.onboarded\": true}");
        // Taken after the damage is made, so that only what the constructor uses counts against
        // the bound.
        const auto peak = corve::kittest::peakResidentBytes();

        JsonUserDefaults defaults(loop, file, logger);

        EXPECT_LT(corve::kittest::peakResidentBytes() - peak, corve::kittest::kReadMemoryBound);
        EXPECT_FALSE(defaults.boolValue("corve.onboarded"));
        // Nothing has been set yet: the constructor alone has already moved the file aside and
        // logged it.
        EXPECT_EQ(corve::kittest::keptAside(folder / "Corve", "defaults.json").size(), 1u);
        ASSERT_EQ(logger.lines.size(), 1u);
        EXPECT_TRUE(logger.lines[0].starts_with("Corve: defaults.json was damaged and is kept as defaults.damaged-"))
            << logger.lines[0];
        defaults.setBool("corve.menuBarCountdown", true);
        EXPECT_TRUE(nlohmann::json::parse(posix::read(file).value_or("")).is_object());
        struct stat info {};
        ASSERT_EQ(::stat((folder / "Corve").c_str(), &info), 0);
        // The mask removes the file type bits that st_mode also carries.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

// What a killed write left beside the defaults goes at the program's first write of them.
TEST_F(JsonUserDefaultsTest, FirstWriteRemovesLeftoverTemporaryFiles) {
    QtRunLoop loop;
    const auto file = folder / "defaults.json";
    ASSERT_TRUE(posix::writeAtomically(folder / ".defaults.json.tmp-Ab12Cd", "{\"corve.onb"));
    ASSERT_TRUE(posix::writeAtomically(folder / "keep.json", "{}"));
    JsonUserDefaults defaults(loop, file, logger);
    // Opening the defaults leaves the leftover alone; it goes with the first write, and the
    // unrelated keep.json stays.
    EXPECT_TRUE(std::filesystem::exists(folder / ".defaults.json.tmp-Ab12Cd"));
    defaults.setBool("corve.onboarded", true);
    EXPECT_FALSE(std::filesystem::exists(folder / ".defaults.json.tmp-Ab12Cd"));
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.json"));
}

// A write that fails keeps the value in memory and says so in the log (without the values); the
// next change after the fault is gone writes them all.
TEST_F(JsonUserDefaultsTest, FailedWriteIsLoggedAndTheNextChangeWritesEverything) {
    QtRunLoop loop;
    const auto file = folder / "defaults.json";
    JsonUserDefaults defaults(loop, file, logger);
    // After the start read it: a folder in its place makes every write fail.
    std::filesystem::create_directory(file);
    defaults.setString("corve.secret", "Secret value");
    EXPECT_EQ(defaults.stringValue("corve.secret"), "Secret value");
    // Comparing the whole line shows that neither the key nor its value gets into the log.
    ASSERT_EQ(logger.lines, std::vector<std::string>{"Corve: could not write defaults.json"});

    std::filesystem::remove(file);
    // Only this key changes, yet the earlier one must be in the file afterwards: a write stores
    // everything held in memory, not just the last change.
    defaults.setBool("corve.onboarded", true);
    EXPECT_EQ(logger.lines.size(), 1u);
    const auto stored = nlohmann::json::parse(posix::read(file).value_or("{}"));
    EXPECT_EQ(stored.value("corve.secret", ""), "Secret value");
}

TEST_F(JsonUserDefaultsTest, ChangeSignalsArriveOnTheQtLoop) {
    QtRunLoop loop;
    JsonUserDefaults defaults(loop, folder / "defaults.json", logger);
    int changes = 0;
    auto subscription = defaults.observe("corve.onboarded", [&] { ++changes; });
    defaults.setBool("corve.onboarded", true);
    // The setter returns before the observer runs; the call waits for the loop to turn.
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
}

// Run only as the child of the test below: rewrites the defaults as fast as it can until killed.
TEST(DISABLED_DefaultsWriter, RunsUntilKilled) {
    const char* file = std::getenv("CORVE_DEFAULTS_WRITER_FILE");
    ASSERT_TRUE(file);
    QtRunLoop loop;
    RecordingLogger logger;
    JsonUserDefaults defaults(loop, file, logger);
    for (long i = 0;; ++i) {
        // The length moves through 4000 to 7999 and starts over, so successive files differ in
        // size and a partly replaced one would not parse.
        defaults.setString("corve.counter", std::string(static_cast<std::size_t>(4000 + i % 4000), 'x'));
        defaults.setStringArray("corve.list", std::vector<std::string>(static_cast<std::size_t>(50 + i % 50), "entry"));
    }
}

TEST_F(JsonUserDefaultsTest, ReadersAndAWriterKilledMidWriteOnlyEverSeeCompleteFiles) {
    const auto file = folder / "defaults.json";
    const std::string environment = "CORVE_DEFAULTS_WRITER_FILE=" + file.string();
    for (int round = 0; round < 4; ++round) {
        // The wait below takes the file's existence as the sign that this round's child has
        // written, so the previous file must go first.
        std::filesystem::remove(file);
        // Resolves to the running test program itself, so the child starts the same binary
        // whatever the working folder is.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=DISABLED_DefaultsWriter.RunsUntilKilled";
        std::string alsoDisabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), alsoDisabled.data(), nullptr};
        // These are borrowed pointers: environ and the environment string must stay alive until
        // the spawn, and the list must end in a null pointer.
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(const_cast<char*>(environment.c_str()));
        env.push_back(nullptr);
        // Sends the child's output and errors to /dev/null, so its test report does not mix with
        // this one.
        posix_spawn_file_actions_t quiet;
        ::posix_spawn_file_actions_init(&quiet);
        ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, env.data());
        ::posix_spawn_file_actions_destroy(&quiet);
        // posix_spawn returns the error number itself, so zero means success.
        ASSERT_EQ(spawned, 0);
        // Wait until it has written at least once, then kill it at an arbitrary moment.
        for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Meanwhile a reader must only ever see complete files.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40 * (round + 1));
        int reads = 0, torn = 0;
        while (std::chrono::steady_clock::now() < until) {
            auto seen = posix::read(file);
            ++reads;
            // With exceptions turned off, a parse error gives a value that is not an object. A
            // missing file counts as torn too, so replacing it must leave no gap.
            if (!seen || !nlohmann::json::parse(*seen, nullptr, false).is_object()) ++torn;
        }
        ::kill(child, SIGKILL);
        EXPECT_EQ(torn, 0) << "of " << reads << " reads";
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that ended on its own, for instance through a failed assertion, would prove
        // nothing about being killed during a write.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        auto content = posix::read(file);
        ASSERT_TRUE(content);
        auto parsed = nlohmann::json::parse(*content, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << "round " << round;
        // The counter is the first value the writer sets, so even the earliest complete file has
        // it.
        EXPECT_TRUE(parsed.contains("corve.counter"));
    }
}

} // namespace
