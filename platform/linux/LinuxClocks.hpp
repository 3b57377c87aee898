#pragma once

#include <string>

#include "platform/Clocks.hpp"

namespace platform::linux_backend {

// CLOCK_REALTIME, CLOCK_BOOTTIME (counts suspend) and CLOCK_MONOTONIC (does not); the boot
// session from /proc/sys/kernel/random/boot_id, read once.
class LinuxClocks : public Clocks {
public:
    explicit LinuxClocks(const std::string& bootIDFile = "/proc/sys/kernel/random/boot_id");

    corve::Date now() const override;
    double uptime() const override;
    double awakeUptime() const override;
    std::string bootSession() const override { return boot_; }

private:
    std::string boot_;
};

} // namespace platform::linux_backend
