/*
 * Takes text already read from the process table and cuts values out of it: readProcStat finds the
 * state and start time of a stat line by position, and the other two functions strip a known
 * ending.
 */
#include "posix/ProcFiles.hpp"

#include <charconv>

namespace corve::posix {

std::optional<ProcStat> readProcStat(std::string_view line) {
    const auto close = line.rfind(')');
    if (close == std::string_view::npos || close + 2 >= line.size() || line[close + 1] != ' ') return std::nullopt;
    ProcStat stat;
    stat.state = line[close + 2];
    // Fields 3 (the state) to 21 come before the start time (22), each after one space.
    std::string_view rest = line.substr(close + 2);
    // Nineteen passes each drop one field and its space, so rest then begins at field 22.
    for (int field = 3; field <= 21; ++field) {
        const auto space = rest.find(' ');
        if (space == std::string_view::npos) return stat;
        rest.remove_prefix(space + 1);
    }
    const auto end = rest.find_first_of(" \n");
    const std::string_view digits = rest.substr(0, end);
    unsigned long long ticks = 0;
    const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ticks);
    // The whole field must be digits: "12ab" stops the parse early and leaves startTicks empty.
    if (error == std::errc() && ptr == digits.data() + digits.size() && !digits.empty()) stat.startTicks = ticks;
    return stat;
}

std::string processName(std::string_view comm) {
    while (!comm.empty() && comm.back() == '\n') comm.remove_suffix(1);
    return std::string(comm);
}

std::string executablePath(std::string_view link) {
    static constexpr std::string_view deleted = " (deleted)";
    // A target that is nothing but the mark stays whole.
    if (link.size() > deleted.size() && link.ends_with(deleted)) link.remove_suffix(deleted.size());
    return std::string(link);
}

} // namespace corve::posix
