/*
 * Converts bytes to Base64 text and back. Encoding packs three bytes into 24 bits and emits four
 * 6-bit characters, then pads a remainder of one or two bytes. Decoding reverses this through a
 * lookup table that is derived from the same alphabet at compile time, and gives up at the first
 * character or bit pattern that the encoder would not have produced.
 */
#include "kit/foundation/Base64.hpp"

#include <array>

namespace corve {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Entries outside the alphabet hold -1. That includes "=", so padding in the middle of a text is
// refused like any other foreign character.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto decodeTable = makeDecodeTable();

} // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The first byte is the highest of the three. "Man" becomes the values 19, 22, 5, 46 and
        // so "TWFu".
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out.push_back(alphabet[v >> 18 & 63]);
        out.push_back(alphabet[v >> 12 & 63]);
        out.push_back(alphabet[v >> 6 & 63]);
        out.push_back(alphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte fills the first character and two bits of the second; the rest is zero. "M"
        // gives "TQ==".
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        out.push_back(alphabet[v >> 18 & 63]);
        out.push_back(alphabet[v >> 12 & 63]);
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
        out.push_back(alphabet[v >> 18 & 63]);
        out.push_back(alphabet[v >> 12 & 63]);
        out.push_back(alphabet[v >> 6 & 63]);
        out.push_back('=');
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // A non-empty text has at least four characters after the length check, so looking two from
    // the end is in bounds.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t significant = text.size() - padding;
    std::uint32_t acc = 0;
    for (std::size_t i = 0; i < significant; ++i) {
        const std::int8_t v = decodeTable[static_cast<unsigned char>(text[i])];
        if (v < 0) return std::nullopt;
        acc = acc << 6 | static_cast<std::uint32_t>(v);
        // Four characters fill 24 bits. Clearing acc afterwards leaves just the bits of an
        // unfinished last group for the padding step.
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(acc >> 16));
            out.push_back(static_cast<std::uint8_t>(acc >> 8));
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = 0;
        }
    }
    if (padding == 2) {
        // Two characters carry one byte; the low four bits must be zero.
        if (acc & 0x0F) return std::nullopt;
        // "TQ==" leaves the 12 bits 1232; shifting out the four spare bits gives 77, the letter M.
        out.push_back(static_cast<std::uint8_t>(acc >> 4));
    } else if (padding == 1) {
        // Three characters carry two bytes; the low two bits must be zero.
        if (acc & 0x03) return std::nullopt;
        // Of 18 bits the upper 16 are data, and the cast keeps the low byte of each shift. "TWE="
        // gives 77 and 97, "Ma".
        out.push_back(static_cast<std::uint8_t>(acc >> 10));
        out.push_back(static_cast<std::uint8_t>(acc >> 2));
    }
    return out;
}

} // namespace corve
