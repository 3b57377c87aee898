/*
 * Does file work through POSIX calls: replacing a file whole, appending, bounded reading, making
 * folders, moving a file aside and resolving links. Failures come back as false, none or an
 * outcome value. A replacement goes through a temporary file beside the target, which is synced
 * and then renamed over it; a temporary left by an interrupted write is recognised by its name and
 * can be removed later. An optional process-wide observer is told as a replacement passes its
 * stages.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include <atomic>
#include <string_view>
#include <system_error>

#include "platform/Files.hpp"

#include "kit/model/OwnFiles.hpp"
#include "posix/ReadFile.hpp"

namespace platform::posix {
namespace {

// write may take fewer bytes than offered, so the loop goes on from where it stopped; an
// interrupted call is repeated. On false, part of the bytes may already be in the file.
bool writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The release store in setWritePointObserver pairs with the acquire load in reach, so a thread
// that sees the observer also sees what was written before it was set.
std::atomic<WritePointObserver>& writePointObserver() {
    static std::atomic<WritePointObserver> observer{nullptr};
    return observer;
}

void reach(const std::filesystem::path& file, WritePoint point) {
    if (const auto observer = writePointObserver().load(std::memory_order_acquire)) observer(file, point);
}

// "." + a name + ".tmp-" + six letters or digits: the temporary files of writeAtomically.
bool isTemporaryName(std::string_view name) {
    constexpr std::string_view kInfix = ".tmp-";
    constexpr std::size_t kRandom = 6;
    // The shortest match has 1 + 1 + 5 + 6 = 13 characters, such as ".a.tmp-Ab12Cd"; the check
    // also keeps the subtractions below from wrapping around.
    if (name.size() < 1 + 1 + kInfix.size() + kRandom || name[0] != '.') return false;
    if (name.substr(name.size() - kRandom - kInfix.size(), kInfix.size()) != kInfix) return false;
    for (const char c : name.substr(name.size() - kRandom))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Best effort: a failure is not reported, so writeAtomically still returns true. An empty path,
// the parent of a bare file name, means the current folder.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool writeAtomically(const std::filesystem::path& file, std::string_view bytes) {
    const auto folder = file.parent_path();
    std::string name = ".";
    name.append(file.filename().string());
    name.append(".tmp-XXXXXX");
    // The temporary lies in the target's own folder because rename cannot cross file systems.
    // mkostemp writes the chosen name back into this string, which the rename and unlink below
    // rely on.
    std::string pattern = (folder / name).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = writeAll(fd, bytes);
    if (written) reach(file, WritePoint::tempWritten);
    // Syncing before the rename keeps a crash from leaving the new name on incomplete content.
    written = written && ::fsync(fd) == 0;
    if (written) reach(file, WritePoint::tempSynced);
    // Closed whether or not the write succeeded, and an error reported here also stops the rename,
    // so the old file stays as it was.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.c_str(), file.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    reach(file, WritePoint::renamed);
    // The rename itself is only durable once the folder's entry is on disk.
    syncFolder(folder);
    return true;
}

bool append(const std::filesystem::path& file, std::string_view bytes) {
    // Without O_NONBLOCK a FIFO without a reader would hold the open for ever.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat info {};
    // Devices and FIFOs that did open are refused here, before a byte is written; a link as the
    // last component already failed at the open.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const bool written = writeAll(fd, bytes);
    // close stands first so that it also runs after a failed write.
    return ::close(fd) == 0 && written;
}

std::optional<std::string> read(const std::filesystem::path& file, std::size_t maxBytes, bool followLinks) {
    auto result = corve::posix::readRegularFile(file, maxBytes, followLinks);
    if (!result) return std::nullopt;
    return std::move(result.content);
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    // On success the stream owns fd, which stays usable for the calls below; on failure it must
    // still be closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        // Only regular files: a link named like one is neither followed nor removed.
        struct stat info {};
        // Looking up names relative to fd keeps the check and the removal in the folder that was
        // opened, even if its path is renamed meanwhile.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir); // closes fd too
    return removed;
}

void setWritePointObserver(WritePointObserver observer) {
    writePointObserver().store(observer, std::memory_order_release);
}

// mkdir results are ignored because a part may already exist; the final is_directory check
// decides. For "a/b/../c" it tries "a", "a/b" and "a/b/../c". New folders get at most mode 0700;
// existing ones keep theirs.
bool createDirectories(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") continue;
        ::mkdir(partial.c_str(), 0700);
    }
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

bool createPrivateFolder(const std::filesystem::path& folder) {
    if (!createDirectories(folder)) return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true; // a link to a folder: used, never changed
    struct stat info {};
    // Changes only a folder of this user that grants something to group or others: 0755 & 077 is
    // 055, so it becomes 0700. A failed change still returns true.
    if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & 077) != 0) ::fchmod(fd, 0700);
    ::close(fd);
    return true;
}

MovedAside moveAside(const std::filesystem::path& file, std::string_view extension) {
    const corve::MovedAside moved = corve::moveAside(file, extension);
    switch (moved.outcome) {
    case corve::MovedAside::Outcome::moved: return {MovedAside::Outcome::moved, moved.to};
    case corve::MovedAside::Outcome::missing: return {MovedAside::Outcome::missing, {}};
    case corve::MovedAside::Outcome::failed: break;
    }
    return {MovedAside::Outcome::failed, {}};
}

std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& file) {
    std::filesystem::path current = file;
    // As many hops as the kernel allows before it calls a chain a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        // A missing path is a valid answer: it is where a dangling link points, or the file itself
        // when nothing is there yet. Other errors give none.
        if (::lstat(current.c_str(), &info) != 0) return errno == ENOENT ? std::optional(current) : std::nullopt;
        if (!S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) return std::nullopt;
        // A relative target counts from the link's own folder: "../c" read from "/a/b/link" gives
        // "/a/b/../c", which is not normalised.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

} // namespace platform::posix
