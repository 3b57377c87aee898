/*
 * Forwards each clock reading to the shared POSIX functions and keeps no state of its own, so
 * instances are interchangeable.
 */
#include "platform/linux/LinuxClocks.hpp"

#include "posix/Clocks.hpp"

namespace platform::linux_backend {

corve::Date LinuxClocks::now() const { return corve::posix::wallNow(); }
double LinuxClocks::uptime() const { return corve::posix::uptime(); }
double LinuxClocks::awakeUptime() const { return corve::posix::awakeUptime(); }
std::string LinuxClocks::bootSession() const { return corve::posix::bootSession(); }

} // namespace platform::linux_backend
