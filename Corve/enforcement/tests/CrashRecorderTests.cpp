#include "Corve/enforcement/CrashRecorder.hpp"

#include "kit/foundation/Json.hpp"
#include "platform/Files.hpp"

#include "kit/testing/DamagedFiles.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

using namespace corve;

namespace {

// Real files without a run loop: the recorder's children must not inherit threads.
class PlainFiles : public platform::Files {
public:
    explicit PlainFiles(std::filesystem::path root) : root_(std::move(root)) {}
    std::filesystem::path applicationSupportFolder() const override { return root_; }
    std::optional<std::string> read(const std::filesystem::path& file,
                                    std::size_t maxBytes = platform::posix::kReadLimit) const override {
        return platform::posix::read(file, maxBytes);
    }
    bool writeAtomically(const std::filesystem::path& file, std::string_view bytes) override {
        if (file == killOnWrite) ::raise(SIGKILL);
        if (file == failOnWrite) return false;
        return platform::posix::writeAtomically(file, bytes);
    }
    bool append(const std::filesystem::path& file, std::string_view bytes) override {
        return platform::posix::append(file, bytes);
    }
    bool createDirectories(const std::filesystem::path& folder) override {
        return platform::posix::createDirectories(folder);
    }
    std::unique_ptr<platform::FolderWatch> watch(const std::filesystem::path&, std::function<void()>) override {
        return nullptr;
    }

    // Writing this file kills the process first (a crash in the middle of the fold).
    std::filesystem::path killOnWrite;
    // Writing this file fails (a full disk).
    std::filesystem::path failOnWrite;

private:
    std::filesystem::path root_;
};

// The tests read the files; what the recorder logs does not matter here.
class QuietLogger : public platform::Logger {
public:
    void log(platform::LogLevel, std::string_view, std::string_view) override {}
};

std::string record(std::int64_t unixSeconds) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(i)] =
            static_cast<char>((static_cast<std::uint64_t>(unixSeconds) >> (8 * i)) & 0xff);
    return bytes;
}

struct Exit {
    bool signaled = false;
    int signal = 0;
    int code = -1;
};

// Runs body in a forked child, which ends with body's result as its exit code unless a signal
// ends it first.
Exit inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    Exit exit;
    if (WIFSIGNALED(status)) {
        exit.signaled = true;
        exit.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        exit.code = WEXITSTATUS(status);
    }
    return exit;
}

class CrashRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "corve-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string log() const { return platform::posix::read(folder / "crashes.log").value_or("<missing>"); }
    CrashLedger ledger() const { return readCrashLedger(files, folder); }
    Date now() const { return Date::fromUnix(static_cast<double>(::time(nullptr))); }

    std::filesystem::path folder;
    PlainFiles files{folder};
    QuietLogger logger;
};

} // namespace

TEST_F(CrashRecorder, FoldingMovesWholeRecordsIntoTheLedgerAndEmptiesTheLog) {
    files = PlainFiles(folder);
    const std::int64_t t = 1'700'000'000;
    // Two records and a 4-byte tail that is not one.
    platform::posix::writeAtomically(folder / "crashes.log", record(t) + record(t + 10) + std::string(4, '\x7f'));

    const CrashLedger folded = foldCrashLog(files, folder, logger);
    EXPECT_EQ(folded.crashes, (std::vector<Date>{Date::fromUnix(double(t)), Date::fromUnix(double(t + 10))}));
    EXPECT_EQ(ledger(), folded);
    EXPECT_EQ(log(), "");

    // A third crash within 300 s makes a loop; an empty log adds nothing but still writes the ledger.
    platform::posix::writeAtomically(folder / "crashes.log", record(t + 20));
    EXPECT_TRUE(foldCrashLog(files, folder, logger).shouldEnterSafeMode(Date::fromUnix(double(t + 30))));
    std::filesystem::remove(folder / "crashes.json");
    EXPECT_EQ(foldCrashLog(files, folder, logger).crashes.size(), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder / "crashes.json"));
}

// A damaged crashes.json or crashes.log (a FIFO, a folder, a loop of links, a link to /dev/zero, an
// endless file, noise, half a file) is read at once and at most to its bound, moved aside with what
// it holds, and the fold writes whole files again; the other file's records are kept.
TEST_F(CrashRecorder, DamagedLedgerOrLogIsMovedAsideAndTheOtherKept) {
    using kittest::Damage;
    const std::int64_t t = 1'700'000'000;
    CrashLedger held;
    held.record(Date::fromUnix(double(t)));
    const std::string ledgerBytes = json::encodeText(held);
    for (const Damage damage : kittest::allDamages()) {
        for (const bool logDamaged : {false, true}) {
            // The log is a run of binary records whose torn tail the fold drops: noise is no damage there.
            if (logDamaged && (damage == Damage::randomBytes || damage == Damage::truncated)) continue;
            SCOPED_TRACE(std::string(kittest::name(damage)) + (logDamaged ? " as crashes.log" : " as crashes.json"));
            TearDown();
            SetUp();
            files = PlainFiles(folder);
            if (logDamaged) {
                platform::posix::writeAtomically(folder / "crashes.json", ledgerBytes);
                kittest::makeDamaged(folder / "crashes.log", damage, record(t + 10));
            } else {
                platform::posix::writeAtomically(folder / "crashes.log", record(t + 10));
                kittest::makeDamaged(folder / "crashes.json", damage, ledgerBytes);
            }
            const auto peak = kittest::peakResidentBytes();

            const CrashLedger folded = foldCrashLog(files, folder, logger);

            EXPECT_LT(kittest::peakResidentBytes() - peak, kittest::kReadMemoryBound);
            const auto aside = kittest::keptAside(folder, logDamaged ? "crashes.log" : "crashes.json");
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(aside[0].ends_with(logDamaged ? ".log" : ".json")) << aside[0];
            EXPECT_EQ(folded.crashes.size(), 1u);
            EXPECT_EQ(ledger(), folded);
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "crashes.json")));
        }
    }
}

TEST_F(CrashRecorder, AChildKilledBetweenTheFoldStepsLosesNothingAndCountsNothingTwice) {
    const std::int64_t t = 1'700'000'000;
    CrashLedger earlier;
    earlier.record(Date::fromUnix(double(t - 100)));
    writeCrashLedger(files, earlier, folder, logger);
    // Two crashes in the same second are two crashes.
    platform::posix::writeAtomically(folder / "crashes.log", record(t) + record(t) + record(t + 5));

    const Exit killed = inChild([&] {
        files.killOnWrite = folder / "crashes.log";
        foldCrashLog(files, folder, logger);
        return 0;
    });
    ASSERT_TRUE(killed.signaled);
    EXPECT_EQ(killed.signal, SIGKILL);
    // The ledger was written before the log was to be emptied.
    EXPECT_EQ(ledger().crashes.size(), 4u);
    EXPECT_EQ(log().size(), 24u);

    // The next start folds the same log again: the ledger already holds those times.
    const CrashLedger folded = foldCrashLog(files, folder, logger);
    EXPECT_EQ(folded.crashes, (std::vector<Date>{Date::fromUnix(double(t - 100)), Date::fromUnix(double(t)),
                                                 Date::fromUnix(double(t)), Date::fromUnix(double(t + 5))}));
    EXPECT_EQ(log(), "");
}

TEST_F(CrashRecorder, AFailedLedgerWriteKeepsTheLog) {
    platform::posix::writeAtomically(folder / "crashes.log", record(1'700'000'000));
    files.failOnWrite = folder / "crashes.json";
    foldCrashLog(files, folder, logger);
    EXPECT_EQ(log().size(), 8u);
}

TEST_F(CrashRecorder, OwnFatalSignalsAreRecordedAndStillKillTheChild) {
    struct Case {
        const char* name;
        int signal;
        bool fromAnotherProcess;
        bool recorded;
    };
    const Case cases[] = {
        {"own SIGABRT", SIGABRT, false, true},
        {"own SIGFPE", SIGFPE, false, true},
        {"own SIGSEGV raised inside", SIGSEGV, false, true},
        {"SIGSEGV sent with kill by another process", SIGSEGV, true, false},
        {"SIGTERM is not a crash", SIGTERM, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder / "crashes.log");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const std::int64_t before = ::time(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            installCrashRecorder(files, folder, logger);
            if (c.fromAnotherProcess) {
                (void)!::write(ready[1], "r", 1);
                for (;;) ::pause();
            }
            ::raise(c.signal);
            ::_exit(0);
        }
        ::close(ready[1]);
        if (c.fromAnotherProcess) {
            char byte;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            ::kill(pid, c.signal);
        }
        ::close(ready[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::int64_t after = ::time(nullptr);

        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const std::string bytes = log();
        if (c.recorded) {
            const auto times = CrashLedger::entries(std::string_view(bytes));
            ASSERT_EQ(times.size(), 1u);
            EXPECT_GE(times[0], double(before));
            EXPECT_LE(times[0], double(after));
        } else {
            EXPECT_EQ(bytes, "");
        }
        struct stat info {};
        ASSERT_EQ(::stat((folder / "crashes.log").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(CrashRecorder, InstallingFoldsOnceAnswersTheLedgerAndIgnoresALaterCall) {
    const std::int64_t t = ::time(nullptr);
    platform::posix::writeAtomically(folder / "crashes.log", record(t - 200) + record(t - 100) + record(t - 5));

    const Exit exit = inChild([&] {
        const CrashLedger folded = installCrashRecorder(files, folder, logger);
        if (folded.crashes.size() != 3 || !folded.isCrashLoop(now(), now().adding(-3600))) return 11;
        if (ledger().crashes.size() != 3) return 12;
        // A second call neither folds again nor opens another log, and answers the same ledger.
        platform::posix::append(folder / "crashes.log", record(t));
        if (installCrashRecorder(files, folder, logger) != folded) return 14;
        if (log().size() != 8) return 13;
        return 0;
    });
    EXPECT_FALSE(exit.signaled);
    EXPECT_EQ(exit.code, 0);
}
