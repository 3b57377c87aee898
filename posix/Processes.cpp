#include "posix/Processes.hpp"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>

namespace corve::posix {
namespace {

// Only plain positive decimals name a process; ".", "self" and the like do not.
std::optional<std::int32_t> parsePID(const char* text) {
    if (*text < '1' || *text > '9') return std::nullopt;
    std::int32_t pid = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, error] = std::from_chars(text, end, pid);
    if (error != std::errc() || ptr != end) return std::nullopt;
    return pid;
}

} // namespace

std::optional<std::vector<std::int32_t>> processIDs(const std::filesystem::path& root) {
    DIR* folder = ::opendir(root.c_str());
    if (!folder) return std::nullopt;
    std::vector<std::int32_t> pids;
    while (const dirent* entry = ::readdir(folder)) {
        if (const auto pid = parsePID(entry->d_name)) pids.push_back(*pid);
    }
    ::closedir(folder);
    return pids;
}

std::optional<std::string> readLink(const std::filesystem::path& link) {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    // A link that fills the buffer may have been cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

} // namespace corve::posix
