#include "kit/model/OwnFiles.hpp"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corve {

namespace fs = std::filesystem;

namespace {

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

MovedAside moveAsideOrThrow(const fs::path& path, std::string_view extension) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return {errno == ENOENT ? MovedAside::Outcome::missing : MovedAside::Outcome::failed, {}};
    const std::int64_t seconds = static_cast<std::int64_t>(std::time(nullptr));
    const fs::path folder = folderOf(path);
    std::string base = path.stem().string();
    base.append(".damaged-").append(std::to_string(seconds));
    for (int n = 0; n < 1000; ++n) {
        std::string name = base;
        if (n > 0) name.append("-").append(std::to_string(n));
        name.append(extension);
        const fs::path target = folder / name;
        const MovedAside moved{MovedAside::Outcome::moved, target};
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolder(folder);
            return moved;
        }
        if (errno == EEXIST) continue;
        if (errno == ENOENT) return {};
        if (errno != EINVAL && errno != ENOSYS) return {MovedAside::Outcome::failed, {}};
        // A file system without no-replace renames: a hard link fails just as surely on a taken name.
        if (::link(path.c_str(), target.c_str()) == 0) {
            // Now under both names: still nothing lost.
            if (::unlink(path.c_str()) != 0) return {MovedAside::Outcome::failed, {}};
            syncFolder(folder);
            return moved;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP) return {MovedAside::Outcome::failed, {}};
        // No hard links either (FAT and the like): look first. Only a writer that ignores the
        // folder's owners could take the name in between.
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) continue;
        if (errno != ENOENT || ::rename(path.c_str(), target.c_str()) != 0) return {MovedAside::Outcome::failed, {}};
        syncFolder(folder);
        return moved;
    }
    return {MovedAside::Outcome::failed, {}};
}

} // namespace

OwnFileRead readOwnFile(const fs::path& file, std::size_t maxBytes) {
    OwnFileRead result;
    int fd;
    do fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A link answers ELOOP, and so does a loop of links: damage. Only nothing there is missing.
        result.outcome =
            errno == ENOENT || errno == ENOTDIR ? OwnFileRead::Outcome::missing : OwnFileRead::Outcome::damaged;
        return result;
    }
    result.outcome = OwnFileRead::Outcome::damaged;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return result;
    }
    std::string content;
    try {
        content.reserve(static_cast<std::size_t>(info.st_size));
    } catch (...) {
        ::close(fd);
        return result;
    }
    // The file may grow while it is read: never more than the bound and one byte to tell.
    char buffer[65536];
    for (;;) {
        const std::size_t room = maxBytes + 1 - content.size();
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > maxBytes) {
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    result.outcome = OwnFileRead::Outcome::read;
    result.content = std::move(content);
    return result;
}

MovedAside moveAside(const fs::path& file, std::string_view extension) noexcept {
    try {
        return moveAsideOrThrow(file, extension);
    } catch (...) { // only allocation of the names can throw
        return {MovedAside::Outcome::failed, {}};
    }
}

} // namespace corve
