/*
 * Turns raw property bytes and values into strings and numbers, without state or calls to the
 * server. Text is cut at a NUL, except in machine, which strips only closing ones; without a NUL
 * the bytes are taken whole, as find gives npos and substr stops at the end.
 */
#include "platform/linux/X11Properties.hpp"

namespace platform::linux_backend::x11_properties {

WindowClass windowClass(std::string_view bytes) {
    WindowClass read;
    const auto split = bytes.find('\0');
    read.instance = std::string(bytes.substr(0, split));
    if (split != std::string_view::npos) {
        const auto rest = bytes.substr(split + 1);
        read.windowClass = std::string(rest.substr(0, rest.find('\0')));
    }
    return read;
}

std::string text(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

std::string machine(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return std::string(bytes);
}

std::optional<std::int32_t> pid(const std::vector<std::uint32_t>& values) {
    // The upper bound keeps the cast below from turning a large value into a negative pid.
    if (values.empty() || values.front() == 0 || values.front() > 0x7fffffffu) return std::nullopt;
    return static_cast<std::int32_t>(values.front());
}

std::string title(std::string_view bytes, bool latin1) {
    const std::string_view shown = bytes.substr(0, bytes.find('\0'));
    if (!latin1) return std::string(shown);
    std::string utf8;
    utf8.reserve(shown.size());
    for (const char raw : shown) {
        const auto c = static_cast<unsigned char>(raw);
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            // Latin-1 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

} // namespace platform::linux_backend::x11_properties
