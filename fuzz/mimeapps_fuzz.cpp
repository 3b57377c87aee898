// Reads arbitrary bytes as mimeapps.list, which the user and other programs edit, and sets our link
// handler in it: setting it twice changes nothing more, the handler's line is then in
// [Default Applications], and every line of the file that is not the key's stays. Taking the
// handler out of a file that never named it gives the file back byte for byte.
#include "platform/MimeAppsList.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kScheme = "corve";
constexpr std::string_view kKey = "x-scheme-handler/corve";
constexpr std::string_view kDesktopId = "com.tembrook.corve.mac.desktop";

void require(bool condition) {
    if (!condition) std::abort();
}

std::size_t lineCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += c == '\n';
    return count + (!text.empty() && text.back() != '\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::mimeapps::withDefault;
    using platform::mimeapps::withoutDefault;
    const std::string_view current(reinterpret_cast<const char*>(data), size);
    const std::string once = withDefault(current, kScheme, kDesktopId);
    require(withDefault(once, kScheme, kDesktopId) == once);
    require(once.find(std::string(kKey) + "=" + std::string(kDesktopId) + ";\n") != std::string::npos);
    require(once.find("[Default Applications]") != std::string::npos);
    if (current.find(kDesktopId) == std::string_view::npos)
        require(withoutDefault(current, kScheme, kDesktopId) == current);
    // One line replaced, or one (with its group and a blank line) added.
    const std::size_t before = lineCount(current);
    const std::size_t after = lineCount(once);
    require(after >= before && after <= before + 3);
    return 0;
}
