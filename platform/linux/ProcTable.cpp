#include "platform/linux/ProcTable.hpp"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <charconv>
#include <cstring>

#include "platform/Files.hpp"

namespace platform::linux_backend {
namespace {

std::optional<std::int32_t> parsePID(const char* text) {
    std::int32_t pid = 0;
    const auto* end = text + std::strlen(text);
    auto [ptr, error] = std::from_chars(text, end, pid);
    if (error != std::errc() || ptr != end || pid <= 0) return std::nullopt;
    return pid;
}

} // namespace

std::optional<std::vector<std::int32_t>> ProcTable::allPIDs() const {
    DIR* folder = ::opendir(root_.c_str());
    if (!folder) return std::nullopt;
    std::vector<std::int32_t> pids;
    while (const dirent* entry = ::readdir(folder))
        if (auto pid = parsePID(entry->d_name)) pids.push_back(*pid);
    ::closedir(folder);
    return pids;
}

std::optional<std::string> ProcTable::name(std::int32_t pid) const {
    auto content = posix::read(root_ / std::to_string(pid) / "comm");
    if (!content) return std::nullopt;
    while (!content->empty() && content->back() == '\n') content->pop_back();
    return content;
}

std::optional<std::string> ProcTable::executablePath(std::int32_t pid) const {
    const auto link = root_ / std::to_string(pid) / "exe";
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string path(buffer, static_cast<std::size_t>(n));
    // The kernel marks an executable replaced on disk; the path itself is what counts.
    static constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

} // namespace platform::linux_backend
