#pragma once
// An X display number taken by the test for a server it hands the listening sockets to (KWin's
// Xwayland), the way X servers take one, so that no two servers of side-by-side tests share it:
// the abstract socket decides (its bind is atomic, and an Xvfb picking its own display skips one
// whose abstract socket is bound), the lock file keeps off servers that go by lock files (KWin
// choosing for itself, an Xvfb given a number). Left to choose, KWin takes a display that has no
// lock file, an Xvfb's, removes that Xvfb's socket file, and only then finds the abstract socket
// taken. The sockets, the socket file and the lock file go with this.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform::testing {

class ReservedDisplay {
public:
    ReservedDisplay() {
        // Above where Xvfb and KWin start counting, so that they seldom meet.
        for (int n = 64; n < 200; ++n)
            if (take(n)) return;
        throw std::runtime_error("no free X display between :64 and :199");
    }
    ~ReservedDisplay() { release(); }
    ReservedDisplay(const ReservedDisplay&) = delete;
    ReservedDisplay& operator=(const ReservedDisplay&) = delete;

    std::string name() const { return ":" + std::to_string(number); }

    int number = -1;
    int pathSocket = -1;     // listening on /tmp/.X11-unix/X<number>
    int abstractSocket = -1; // listening on the abstract name of that path

private:
    static std::string socketPath(int n) { return "/tmp/.X11-unix/X" + std::to_string(n); }
    static std::string lockPath(int n) { return "/tmp/.X" + std::to_string(n) + "-lock"; }

    static int listenOn(const std::string& path, bool abstract) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    bool take(int n) {
        const int lock = ::open(lockPath(n).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lock < 0) return false;
        char pid[16];
        const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        const bool written = ::write(lock, pid, static_cast<std::size_t>(length)) == length;
        ::close(lock);
        number = n;
        abstractSocket = written ? listenOn(socketPath(n), true) : -1;
        if (abstractSocket >= 0) {
            ::mkdir("/tmp/.X11-unix", 01777);
            // The abstract name is ours: a file at the path is a dead server's.
            ::unlink(socketPath(n).c_str());
            pathSocket = listenOn(socketPath(n), false);
        }
        if (pathSocket >= 0) return true;
        release();
        return false;
    }

    void release() {
        if (number < 0) return;
        if (pathSocket >= 0) {
            ::close(pathSocket);
            ::unlink(socketPath(number).c_str());
        }
        if (abstractSocket >= 0) ::close(abstractSocket);
        ::unlink(lockPath(number).c_str());
        number = pathSocket = abstractSocket = -1;
    }
};

} // namespace platform::testing
