/*
 * Runs the process list, the link reader and the folder watch against the real system: the live
 * /proc and folders made for the test. The watch test is one sequence in which each change is
 * awaited and drained before the next, so its steps cannot be reordered freely.
 */
#include "posix/FolderWatch.hpp"
#include "posix/Processes.hpp"

#include "TempFolder.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace corve::posix {
namespace {

namespace fs = std::filesystem;

TEST(Processes, ListsThisProcessAndOnlyNumericEntries) {
    const auto pids = processIDs();
    ASSERT_TRUE(pids);
    EXPECT_NE(std::find(pids->begin(), pids->end(), static_cast<std::int32_t>(::getpid())), pids->end());

    TempFolder root;
    // "0" and "007" do not start with 1 to 9, "12a" has letters left over and 99999999999
    // overflows 32 bits, which leaves 1 and 42.
    for (const char* name : {"1", "42", "self", "0", "007", "12a", "99999999999"})
        fs::create_directory(root.path / name);
    auto fake = processIDs(root.path);
    ASSERT_TRUE(fake);
    // readdir promises no order, so the list is sorted before it is compared.
    std::sort(fake->begin(), fake->end());
    EXPECT_EQ(*fake, (std::vector<std::int32_t>{1, 42}));
    EXPECT_FALSE(processIDs(root.path / "missing"));
}

TEST(Processes, ReadLinkGivesTheTargetAsWritten) {
    EXPECT_EQ(readLink("/proc/self/exe"), fs::read_symlink("/proc/self/exe").string());
    TempFolder folder;
    // The target does not exist and need not: the link's text is returned unresolved, with its
    // ending kept.
    fs::create_symlink("relative/target (deleted)", folder.path / "link");
    EXPECT_EQ(readLink(folder.path / "link"), "relative/target (deleted)");
    EXPECT_FALSE(readLink(folder.path)); // not a link
    EXPECT_FALSE(readLink(folder.path / "missing"));
}

// True once poll reports the descriptor; a timeout and a failed poll both give false.
bool readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

TEST(FolderWatch, ReportsEntriesWritesOnRequestAndTheFolderGoingAway) {
    TempFolder folder;
    const fs::path watched = folder.path / "state";
    fs::create_directory(watched);
    std::ofstream(watched / "existing") << "a";

    const int entries = openFolderWatch(watched, FolderChanges::entries);
    const int writes = openFolderWatch(watched, FolderChanges::entriesAndWrites);
    ASSERT_GE(entries, 0);
    ASSERT_GE(writes, 0);
    // The file made before the watch was opened must not show up as a change.
    EXPECT_FALSE(drainFolderWatch(entries).any);

    std::ofstream(watched / "existing", std::ios::app) << "b"; // a write into a file
    ASSERT_TRUE(readable(writes, 5000));
    EXPECT_EQ(drainFolderWatch(writes).any, true);
    // Nothing is expected here, so a passing run waits out the full 100 ms; the short limit keeps
    // that cheap.
    EXPECT_FALSE(readable(entries, 100)) << "a write is not a change of the folder's entries";

    fs::rename(watched / "existing", watched / "renamed");
    ASSERT_TRUE(readable(entries, 5000));
    const auto renamed = drainFolderWatch(entries);
    EXPECT_TRUE(renamed.any);
    EXPECT_FALSE(renamed.ended);

    fs::remove_all(watched);
    ASSERT_TRUE(readable(entries, 5000));
    // The deletion and the end of the watch may arrive in separate reads.
    bool ended = drainFolderWatch(entries).ended;
    if (!ended && readable(entries, 5000)) ended = drainFolderWatch(entries).ended;
    EXPECT_TRUE(ended);
    ::close(entries);
    ::close(writes);

    EXPECT_EQ(openFolderWatch(watched, FolderChanges::entries), -1);
    std::ofstream(folder.path / "file") << "x";
    EXPECT_EQ(openFolderWatch(folder.path / "file", FolderChanges::entries), -1) << "only folders are watched";
}

} // namespace
} // namespace corve::posix
