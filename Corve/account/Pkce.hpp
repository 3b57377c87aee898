#pragma once
// Proof keys for the browser sign-in: SHA-256, unpadded base64url, and random texts from the
// system's generator.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corve::pkce {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
std::string base64URL(std::string_view bytes);
// `byteCount` random bytes from getrandom(2) as base64url; none when the system gives none.
std::optional<std::string> randomText(std::size_t byteCount);
// The S256 challenge of a verifier: base64url of its SHA-256.
std::string challenge(std::string_view verifier);

} // namespace corve::pkce
