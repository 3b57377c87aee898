#include "platform/linux/ProcTable.hpp"

#include "platform/Files.hpp"
#include "posix/ProcFiles.hpp"
#include "posix/Processes.hpp"

namespace platform::linux_backend {

std::optional<std::vector<std::int32_t>> ProcTable::allPIDs() const { return corve::posix::processIDs(root_); }

std::optional<std::string> ProcTable::name(std::int32_t pid) const {
    const auto content = posix::read(root_ / std::to_string(pid) / "comm");
    if (!content) return std::nullopt;
    return corve::posix::processName(*content);
}

std::optional<std::string> ProcTable::executablePath(std::int32_t pid) const {
    const auto path = corve::posix::readLink(root_ / std::to_string(pid) / "exe");
    if (!path) return std::nullopt;
    // The kernel marks an executable replaced on disk; the path itself is what counts.
    return corve::posix::executablePath(*path);
}

} // namespace platform::linux_backend
