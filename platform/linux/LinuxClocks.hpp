#pragma once

#include <string>

#include "platform/Clocks.hpp"

namespace platform::linux_backend {

// CLOCK_REALTIME, CLOCK_BOOTTIME (counts suspend) and CLOCK_MONOTONIC (does not); the boot
// session from /proc/sys/kernel/random/boot_id, read once per process. The shared POSIX reader
// does the reading, so the application and the watchdog agree on every value.
class LinuxClocks : public Clocks {
public:
    corve::Date now() const override;
    double uptime() const override;
    double awakeUptime() const override;
    std::string bootSession() const override;
};

} // namespace platform::linux_backend
