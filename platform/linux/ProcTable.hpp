#pragma once

#include <filesystem>

#include "kit/foundation/Date.hpp"
#include "platform/Clocks.hpp"
#include "platform/ProcessTable.hpp"

namespace platform::linux_backend {

// The process table read from /proc.
class ProcTable : public ProcessTable {
public:
    explicit ProcTable(std::filesystem::path root = "/proc") : root_(std::move(root)) {}
    std::optional<std::vector<std::int32_t>> allPIDs() const override;
    std::optional<std::string> name(std::int32_t pid) const override;
    std::optional<std::string> executablePath(std::int32_t pid) const override;

private:
    std::filesystem::path root_;
};

// When the process started, on the wall clock (from its start after boot in /proc/<pid>/stat); none
// when that cannot be read.
std::optional<corve::Date> launchDateOf(std::int32_t pid, Clocks& clocks);

} // namespace platform::linux_backend
