#pragma once

#include "platform/Logger.hpp"

namespace platform::linux_backend {

// One line per message on standard error: "corve[category] level: message". Under systemd,
// standard error already goes to the journal.
class StderrLogger : public Logger {
public:
    explicit StderrLogger(int fd = 2) : fd_(fd) {}
    void log(LogLevel level, std::string_view category, std::string_view message) override;

private:
    int fd_;
};

} // namespace platform::linux_backend
