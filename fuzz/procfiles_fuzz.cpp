// Reads arbitrary bytes as the process table's files: a stat line (whose command name the program
// chose: spaces, parentheses and newlines included), comm and the exe link. The state and start
// time come from after the name's last ')', whatever the name holds.
#include "posix/ProcFiles.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using namespace corve::posix;

    if (const auto stat = readProcStat(bytes)) {
        const auto close = bytes.rfind(')');
        require(close != std::string_view::npos && bytes[close + 2] == stat->state);
        // A name that holds what looks like a whole stat line changes nothing.
        const std::string disguised = "1 (x) Z 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 7 " + std::string(bytes);
        const auto again = readProcStat(disguised);
        require(again && again->state == stat->state && again->startTicks == stat->startTicks);
    }
    const auto name = processName(bytes);
    require(name.empty() || name.back() != '\n');
    require(bytes.starts_with(name));
    const auto path = executablePath(bytes);
    require(bytes.starts_with(path));
    return 0;
}
