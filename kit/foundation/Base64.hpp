#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);

// Strict decoding: the length is a multiple of four, only alphabet characters, padding only at the
// end and only as much as needed, unused trailing bits zero, no white space. Anything else: nothing.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

} // namespace corve
