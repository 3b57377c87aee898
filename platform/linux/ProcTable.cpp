/*
 * Reads process facts from the proc filesystem: ids, names and executable paths come from under
 * the table's `root_`, while a start date is worked out from /proc itself and the given clocks.
 */
#include "platform/linux/ProcTable.hpp"

#include "platform/Files.hpp"
#include "posix/ProcFiles.hpp"
#include "posix/Processes.hpp"

#include <unistd.h>

#include <algorithm>

namespace platform::linux_backend {

std::optional<corve::Date> launchDateOf(std::int32_t pid, Clocks& clocks) {
    const auto text = posix::read("/proc/" + std::to_string(pid) + "/stat");
    const auto stat = text ? corve::posix::readProcStat(*text) : std::nullopt;
    if (!stat || !stat->startTicks) return std::nullopt;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (perSecond <= 0) return std::nullopt;
    // Ticks to seconds: 50,000 ticks at 100 per second is 500 s after boot; with an uptime of 800
    // s the process is 300 s old and the date is now less 300 s. A start later than the uptime
    // counts as age 0.
    const double startedAfterBoot = static_cast<double>(*stat->startTicks) / static_cast<double>(perSecond);
    const double age = std::max(0.0, clocks.uptime() - startedAfterBoot);
    return clocks.now().adding(-age);
}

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
