/*
 * Stores each log call as one string of category, colon and message under a mutex, so code that
 * logs from another thread does not collide with a test that searches or copies the lines.
 */
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Logger.hpp"

namespace platform::testing {

// Keeps every line; tests look for what was said (and that secrets were not).
class RecordingLogger : public Logger {
public:
    void log(LogLevel, std::string_view category, std::string_view message) override {
        std::lock_guard lock(mutex_);
        // The level is dropped, and the views are copied because their text may not outlive the
        // call.
        lines_.push_back(std::string(category) + ": " + std::string(message));
    }
    bool contains(std::string_view text) const {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace platform::testing
