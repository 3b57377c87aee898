#include "kit/model/Store.hpp"
#include "kit/model/OwnFiles.hpp"
#include "kit/model/StateFolder.hpp"

#include "kit/foundation/Json.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corve {

namespace fs = std::filesystem;

namespace {

std::atomic<Store::WritePointObserver>& writePointObserver() {
    static std::atomic<Store::WritePointObserver> observer{nullptr};
    return observer;
}

void reach(const fs::path& target, Store::WritePoint point) {
    if (const auto observer = writePointObserver().load(std::memory_order_acquire)) observer(target, point);
}

// Anything at the path, a link or a FIFO included: something there that cannot be read is damage.
bool fileExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

fs::path folderOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The state in a file, or nothing when it is missing, unreadable or does not decode.
std::optional<AppState> readState(const fs::path& path) {
    try {
        const OwnFileRead file = readOwnFile(path, Store::kMaxBytes);
        if (!file) return std::nullopt;
        return json::decodeText<AppState>(file.content);
    } catch (...) {
        return std::nullopt;
    }
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string failure(const fs::path& target, int error) {
    std::string reason = target.filename().string();
    reason.append(": ").append(std::error_code(error, std::generic_category()).message());
    return reason;
}

// Temporary file beside the target, synced, renamed over it, folder synced. Empty on success, else
// why not, with the target untouched and the temporary file removed.
std::string writeAtomicallyOrThrow(const fs::path& target, const std::string& bytes) {
    const fs::path folder = folderOf(target);
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + string at -O3.
    std::string hidden(".");
    hidden.append(target.filename().string()).append(".XXXXXX");
    const std::string pattern = (folder / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return failure(target, errno);
    const char* temp = name.data();

    int error = 0;
    if (!writeAll(fd, bytes)) error = errno;
    if (error == 0) reach(target, Store::WritePoint::tempWritten);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0) reach(target, Store::WritePoint::tempSynced);
    // Some file systems report a full disk only when the file is closed.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp, target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp);
        return failure(target, error);
    }
    reach(target, Store::WritePoint::renamed);
    syncFolder(folder);
    return {};
}

std::string writeAtomically(const fs::path& target, const std::string& bytes) noexcept {
    try {
        return writeAtomicallyOrThrow(target, bytes);
    } catch (...) { // only allocation of the names can throw
        return "out of memory";
    }
}

// Whether name is "." + file + "." + six letters or digits: a temporary file of writeAtomically.
bool isTemporaryOf(std::string_view name, std::string_view file) {
    constexpr std::size_t kRandom = 6;
    if (name.size() != file.size() + 2 + kRandom || name[0] != '.' || name.substr(1, file.size()) != file ||
        name[file.size() + 1] != '.')
        return false;
    for (const char c : name.substr(file.size() + 2))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Removes the temporary files that writers of these files left when killed. Only regular files are
// removed: a symbolic link or anything else that happens to carry such a name stays.
void removeStaleTemporaries(const fs::path& folder, std::string_view mainName, std::string_view backupName) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!isTemporaryOf(name, mainName) && !isTemporaryOf(name, backupName)) continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir); // closes fd too
}

bool quarantine(const fs::path& path) noexcept { return moveAside(path).outcome == MovedAside::Outcome::moved; }

} // namespace

void Store::setWritePointObserver(WritePointObserver observer) {
    writePointObserver().store(observer, std::memory_order_release);
}

Store Store::shared() { return Store(stateFolder() / "state.json"); }

fs::path Store::backupURL() const { return folderOf(url) / (url.stem().string() + ".good.json"); }

fs::path Store::lockURL() const { return folderOf(url) / (url.filename().string() + ".lock"); }

namespace {

// Opens the lock file as it must be: never waiting on what stands in its place (a FIFO), following
// no link, and only a regular file; anything else there is set aside and the open tried once more.
// Readers never create the file (a first start leaves the folder as it was); writers do.
int openLockFile(const fs::path& path, bool create) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd;
        do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) return -1;
            // A link (ELOOP) or anything else that cannot be opened as a plain file.
            if (moveAside(path, ".lock").outcome != MovedAside::Outcome::moved) return -1;
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
        ::close(fd);
        if (moveAside(path, ".lock").outcome != MovedAside::Outcome::moved) return -1;
    }
    return -1;
}

// Seconds a load or save waits for another holder of the lock file before setting it aside.
constexpr double kLockPatience = 5.0;

enum class Locking { held, tooLong, failed };

// Takes the lock, waiting at most `patience` seconds for whoever holds it. A load or a save holds
// it for milliseconds; a holder that keeps it longer is not one of ours at work.
Locking lockWithin(int fd, bool exclusive, double patience) {
    double waited = 0;
    long pause = 1'000'000; // nanoseconds, doubled up to 50 ms
    while (true) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Locking::held;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Locking::failed;
        if (waited >= patience) return Locking::tooLong;
        const timespec step{0, pause};
        ::nanosleep(&step, nullptr);
        waited += static_cast<double>(pause) / 1e9;
        pause = std::min(pause * 2, 50'000'000L);
    }
}

// Whether fd is still the file at path (nobody set it aside or replaced it meanwhile).
bool isFileAt(int fd, const fs::path& path) {
    struct stat held {}, there {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

} // namespace

// Opened read-only: flock needs no write access, and closing a read-only descriptor tells folder
// watchers nothing was written.
Store::FileLock::FileLock(const fs::path& path, bool exclusive) {
    fd_ = openLockFile(path, exclusive);
    if (fd_ < 0) return;
    const Locking first = lockWithin(fd_, exclusive, kLockPatience);
    if (first == Locking::held) return;
    // Held for too long: the file is set aside, so that its holder keeps a lock on a file no one
    // else uses, and a fresh one is taken. Otherwise the operation goes ahead unordered.
    const bool stuck = first == Locking::tooLong && isFileAt(fd_, path);
    ::close(fd_);
    fd_ = -1;
    if (!stuck || moveAside(path, ".lock").outcome != MovedAside::Outcome::moved) return;
    fd_ = openLockFile(path, exclusive);
    if (fd_ >= 0 && lockWithin(fd_, exclusive, kLockPatience) != Locking::held) {
        ::close(fd_);
        fd_ = -1;
    }
}

Store::FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Store::FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_); // closing the last descriptor releases the lock
}

Store::FileLock Store::lockExclusive() const {
    FileLock lock(lockURL(), true);
    // A temporary file can belong to a live writer only while that writer holds this lock.
    if (lock.held()) removeStaleTemporaries(folderOf(url), url.filename().string(), backupURL().filename().string());
    return lock;
}

AppState Store::load() const { return loadChecked().state; }

Store::Loaded Store::loadChecked() const {
    {
        const FileLock lock(lockURL(), false);
        if (!fileExists(url) && !fileExists(backupURL())) return {AppState{}, Health::empty};
        if (auto state = readState(url)) return {std::move(*state), Health::ok};
    }
    // Repairing writes: start over under the exclusive lock, since another process may have
    // repaired the files between the two locks.
    const FileLock lock = lockExclusive();
    return loadCheckedLocked();
}

Store::Reread Store::loadCheckedUnless(std::string_view known) const {
    {
        const FileLock lock(lockURL(), false);
        if (!fileExists(url) && !fileExists(backupURL())) return {Loaded{AppState{}, Health::empty}, {}};
        try {
            OwnFileRead file = readOwnFile(url, kMaxBytes);
            if (file) {
                if (!known.empty() && file.content == known) return {std::nullopt, {}};
                AppState state = json::decodeText<AppState>(file.content);
                return {Loaded{std::move(state), Health::ok}, std::move(file.content)};
            }
        } catch (...) {
            // As an unreadable main file: repaired below.
        }
    }
    const FileLock lock = lockExclusive();
    return {loadCheckedLocked(), {}};
}

Store::Loaded Store::loadCheckedLocked() const {
    const fs::path backup = backupURL();
    if (!fileExists(url) && !fileExists(backup)) return {AppState{}, Health::empty};
    if (auto state = readState(url)) return {std::move(*state), Health::ok};

    const bool mainExisted = fileExists(url);
    // A damaged file that could not be moved aside must not be written over: its bytes may still
    // be worth saving by hand.
    const bool mainCleared = !mainExisted || quarantine(url);
    if (auto state = readState(backup)) {
        if (mainCleared) saveLocked(*state);
        return {std::move(*state), mainExisted ? Health::restoredFromBackup : Health::ok};
    }
    if (fileExists(backup)) quarantine(backup);
    return {AppState{}, Health::failedOpen};
}

Store::SaveResult Store::save(const AppState& state) const {
    const FileLock lock = lockExclusive();
    return saveLocked(state);
}

Store::SaveResult Store::saveLocked(const AppState& state) const {
    std::string bytes;
    try {
        bytes = json::encodeText(state);
    } catch (...) {
        // A value without a JSON form (or no memory): leave both files as they are.
        return {false, "the state has no JSON form"};
    }
    std::string mainFailure = writeAtomically(url, bytes);
    std::string backupFailure = writeAtomically(backupURL(), bytes);
    if (!mainFailure.empty()) return {false, std::move(mainFailure)};
    if (!backupFailure.empty()) return {false, std::move(backupFailure)};
    return {};
}

} // namespace corve
