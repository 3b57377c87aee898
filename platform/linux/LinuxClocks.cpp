#include "platform/linux/LinuxClocks.hpp"

#include <ctime>

#include "platform/Files.hpp"

namespace platform::linux_backend {
namespace {

double seconds(clockid_t clock) {
    timespec ts{};
    if (::clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

LinuxClocks::LinuxClocks(const std::string& bootIDFile) {
    auto content = posix::read(bootIDFile);
    boot_ = content ? trimmed(*content) : std::string();
    if (boot_.empty()) boot_ = "unknown";
}

corve::Date LinuxClocks::now() const { return corve::Date::fromUnix(seconds(CLOCK_REALTIME)); }
double LinuxClocks::uptime() const { return seconds(CLOCK_BOOTTIME); }
double LinuxClocks::awakeUptime() const { return seconds(CLOCK_MONOTONIC); }

} // namespace platform::linux_backend
