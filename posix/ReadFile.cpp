/*
 * Reads a bounded file through one descriptor: it opens the path, checks type and size with fstat,
 * then reads until the end. The checks ask the descriptor rather than the path, so they describe
 * the very file that is read even if the path is replaced meanwhile. After a successful open,
 * every return must close the descriptor first.
 */
#include "posix/ReadFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corve::posix {

FileRead readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, bool followLinks) {
    FileRead result;
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    int fd;
    do fd = ::open(file.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // O_NOFOLLOW on a link answers ELOOP; a link loop does too.
        result.outcome = errno == ENOENT || errno == ENOTDIR ? FileRead::Outcome::missing
                         : errno == ELOOP                    ? FileRead::Outcome::notRegular
                                                             : FileRead::Outcome::unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        result.outcome = FileRead::Outcome::unreadable;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.outcome = FileRead::Outcome::notRegular;
        return result;
    }
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > maxBytes) {
        ::close(fd);
        result.outcome = FileRead::Outcome::tooLarge;
        return result;
    }
    // The size may grow while we read: never take more than the bound plus one byte to tell.
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        // With maxBytes 100 and 100 bytes held, room is 1: one more byte proves the file too
        // large, while none proves that it ended exactly at the bound.
        const std::size_t room = maxBytes + 1 - content.size();
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            result.outcome = FileRead::Outcome::unreadable;
            return result;
        }
        // Only a read of zero bytes ends the loop, so a short read just leads to another one.
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > maxBytes) {
            ::close(fd);
            result.outcome = FileRead::Outcome::tooLarge;
            return result;
        }
    }
    ::close(fd);
    result.outcome = FileRead::Outcome::read;
    result.content = std::move(content);
    return result;
}

} // namespace corve::posix
