/*
 * Exercises the program's own files on a real file system: records with a fallback copy,
 * appending, private folders and edits to a mimeapps.list. The fixture gives each test a temporary
 * folder, and a thin Files class passes reads and writes straight to the posix helpers, so the
 * record functions meet real FIFOs, links and oversized files. Damage is planted first, then the
 * call is made, and the test checks the result, what is left in the folder and what was logged.
 * The handler edits are tested as plain text in and out, then through rewrite(), which applies
 * such an edit to a file.
 */
#include "kit/testing/DamagedFiles.hpp"
#include "platform/Files.hpp"
#include "platform/MimeAppsList.hpp"
#include "platform/RecordFile.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;
using corve::kittest::Damage;

namespace {

// Keeps only the message of each call, so tests can count lines and compare their wording. The
// text is copied because a string_view need not outlive the call.
class RecordingLogger : public Logger {
public:
    void log(LogLevel, std::string_view, std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

// Real files through the POSIX helpers, as the Linux backend has them.
class PosixOnlyFiles : public Files {
public:
    // The tests pass full paths for everything, so nothing here depends on this folder.
    fs::path applicationSupportFolder() const override { return "/nonexistent"; }
    std::optional<std::string> read(const fs::path& file, std::size_t maxBytes = posix::kReadLimit) const override {
        return posix::read(file, maxBytes);
    }
    bool writeAtomically(const fs::path& file, std::string_view bytes) override {
        return posix::writeAtomically(file, bytes);
    }
    bool append(const fs::path& file, std::string_view bytes) override { return posix::append(file, bytes); }
    bool createDirectories(const fs::path& folder) override { return posix::createDirectories(folder); }
    std::unique_ptr<FolderWatch> watch(const fs::path&, std::function<void()>) override { return nullptr; }
};

// One temporary folder per test. The damage test also calls SetUp and TearDown by hand between its
// cases, so the pair has to work repeatedly within one test, each SetUp replacing the folder path.
class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corve-own-XXXXXX";
        // mkdtemp writes the final name into the array itself, so the pattern must be a writable
        // local, and it is read back as the folder.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Reads with a plain stream instead of posix::read, so that the helpers' writes are checked
    // independently of them. A missing file gives an empty string.
    static std::string text(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // lstat describes a link itself and not its target, so tests must ask for the target by its
    // own path. The mask drops the file type: 0100600 becomes 0600. If lstat fails, the zeroed
    // struct gives 0, which matches none of the expected modes.
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    fs::path folder;
    PosixOnlyFiles files;
    RecordingLogger logger;
};

// The smallest useful record: jsonFields() ties the key "value" to the member, so {"value":41}
// reads as Counter{41}, and the equality operator lets a test compare that with the optional
// returned.
struct Counter {
    std::int64_t value = 0;
    friend bool operator==(const Counter&, const Counter&) = default;
    static constexpr auto jsonFields() { return std::tuple{corve::json::field("value", &Counter::value)}; }
};

} // namespace

// A damaged record file is never waited on nor read past its bound; it is moved aside with what it
// holds (one log line) and the last good copy carries the value. A damaged copy too: nothing, both
// kept aside. A missing file is no damage.
TEST_F(OwnFiles, DamagedRecordIsMovedAsideAndItsLastGoodCopyUsed) {
    const std::string good = R"({"value":41})";
    for (const Damage damage : corve::kittest::allDamages()) {
        for (const bool copyDamaged : {false, true}) {
            SCOPED_TRACE(std::string(corve::kittest::name(damage)) + (copyDamaged ? ", copy damaged too" : ""));
            // Each combination starts in an empty folder; files kept aside by the one before would
            // otherwise spoil the counts below. The framework's own TearDown removes the last
            // folder.
            TearDown();
            SetUp();
            logger.lines.clear();
            const fs::path file = folder / "history.json";
            corve::kittest::makeDamaged(file, damage, good);
            if (copyDamaged)
                corve::kittest::makeDamaged(goodCopyOf(file), damage, good);
            else
                std::ofstream(goodCopyOf(file)) << good;
            // Taken after the damaged files are made, so that only memory added by the read counts
            // against the bound.
            const auto peak = corve::kittest::peakResidentBytes();

            const auto value = readRecordWithCopy<Counter>(files, logger, file, 16 * 1024 * 1024);

            EXPECT_LT(corve::kittest::peakResidentBytes() - peak, corve::kittest::kReadMemoryBound);
            EXPECT_EQ(corve::kittest::keptAside(folder, "history.json").size(), 1u);
            // symlink_status looks at the name itself. A plain exists() follows links and would
            // report a dangling link as gone although it still occupies the name.
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
            if (copyDamaged) {
                EXPECT_FALSE(value);
                EXPECT_EQ(corve::kittest::keptAside(folder, "history.good.json").size(), 1u);
                // One line for each file moved aside: the record and its copy.
                EXPECT_EQ(logger.lines.size(), 2u);
            } else {
                EXPECT_EQ(value, Counter{41});
                // An ASSERT, because the checks below index lines[0] and must not run on an empty
                // vector.
                ASSERT_EQ(logger.lines.size(), 1u);
                EXPECT_TRUE(
                    logger.lines[0].starts_with("Corve: history.json was damaged and is kept as history.damaged-"))
                    << logger.lines[0];
                EXPECT_TRUE(logger.lines[0].ends_with("; using its last good copy")) << logger.lines[0];
            }
            // The next write finds the names free again.
            EXPECT_TRUE(writeRecordWithCopy(files, file, R"({"value":42})"));
            // Both names hold the new bytes after one write, so the copy is current again and
            // could replace a record damaged later.
            EXPECT_EQ(text(file), R"({"value":42})");
            EXPECT_EQ(text(goodCopyOf(file)), R"({"value":42})");
        }
    }
    logger.lines.clear();
    EXPECT_FALSE(readRecordWithCopy<Counter>(files, logger, folder / "missing.json"));
    EXPECT_TRUE(logger.lines.empty());
}

// Appending never waits on a FIFO and never writes through a link.
TEST_F(OwnFiles, AppendRefusesAnythingButARegularFile) {
    // The FIFO has no reader, so an ordinary blocking open for writing would wait here forever and
    // the test would hang instead of failing.
    ASSERT_EQ(::mkfifo((folder / "fifo.log").c_str(), 0600), 0);
    EXPECT_FALSE(posix::append(folder / "fifo.log", "x"));
    std::ofstream(folder / "elsewhere") << "keep";
    fs::create_symlink(folder / "elsewhere", folder / "link.log");
    EXPECT_FALSE(posix::append(folder / "link.log", "x"));
    EXPECT_EQ(text(folder / "elsewhere"), "keep");
    // The first append creates the file and the second adds to its end, giving "abc".
    EXPECT_TRUE(posix::append(folder / "plain.log", "ab"));
    EXPECT_TRUE(posix::append(folder / "plain.log", "c"));
    EXPECT_EQ(text(folder / "plain.log"), "abc");
    EXPECT_EQ(modeOf(folder / "plain.log"), 0600u);
}

// Our folders are private: new ones and their missing parents are made 0700, and one an earlier
// version left readable by others is closed; a folder reached through a link is used as it is.
TEST_F(OwnFiles, OwnFoldersArePrivate) {
    ::umask(022);
    // Under the umask 022 set above, a folder made with mode 0777 would come out as 0755. Finding
    // 0700 on both levels shows that the mode does not depend on the umask.
    EXPECT_TRUE(posix::createPrivateFolder(folder / "data" / "Corve"));
    EXPECT_EQ(modeOf(folder / "data"), 0700u);
    EXPECT_EQ(modeOf(folder / "data" / "Corve"), 0700u);

    fs::create_directory(folder / "old");
    ::chmod((folder / "old").c_str(), 0755);
    EXPECT_TRUE(posix::createPrivateFolder(folder / "old"));
    EXPECT_EQ(modeOf(folder / "old"), 0700u);

    fs::create_directory(folder / "shared");
    ::chmod((folder / "shared").c_str(), 0755);
    fs::create_directory_symlink(folder / "shared", folder / "linked");
    EXPECT_TRUE(posix::createPrivateFolder(folder / "linked"));
    // The target is asked by its own name, since modeOf() on "linked" would describe the link.
    EXPECT_EQ(modeOf(folder / "shared"), 0755u);
}

// Setting our handler: once is enough, and every other line stays where it was.
TEST(MimeApps, TheDefaultIsSetOnceAndEveryOtherLineKept) {
    const std::string id = "com.tembrook.corve.mac.desktop";
    struct Case {
        const char* name;
        std::string current;
        std::string expected;
    };
    // Each text is compared byte for byte. In the second case the last line lacks a newline, so
    // one is added, then a blank line, then the new group. In the third, spaces around "=" do not
    // hide the key, and the line is rewritten without them where it stood.
    const Case cases[] = {
        {"empty", "", "[Default Applications]\nx-scheme-handler/corve=" + id + ";\n"},
        {"another group only", "[Added Associations]\na=b;",
         "[Added Associations]\na=b;\n\n[Default Applications]\nx-scheme-handler/corve=" + id + ";\n"},
        {"the key replaced in place", "[Default Applications]\nx-scheme-handler/corve = old.desktop;\ntext/html=f;\n",
         "[Default Applications]\nx-scheme-handler/corve=" + id + ";\ntext/html=f;\n"},
        {"added before the blank lines closing the group", "[Default Applications]\ntext/html=f;\n\n[Other]\nx=y\n",
         "[Default Applications]\ntext/html=f;\nx-scheme-handler/corve=" + id + ";\n\n[Other]\nx=y\n"},
        {"the key in another group is not ours", "[Other]\nx-scheme-handler/corve=z;\n[Default Applications]\n",
         "[Other]\nx-scheme-handler/corve=z;\n[Default Applications]\nx-scheme-handler/corve=" + id + ";\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto once = mimeapps::withDefault(c.current, "corve", id);
        EXPECT_EQ(once, c.expected);
        // A second pass must return its input unchanged; otherwise repeated edits would pile up
        // lines.
        EXPECT_EQ(mimeapps::withDefault(once, "corve", id), once);
    }
}

// Taking our handler out of mimeapps.list keeps every other line, group and comment; another
// program named on the same line stays.
TEST(MimeApps, HandlerLinesComeAndGoAndEverythingElseStays) {
    // The same key sits in another group, and one line ends in \r\n, to show that neither is
    // touched. The added line ends in a plain \n whatever its neighbour uses.
    const std::string before =
        "# mine\n[Added Associations]\nx-scheme-handler/corve=other.desktop;\n\n"
        "[Default Applications]\ntext/html=firefox.desktop;\r\n\n[Other]\nkey=value\n";
    const std::string with = mimeapps::withDefault(before, "corve", "ours.desktop");
    EXPECT_EQ(with,
              "# mine\n[Added Associations]\nx-scheme-handler/corve=other.desktop;\n\n"
              "[Default Applications]\ntext/html=firefox.desktop;\r\nx-scheme-handler/corve=ours.desktop;\n\n"
              "[Other]\nkey=value\n");
    // Removal gives back exactly the text in before: our program was the only one on the line, so
    // the whole line goes.
    EXPECT_EQ(mimeapps::withoutDefault(with, "corve", "ours.desktop"),
              "# mine\n[Added Associations]\nx-scheme-handler/corve=other.desktop;\n\n"
              "[Default Applications]\ntext/html=firefox.desktop;\r\n\n[Other]\nkey=value\n");
    // With two programs listed, only ours is dropped and the line stays, rewritten without the
    // spaces around "=".
    EXPECT_EQ(mimeapps::withoutDefault("[Default Applications]\nx-scheme-handler/corve = a.desktop;ours.desktop;\n",
                                       "corve", "ours.desktop"),
              "[Default Applications]\nx-scheme-handler/corve=a.desktop;\n");
    // Nothing of ours: the text comes back byte for byte (no newline added at the end).
    EXPECT_EQ(mimeapps::withoutDefault("[Default Applications]\nx=y", "corve", "ours.desktop"),
              "[Default Applications]\nx=y");
}

// A linked mimeapps.list (dotfiles kept elsewhere) stays a link: the file it leads to is rewritten.
// One that cannot be read is left alone rather than replaced by our line alone.
TEST_F(OwnFiles, MimeAppsEditsWriteThroughALinkAndNeverOverAnUnreadableFile) {
    fs::create_directory(folder / "dotfiles");
    std::ofstream(folder / "dotfiles" / "mimeapps.list") << "[Default Applications]\ntext/html=firefox.desktop;\n";
    ::chmod((folder / "dotfiles" / "mimeapps.list").c_str(), 0644);
    // The link's target is relative, so it resolves against the folder holding the link, not
    // against the working directory.
    fs::create_symlink("dotfiles/mimeapps.list", folder / "mimeapps.list");
    auto add = [](std::string_view current) { return mimeapps::withDefault(current, "corve", "ours.desktop"); };

    bool changed = false;
    // rewrite() returns nothing on success and a value on failure; whether the file's text changed
    // is reported separately through the last argument.
    EXPECT_EQ(mimeapps::rewrite(folder / "mimeapps.list", add, &changed), std::nullopt);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(fs::is_symlink(folder / "mimeapps.list"));
    // The target keeps its 0644, so other programs that could read the list before still can.
    EXPECT_EQ(modeOf(folder / "dotfiles" / "mimeapps.list"), 0644u);
    EXPECT_EQ(text(folder / "dotfiles" / "mimeapps.list"),
              "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/corve=ours.desktop;\n");
    // The handler is already there, so this succeeds without a change, and changed goes from true
    // back to false.
    EXPECT_EQ(mimeapps::rewrite(folder / "mimeapps.list", add, &changed), std::nullopt);
    EXPECT_FALSE(changed);

    for (const Damage damage : {Damage::fifo, Damage::folder, Damage::linkLoop, Damage::devZeroLink, Damage::huge}) {
        SCOPED_TRACE(std::string(corve::kittest::name(damage)));
        corve::kittest::makeDamaged(folder / "bad.list", damage, "[Default Applications]\n");
        EXPECT_NE(mimeapps::rewrite(folder / "bad.list", add, &changed), std::nullopt);
        // changed was already false before the loop, so this shows that a failed call does not set
        // it to true.
        EXPECT_FALSE(changed);
    }
    // None yet: made.
    EXPECT_EQ(mimeapps::rewrite(folder / "new" / "mimeapps.list", add), std::nullopt);
    // Neither the folder nor the file existed; both are made, and the result is the one an empty
    // text gives. The last argument may be left out.
    EXPECT_EQ(text(folder / "new" / "mimeapps.list"), "[Default Applications]\nx-scheme-handler/corve=ours.desktop;\n");
}
