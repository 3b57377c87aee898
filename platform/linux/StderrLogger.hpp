#pragma once

#include <string>

#include "platform/Logger.hpp"

namespace platform::linux_backend {

// One line per message on standard error: "corve[category] level: message". When the systemd
// journal runs and standard error does not already lead there, each message also goes to the
// journal (with its priority and category as fields).
class StderrLogger : public Logger {
public:
    // journalSocket empty: never write to the journal.
    explicit StderrLogger(int fd = 2, std::string journalSocket = defaultJournalSocket());
    ~StderrLogger() override;

    void log(LogLevel level, std::string_view category, std::string_view message) override;

    static std::string defaultJournalSocket();

private:
    int fd_;
    int journal_ = -1;
    std::string journalSocket_;
};

} // namespace platform::linux_backend
