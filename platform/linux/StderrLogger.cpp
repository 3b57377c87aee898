#include "platform/linux/StderrLogger.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform::linux_backend {
namespace {

std::string_view levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
    }
    return "info";
}

} // namespace

void StderrLogger::log(LogLevel level, std::string_view category, std::string_view message) {
    try {
        std::string line;
        line.reserve(category.size() + message.size() + 24);
        line += "corve[";
        line += category;
        line += "] ";
        line += levelName(level);
        line += ": ";
        // A message stays on its one line.
        for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
        line += '\n';
        // One write per line, so that lines of several threads do not mix.
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    } catch (...) {
        // Logging must never take the caller down.
    }
}

} // namespace platform::linux_backend
