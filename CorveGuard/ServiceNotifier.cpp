/*
 * Takes a service manager's watchdog settings from the environment and sends messages to its
 * socket. fromEnvironment() checks the address once, so send() can copy it without testing its
 * length again. send() opens and closes a socket of its own in each call, so no descriptor is held
 * between messages.
 */
#include "CorveGuard/ServiceNotifier.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corve {

namespace {

std::optional<unsigned long long> number(const char* text) {
    if (!text || !*text) return std::nullopt;
    unsigned long long value = 0;
    for (const char* c = text; *c; ++c) {
        // The bound is tested before the multiplication, so the value stays near 1e16 at most and
        // can't wrap.
        if (*c < '0' || *c > '9' || value > 1'000'000'000'000'000ull) return std::nullopt;
        value = value * 10 + static_cast<unsigned long long>(*c - '0');
    }
    return value;
}

} // namespace

std::optional<ServiceNotifier> ServiceNotifier::fromEnvironment() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    const auto usec = number(std::getenv("WATCHDOG_USEC"));
    if (!socket || (socket[0] != '/' && socket[0] != '@') || !usec || *usec == 0) return std::nullopt;
    if (std::strlen(socket) >= sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
    if (const char* pid = std::getenv("WATCHDOG_PID"); pid && *pid) {
        const auto named = number(pid);
        if (!named || *named != static_cast<unsigned long long>(::getpid())) return std::nullopt;
    }
    // 30000000 microseconds become 30 seconds, for which pingInterval() gives 15.
    return ServiceNotifier(socket, static_cast<double>(*usec) / 1e6);
}

bool ServiceNotifier::send(std::string_view message) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_.data(), socket_.size());
    // An abstract name is written with '@' for its leading zero byte.
    if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
    // Counts just the name's own bytes: zeros are significant in an abstract name, so the unused
    // rest of sun_path would make it another address.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t sent;
    do sent = ::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                       length);
    while (sent < 0 && errno == EINTR);
    ::close(fd);
    return sent == static_cast<ssize_t>(message.size());
}

} // namespace corve
