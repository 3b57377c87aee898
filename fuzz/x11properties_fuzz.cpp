// Reads arbitrary bytes as the window properties other programs set: WM_CLASS,
// _GTK_APPLICATION_ID, WM_CLIENT_MACHINE, _NET_WM_PID and the titles (_NET_WM_NAME as UTF-8,
// WM_NAME as Latin-1). What is read must keep to the property's form: no NUL inside a name, a
// process number a process can have, a Latin-1 title turned into valid UTF-8.
#include "platform/linux/X11Properties.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool isUTF8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace props = platform::linux_backend::x11_properties;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto read = props::windowClass(bytes);
    require(read.instance.find('\0') == std::string::npos && read.windowClass.find('\0') == std::string::npos);
    require(read.instance.size() + read.windowClass.size() <= bytes.size());
    const auto text = props::text(bytes);
    require(text.find('\0') == std::string::npos && bytes.starts_with(text));
    const auto machine = props::machine(bytes);
    require(machine.empty() || machine.back() != '\0');

    // The bytes as the 32-bit values of a CARDINAL property.
    std::vector<std::uint32_t> values(size / 4);
    if (!values.empty()) std::memcpy(values.data(), data, values.size() * 4);
    if (const auto pid = props::pid(values)) require(*pid > 0 && static_cast<std::uint32_t>(*pid) == values.front());

    const auto utf8 = props::title(bytes, false);
    require(utf8.find('\0') == std::string::npos);
    const auto latin1 = props::title(bytes, true);
    require(latin1.find('\0') == std::string::npos && isUTF8(latin1));
    require(latin1.size() >= props::title(bytes, false).size());
    return 0;
}
