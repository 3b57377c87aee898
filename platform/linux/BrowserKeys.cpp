/*
 * Decodes UTF-8 one sequence at a time, dropping the whole result at the first sequence it
 * rejects; empty text gives an empty list, not none.
 */
#include "platform/linux/BrowserKeys.hpp"

namespace platform::linux_backend {

// UTF-8 to code points; none for malformed text.
std::optional<std::vector<std::uint32_t>> utf8CodePoints(std::string_view text) {
    std::vector<std::uint32_t> result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xe  ? 3
                             : (lead >> 3) == 0x1e ? 4
                                                   : 0;
        // The size check keeps the reads of text[i + k] below in bounds when the last sequence is
        // cut short.
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The mask drops the length bits: for C3 A9 it is 0x1f, leaving 3, and the next byte makes
        // (3 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = length == 1 ? lead : lead & (0xffu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) return std::nullopt;
            cp = (cp << 6) | (next & 0x3fu);
        }
        result.push_back(cp);
        i += length;
    }
    return result;
}

} // namespace platform::linux_backend
