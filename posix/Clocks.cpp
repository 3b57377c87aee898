#include "posix/Clocks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace corve::posix {
namespace {

// Whole nanoseconds first, so that the seconds keep their precision far from the clock's origin.
double secondsOf(clockid_t clock) {
    timespec ts{};
    if (::clock_gettime(clock, &ts) != 0) return 0;
    const auto ns = static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
    return static_cast<double>(ns) / 1e9;
}

} // namespace

Date wallNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return Date::fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

double uptime() { return secondsOf(CLOCK_BOOTTIME); }

double awakeUptime() { return secondsOf(CLOCK_MONOTONIC); }

const std::string& bootSession() {
    static const std::string session = bootSessionFromFile("/proc/sys/kernel/random/boot_id");
    return session;
}

std::string bootSessionFromFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(kUnknownBootSession);
    // The identifier is a few dozen bytes; never read more than a page of whatever the file is.
    std::array<char, 4096> bytes{};
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::string(kUnknownBootSession);
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ClockReading::bootSessionFrom(std::string_view(bytes.data(), size));
}

ClockReading clockReading() {
    const Date wall = wallNow();
    return ClockReading(wall, uptime(), bootSession());
}

} // namespace corve::posix
