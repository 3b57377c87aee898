#include "kit/testing/FullDisk.hpp"
#include "kit/testing/KillHarness.hpp"
#include "platform/Files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path = corve::kittest::killFolder();
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(path)) out.insert(entry.path().filename().string());
        return out;
    }
};

// A whole JSON record of about `size` bytes that carries its generation.
std::string record(std::uint64_t generation, std::size_t size) {
    return nlohmann::json{{"generation", generation}, {"pad", std::string(size, 'x')}}.dump();
}

std::optional<std::uint64_t> generationIn(const fs::path& file, std::size_t size) {
    const auto bytes = posix::read(file);
    if (!bytes) return std::nullopt;
    const auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("generation") || parsed.value("pad", std::string()).size() != size)
        return std::nullopt;
    return parsed["generation"].get<std::uint64_t>();
}

// crashes.log: 8-byte records appended one write each; a trailing partial record is what a reader
// skips, a record out of order would be loss or damage. The generation is the count of whole records.
std::optional<std::uint64_t> recordsIn(const fs::path& file) {
    const auto bytes = posix::read(file);
    if (!bytes) return std::nullopt;
    const std::size_t whole = bytes->size() / 8;
    for (std::size_t i = 0; i < whole; ++i) {
        std::int64_t value = 0;
        std::memcpy(&value, bytes->data() + i * 8, 8);
        if (value != static_cast<std::int64_t>(1'700'000'000 + i + 1)) return std::nullopt;
    }
    return whole;
}

int gKillAtPoint = 0;
int gPointsSeen = 0;
void killAtCountedPoint(const fs::path&, posix::WritePoint) {
    if (++gPointsSeen == gKillAtPoint) ::raise(SIGKILL);
}

void armKill(int k) {
    gKillAtPoint = k;
    gPointsSeen = 0;
    posix::setWritePointObserver(&killAtCountedPoint);
}

} // namespace

// Every file the programs replace through the platform's atomic writer, at about its usual size, and
// the crash log they append to: killed at random instants and at each write point, each holds the
// last write that returned or the one in flight, and the next start leaves no temporary file.
TEST(KilledWriters, EveryFileIsWholeOldOrWholeNew) {
    struct Kind {
        const char* name;
        std::size_t size;
    };
    const Kind kinds[] = {
        {"usage.json", 2'000}, {"history.json", 60'000}, {"limit-alerts.json", 300}, {"clock.json", 200},
        {"holds.json", 3'000}, {"guard.json", 200},      {"crashes.json", 400},      {"defaults.json", 1'000},
    };
    for (const Kind& kind : kinds) {
        Folder folder;
        ASSERT_FALSE(folder.path.empty());
        const fs::path file = folder.path / kind.name;
        const std::size_t size = kind.size;
        corve::kittest::KillTarget target;
        target.name = kind.name;
        target.start = [&] { posix::removeStaleTemporaries(folder.path); };
        target.write = [&](std::uint64_t g) { posix::writeAtomically(file, record(g, size)); };
        target.read = [&] { return generationIn(file, size); };
        target.writePoints = 3;
        target.armKill = armKill;
        std::uint64_t generation = 1;
        target.write(generation);
        corve::kittest::tortureWrites(target, generation);

        posix::removeStaleTemporaries(folder.path);
        EXPECT_EQ(folder.names(), std::set<std::string>{kind.name});
    }

    Folder folder;
    const fs::path log = folder.path / "crashes.log";
    corve::kittest::KillTarget target;
    target.name = "crashes.log";
    target.write = [&](std::uint64_t g) {
        const std::int64_t value = static_cast<std::int64_t>(1'700'000'000 + g);
        posix::append(log, std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    };
    target.read = [&] { return recordsIn(log); };
    std::uint64_t generation = 0;
    posix::append(log, "");
    corve::kittest::tortureWrites(target, generation);
}

// A writer killed between creating its temporary file and renaming it: the next start removes the
// leftover, and nothing else (another program's file, a link named like ours, its target).
TEST(KilledWriters, NextStartRemovesOnlyOwnLeftovers) {
    Folder folder;
    const fs::path file = folder.path / "usage.json";
    ASSERT_TRUE(posix::writeAtomically(file, "old"));
    for (const auto point : {posix::WritePoint::tempWritten, posix::WritePoint::tempSynced}) {
        const pid_t child = ::fork();
        if (child == 0) {
            armKill(point == posix::WritePoint::tempWritten ? 1 : 2);
            posix::writeAtomically(file, "new");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    const auto leftovers = folder.names();
    ASSERT_EQ(leftovers.size(), 3u); // the file and two temporaries

    fs::create_directory(folder.path / "elsewhere");
    std::ofstream(folder.path / "elsewhere" / "precious") << "keep";
    const std::vector<std::string> kept = {".usage.json.tmp-ABC12",  ".usage.json.tmp-ABC1234", "usage.json.tmp-ABC123",
                                           ".usage.json.tmp_ABC123", ".usage.json.tmp-AB-123",  ".tmp-ABC123",
                                           ".state.json.ABC123"};
    for (const auto& name : kept) std::ofstream(folder.path / name) << "other";
    fs::create_symlink(folder.path / "elsewhere" / "precious", folder.path / ".holds.json.tmp-LiNk01");
    fs::create_directory_symlink(folder.path / "elsewhere", folder.path / ".guard.json.tmp-DiR001");

    EXPECT_EQ(posix::removeStaleTemporaries(folder.path), 2u);
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"usage.json", "elsewhere", ".holds.json.tmp-LiNk01", ".guard.json.tmp-DiR001"});
    EXPECT_EQ(folder.names(), expected);
    EXPECT_EQ(posix::read(folder.path / "elsewhere" / "precious"), "keep");
    EXPECT_EQ(posix::read(file), "old");
}

// A full file system: the write says it failed, the file keeps its old bytes, no temporary stays,
// and the write succeeds once there is room.
TEST(KilledWriters, FullDiskFailsTheWriteAndKeepsTheOldFile) {
    corve::kittest::FullDisk disk;
    ASSERT_FALSE(disk.folder().empty());
    const fs::path file = disk.folder() / "history.json";
    ASSERT_TRUE(posix::writeAtomically(file, "old"));
    disk.fill();
    EXPECT_FALSE(posix::writeAtomically(file, std::string(8192, 'n')));
    disk.makeRoom();
    EXPECT_EQ(posix::read(file), "old");
    for (const auto& entry : fs::directory_iterator(disk.folder())) EXPECT_EQ(entry.path().filename(), "history.json");
    EXPECT_TRUE(posix::writeAtomically(file, std::string(8192, 'n')));
}
