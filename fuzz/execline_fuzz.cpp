// Splits arbitrary bytes as an Exec line and builds the command that opens an address with it:
// when a command comes out, its program is the line's own, never the address, and the address
// reaches the program whole.
#include "platform/linux/ExecLine.hpp"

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
    using platform::linux_backend::ExecLine;
    using platform::linux_backend::ExecTarget;
    const std::string_view exec(reinterpret_cast<const char*>(data), size);
    const auto split = ExecLine::split(exec);
    if (split) require(!split->empty());
    (void)ExecLine::programOf(exec);

    const ExecTarget target{"https://example.org/?q=%u;$(x)&'y'", "icon", "Name", "/apps/a.desktop"};
    const auto command = ExecLine::command(exec, target);
    if (!command) return 0;
    require(split.has_value());
    require(!command->empty() && !(*command)[0].empty());
    // The program is the line's first word as written, "%%" read as "%".
    std::string program;
    const std::string& word = split->front();
    for (std::size_t i = 0; i < word.size(); ++i) {
        program += word[i];
        if (word[i] == '%') ++i;
    }
    require((*command)[0] == program);
    bool reached = false;
    for (const auto& arg : *command) reached = reached || arg.find(target.address) != std::string::npos;
    require(reached);

    const ExecTarget file{"file:///tmp/a%20b", "", "", ""};
    if (const auto opened = ExecLine::command(exec, file)) require(!opened->empty());
    (void)ExecLine::localPath(exec);
    return 0;
}
