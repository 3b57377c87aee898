#pragma once
// The process table's small files as the kernel writes them. A program names itself (its command
// name may hold spaces, parentheses, newlines and any byte but NUL), so the fields are found from the
// last ')' of a stat line, and nothing here trusts the name.

#include <optional>
#include <string>
#include <string_view>

namespace corve::posix {

struct ProcStat {
    // The state letter: 'R', 'S', 'Z' (a zombie waiting for its parent)…
    char state = '?';
    // Field 22, the start in clock ticks after boot; none when the line stops before it.
    std::optional<unsigned long long> startTicks;
};
// One line of /proc/<pid>/stat (or its start, when it was read cut short); none without the
// closing ')' of the name and the state after it.
std::optional<ProcStat> readProcStat(std::string_view line);

// /proc/<pid>/comm without the line ends that close it.
std::string processName(std::string_view comm);

// The target of /proc/<pid>/exe without the kernel's mark of an executable replaced on disk.
std::string executablePath(std::string_view link);

} // namespace corve::posix
