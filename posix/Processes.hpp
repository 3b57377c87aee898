#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corve::posix {

// Every process identifier in the process table `root` (/proc); none when it cannot be listed.
std::optional<std::vector<std::int32_t>> processIDs(const std::filesystem::path& root = "/proc");

// Where the symbolic link points, as the system reports it (for /proc/<pid>/exe an executable
// replaced on disk ends in " (deleted)"); none when it is no link, cannot be read, or is too long
// to be a path.
std::optional<std::string> readLink(const std::filesystem::path& link);

} // namespace corve::posix
