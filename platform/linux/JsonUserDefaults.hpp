#pragma once

#include <filesystem>

#include "platform/Files.hpp"
#include "platform/Logger.hpp"
#include "platform/MemoryUserDefaults.hpp"

namespace platform::linux_backend {

// User defaults kept as one JSON object in a file (by default
// $XDG_CONFIG_HOME/Corve/defaults.json, its folder 0700), rewritten atomically on every change. A
// missing or damaged file starts empty; a damaged one is moved aside first (noted for the user when
// moved through the application's `files`). Failures are logged to `logger`.
class JsonUserDefaults : public MemoryUserDefaults {
public:
    JsonUserDefaults(RunLoop& runLoop, std::filesystem::path file, Logger& logger, Files* files = nullptr);

    static std::filesystem::path defaultFile();
    const std::filesystem::path& file() const { return file_; }

protected:
    bool persist(const nlohmann::json& values) override;

private:
    std::filesystem::path file_;
    Logger& logger_;
    bool swept_ = false;
};

} // namespace platform::linux_backend
