#include "posix/Clocks.hpp"

#include "TempFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace corve::posix {
namespace {

namespace fs = std::filesystem;

// One rule for the identifier, whichever program reads it: the bytes up to the first NUL, without
// the trailing line break, invalid UTF-8 repaired; empty stays empty; only no bytes at all is
// "unknown".
TEST(BootSession, FromTheFileThatHoldsIt) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"procfs line", "6f1c0a52-8c3e-4e0b-9d4f-1a2b3c4d5e6f\n", "6f1c0a52-8c3e-4e0b-9d4f-1a2b3c4d5e6f"},
        {"no line break", "abc", "abc"},
        {"CR LF", "abc\r\n", "abc"},
        {"inner spaces kept", " a b ", " a b "},
        {"stops at NUL", std::string("abc\0def", 7), "abc"},
        {"starts with NUL", std::string("\0abc", 4), ""},
        {"empty", "", ""},
        {"only a line break", "\n", ""},
        {"invalid UTF-8", "a\xffz", "a\xef\xbf\xbdz"},
        {"valid multi-byte kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"truncated sequence is one replacement", "\xe2\x82x", "\xef\xbf\xbdx"},
        {"surrogate and overlong bytes", "\xed\xa0\x80\xc0\xaf",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"only the first page", std::string(5000, 'a'), std::string(4096, 'a')},
    };
    const fs::path file = folder.path / "boot_id";
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(bootSessionFromFile(file), c.expected) << c.name;
    }

    EXPECT_EQ(bootSessionFromFile(folder.path / "missing"), "unknown");
    EXPECT_EQ(bootSessionFromFile(folder.path), "unknown") << "a folder gives no bytes";
    if (::geteuid() != 0) { // root reads whatever the mode says
        ::chmod(file.c_str(), 0);
        EXPECT_EQ(bootSessionFromFile(file), "unknown");
    }
}

TEST(BootSession, IsReadOncePerProcess) {
    EXPECT_EQ(&bootSession(), &bootSession());
    if (fs::exists("/proc/sys/kernel/random/boot_id")) {
        const std::string& session = bootSession();
        EXPECT_EQ(session.size(), 36u) << session;
        EXPECT_EQ(session.find_first_not_of("0123456789abcdef-"), std::string::npos) << session;
    }
}

TEST(Clocks, ReadTheRunningSystem) {
    const ClockReading a = clockReading();
    const ClockReading b = clockReading();
    EXPECT_GT(a.uptime, 0);
    EXPECT_GE(b.uptime, a.uptime);
    EXPECT_GE(uptime(), b.uptime);
    EXPECT_EQ(a.boot, bootSession());
    // Wall time is the Unix time shifted to 2001.
    EXPECT_NEAR(a.wall.unixTime(), static_cast<double>(std::time(nullptr)), 2.0);
    EXPECT_NEAR(wallNow().unixTime(), static_cast<double>(std::time(nullptr)), 2.0);
    // Time asleep only ever adds to the uptime.
    const double awake = awakeUptime();
    EXPECT_GT(awake, 0);
    EXPECT_GE(uptime() + 0.01, awake);
}

} // namespace
} // namespace corve::posix
