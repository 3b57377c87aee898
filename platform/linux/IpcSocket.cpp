/*
 * Wraps one Unix stream socket descriptor from connecting to closing. The object owns the
 * descriptor, with -1 marking an object whose descriptor has moved away. Reads and writes loop
 * over partial transfers and restart after a signal. On a blocking socket the time-out applies to
 * each system call, so a slow peer that keeps sending can hold a method for longer.
 */
#include "platform/linux/IpcSocket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::linux_backend {

std::optional<IpcSocket> IpcSocket::connect(const std::string& path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep a zero byte after the path; the zeroed struct supplies it as long as the
    // path is shorter than the array.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        if (error) *error = "the socket path is empty or too long";
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    // The cast drops fractions: a kTimeout of 0.5 would become 0, which the kernel takes as no
    // time-out at all.
    timeval timeout{static_cast<time_t>(kTimeout), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is read before close, which may change it.
        if (error) *error = std::strerror(errno);
        ::close(fd);
        return std::nullopt;
    }
    return IpcSocket(fd);
}

IpcSocket::IpcSocket(IpcSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

IpcSocket& IpcSocket::operator=(IpcSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

IpcSocket::~IpcSocket() {
    if (fd_ >= 0) ::close(fd_);
}

void IpcSocket::setNonBlocking() { ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK); }

bool IpcSocket::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; SIGPIPE would by default end the
        // process.
        const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> IpcSocket::readExactly(std::size_t size) {
    std::string out(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const auto n = ::recv(fd_, out.data() + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return out;
}

std::optional<std::string> IpcSocket::readToEnd(std::size_t limit) {
    std::string out;
    char buffer[16384];
    for (;;) {
        const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
        // Checked after appending, so exactly `limit` bytes pass and one more gives none.
        if (out.size() > limit) return std::nullopt;
    }
}

std::optional<std::string> IpcSocket::readAvailable() {
    std::string out;
    char buffer[16384];
    for (;;) {
        const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return out;
        // An end after some bytes returns those bytes, and the next call reports the end. The
        // empty string above means only that nothing is waiting.
        if (n <= 0) return out.empty() ? std::nullopt : std::optional<std::string>(out);
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace platform::linux_backend
