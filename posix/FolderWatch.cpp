/*
 * Watches folders through a non-blocking inotify descriptor. Opening creates the descriptor and
 * adds the first folder, further folders can join it, and draining empties it and reduces the
 * events to two flags. The caller owns the descriptor and closes it.
 */
#include "posix/FolderWatch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace corve::posix {

int openFolderWatch(const std::filesystem::path& folder, FolderChanges changes) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return -1;
    // On failure the descriptor is closed here, because the caller gets only -1 and could not
    // close it.
    if (!addFolderWatch(fd, folder, changes)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool addFolderWatch(int fd, const std::filesystem::path& folder, FolderChanges changes) {
    // Files are written by renaming over them, so their entries change too.
    std::uint32_t mask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (changes == FolderChanges::entriesAndWrites) mask |= IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
    return ::inotify_add_watch(fd, folder.c_str(), mask) >= 0;
}

FolderWatchEvents drainFolderWatch(int fd) {
    FolderWatchEvents events;
    alignas(inotify_event) std::array<char, 8192> buffer{};
    // Reads until nothing is left, so that the descriptor stops being readable until a new change
    // comes.
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // EAGAIN: nothing more for now
        events.any = true;
        const auto size = static_cast<std::size_t>(n);
        // Records vary in length: each header is followed by event.len bytes of name, so the step
        // adds both.
        for (std::size_t offset = 0; offset + sizeof(inotify_event) <= size;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            if (event.mask & IN_IGNORED) events.ended = true;
            offset += sizeof(inotify_event) + event.len;
        }
    }
    return events;
}

} // namespace corve::posix
