#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The processes of the machine. Any thread.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Every process identifier; none when they cannot be listed.
    virtual std::optional<std::vector<std::int32_t>> allPIDs() const = 0;
    // The short name of a process; none when it is gone or cannot be read.
    virtual std::optional<std::string> name(std::int32_t pid) const = 0;
    // The full path of a process's executable; none when it is gone or not readable by us.
    virtual std::optional<std::string> executablePath(std::int32_t pid) const = 0;
};

} // namespace platform
