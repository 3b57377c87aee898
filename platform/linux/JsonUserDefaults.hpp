#pragma once

#include <filesystem>

#include "platform/MemoryUserDefaults.hpp"

namespace platform::linux_backend {

// User defaults kept as one JSON object in a file (by default
// $XDG_CONFIG_HOME/Corve/defaults.json), rewritten atomically on every change. A missing or
// damaged file starts empty.
class JsonUserDefaults : public MemoryUserDefaults {
public:
    JsonUserDefaults(RunLoop& runLoop, std::filesystem::path file);

    static std::filesystem::path defaultFile();
    const std::filesystem::path& file() const { return file_; }

protected:
    void persist(const nlohmann::json& values) override;

private:
    std::filesystem::path file_;
    bool swept_ = false;
};

} // namespace platform::linux_backend
