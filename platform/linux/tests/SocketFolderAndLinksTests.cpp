#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/LocalSocketInstance.hpp"
#include "platform/linux/SchemeHandler.hpp"

using namespace platform::linux_backend;
namespace fs = std::filesystem;

namespace {

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corve-tree-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(root, error);
    }
    static std::string text(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    fs::path root;
};

using SocketFolder = TempTree;
using SchemeHandlerFiles = TempTree;

} // namespace

// Without XDG_RUNTIME_DIR the socket goes into a folder this user makes in /tmp for this state
// folder and finds again at the next start; one someone else made first is refused (said once in
// the refusals) and the second name used; with both taken there is none.
TEST_F(SocketFolder, WithoutRuntimeDirAFolderOfOurOwnIsMadeAndASquattedOneRefused) {
    const fs::path state = "/home/someone/.local/share/Corve";
    const auto candidates = LocalSocketInstance::fallbackFolders(root, state);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_NE(candidates[0], candidates[1]);
    EXPECT_NE(candidates[0], LocalSocketInstance::fallbackFolders(root, "/other/Corve")[0]);
    EXPECT_LT((candidates[1] / LocalSocketInstance::socketName(state)).string().size(), 100u) << "fits sun_path";

    std::vector<std::string> refusals;
    ::umask(022);
    EXPECT_EQ(LocalSocketInstance::socketFolder(nullptr, state, &refusals, root), candidates[0]);
    EXPECT_TRUE(refusals.empty());
    struct stat info {};
    ASSERT_EQ(::lstat(candidates[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(LocalSocketInstance::socketFolder(nullptr, state, &refusals, root), candidates[0]) << "found again";

    // Opened up by hand since: ours, so made private again and used.
    ::chmod(candidates[0].c_str(), 0755);
    EXPECT_EQ(LocalSocketInstance::socketFolder(nullptr, state, &refusals, root), candidates[0]);
    ASSERT_EQ(::lstat(candidates[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Another user's folder (or a link to one) in its place.
    fs::remove(candidates[0]);
    fs::create_directory(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", candidates[0]);
    EXPECT_EQ(LocalSocketInstance::socketFolder(nullptr, state, &refusals, root), candidates[1]);
    EXPECT_EQ(refusals.size(), 1u);
    if (::geteuid() == 0) {
        fs::remove(candidates[1]);
        fs::create_directory(candidates[1]);
        ASSERT_EQ(::chown(candidates[1].c_str(), 65534, 65534), 0);
        ::chmod(candidates[1].c_str(), 0700);
        refusals.clear();
        EXPECT_EQ(LocalSocketInstance::socketFolder(nullptr, state, &refusals, root), std::nullopt);
        EXPECT_EQ(refusals.size(), 2u);
    }
}

// Registering the handler writes through a linked mimeapps.list (kept a link, every other line
// kept) and leaves one it cannot read as it is.
TEST_F(SchemeHandlerFiles, LinkedMimeappsStaysALinkAndAnUnreadableOneIsLeftAlone) {
    SchemeHandler handler{"corve",
                          "ours.desktop",
                          "Stillwend",
                          "/opt/Corve.app/Contents/MacOS/Corve",
                          root / "applications",
                          root / "config" / "mimeapps.list"};
    fs::create_directories(root / "config");
    fs::create_directories(root / "dotfiles");
    std::ofstream(root / "dotfiles" / "mimeapps.list")
        << "# kept\n[Default Applications]\ntext/html=firefox.desktop;\n";
    fs::create_symlink(root / "dotfiles" / "mimeapps.list", handler.mimeappsFile);

    EXPECT_EQ(handler.install(), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(handler.mimeappsFile));
    EXPECT_EQ(text(root / "dotfiles" / "mimeapps.list"),
              "# kept\n[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/corve=ours.desktop;\n");
    EXPECT_TRUE(fs::is_regular_file(root / "applications" / "ours.desktop"));

    fs::remove(handler.mimeappsFile);
    ASSERT_EQ(::mkfifo(handler.mimeappsFile.c_str(), 0600), 0);
    EXPECT_NE(handler.install(), std::nullopt);
    EXPECT_TRUE(fs::is_fifo(handler.mimeappsFile));
}
