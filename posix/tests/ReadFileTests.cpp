/*
 * Builds one folder with every kind of entry the reader must tell apart, then checks the outcome
 * for each under a bound of 100 bytes, and the content where it matters.
 */
#include "posix/ReadFile.hpp"

#include "TempFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace corve::posix {
namespace {

namespace fs = std::filesystem;
using Outcome = FileRead::Outcome;

TEST(ReadFile, OnlyRegularFilesWithinTheBoundAreRead) {
    TempFolder folder;
    const fs::path& dir = folder.path;
    std::ofstream(dir / "small") << "hello";
    // One byte over the bound of 100; read again below with a bound of 101, it fits exactly.
    std::ofstream(dir / "large") << std::string(101, 'x');
    std::ofstream(dir / "empty");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0); // nobody writes: an open that waits would hang here
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "small", dir / "link");
    // A link to itself: following it fails with ELOOP, which the reader reports as notRegular.
    fs::create_symlink(dir / "loop", dir / "loop");
    // This opens normally when links are followed, but it is a character device, so the type check
    // refuses it before any byte of its endless content is read.
    fs::create_symlink("/dev/zero", dir / "zero");

    const struct {
        const char* name;
        bool followLinks;
        Outcome outcome;
    } cases[] = {
        {"small", false, Outcome::read},      {"empty", false, Outcome::read},
        {"large", false, Outcome::tooLarge},  {"missing", false, Outcome::missing},
        {"fifo", false, Outcome::notRegular}, {"folder", false, Outcome::notRegular},
        {"link", false, Outcome::notRegular}, {"link", true, Outcome::read},
        {"loop", true, Outcome::notRegular},  {"zero", true, Outcome::notRegular},
    };
    for (const auto& c : cases) {
        const FileRead read = readRegularFile(dir / c.name, 100, c.followLinks);
        EXPECT_EQ(read.outcome, c.outcome) << c.name << (c.followLinks ? " (following links)" : "");
        EXPECT_EQ(static_cast<bool>(read), c.outcome == Outcome::read) << c.name;
    }
    EXPECT_EQ(readRegularFile(dir / "small", 100).content, "hello");
    EXPECT_EQ(readRegularFile(dir / "large", 101).content.size(), 101u);
    // The parent is absent too, which still counts as missing.
    EXPECT_EQ(readRegularFile(dir / "missing" / "below", 100).outcome, Outcome::missing);
}

} // namespace
} // namespace corve::posix
