#pragma once

#include <string_view>

namespace platform {

enum class LogLevel { debug, info, warning, error };

// Diagnostics for developers. Any thread; never throws.
class Logger {
public:
    virtual ~Logger() = default;
    virtual void log(LogLevel level, std::string_view category, std::string_view message) = 0;
};

} // namespace platform
