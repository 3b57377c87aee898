/*
 * Makes the verifier and challenge texts of a sign-in. randomText draws bytes and encodes them;
 * challenge runs a text through sha256 and encodes the digest with the same base64URL. The
 * functions share no mutable state and can be called in any order.
 */
#include "Corve/account/Pkce.hpp"

#include "kit/foundation/Base64.hpp"

#include <sys/random.h>

#include <cerrno>
#include <vector>

namespace corve::pkce {

namespace {

// One word for each of the 64 rounds, used by index; a changed or moved entry gives a different
// digest.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n has to be between 1 and 31, since a shift by 32 is undefined; the calls here use 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

} // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Padding fills the copy to whole 64-byte blocks: one 0x80, zeros, then the length in 8 bytes.
    // A 3-byte text becomes 3 + 1 + 52 + 8 = 64; a 56-byte one no longer fits one block and
    // becomes 128.
    std::vector<std::uint8_t> message(bytes.begin(), bytes.end());
    const std::uint64_t bitLength = static_cast<std::uint64_t>(bytes.size()) * 8;
    message.push_back(0x80);
    while (message.size() % 64 != 56) message.push_back(0);
    // The length is in bits, highest byte first: 3 bytes end in 0x18, which is 24.
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<std::uint8_t>(bitLength >> shift));

    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::array<std::uint32_t, 64> w{};
        for (std::size_t i = 0; i < 16; ++i)
            w[i] = static_cast<std::uint32_t>(message[block + i * 4]) << 24 |
                   static_cast<std::uint32_t>(message[block + i * 4 + 1]) << 16 |
                   static_cast<std::uint32_t>(message[block + i * 4 + 2]) << 8 |
                   static_cast<std::uint32_t>(message[block + i * 4 + 3]);
        // The sums here and in the rounds rely on unsigned arithmetic wrapping at 32 bits.
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // A copy, not a reference: h must keep the state from before this block, which is added
        // back after the rounds.
        auto [a, b, c, d, e, f, g, hh] = h;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The moves run from hh up to a, so each variable is read before it is overwritten; e
            // needs the old d.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    std::array<std::uint8_t, 32> digest{};
    // Each word is written highest byte first, whatever the machine's byte order: 0x6a09e667 would
    // give 6a, 09, e6, 67.
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<std::uint8_t>(h[i] >> (24 - j * 8));
    return digest;
}

std::string base64URL(std::string_view bytes) {
    // The padding goes and the two characters with a meaning of their own in URLs are swapped; 32
    // bytes give 44 characters with one "=", so 43 remain.
    std::string text = base64Encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

std::optional<std::string> randomText(std::size_t byteCount) {
    std::string bytes(byteCount, '\0');
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped. A
    // call interrupted by a signal is repeated; another error gives up the whole text, so a partly
    // filled one is never returned.
    while (filled < byteCount) {
        const ssize_t got = getrandom(bytes.data() + filled, byteCount - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    return base64URL(bytes);
}

// Hashes the verifier's characters as they stand, not the bytes they may encode.
std::string challenge(std::string_view verifier) {
    const auto digest = sha256(verifier);
    return base64URL(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

} // namespace corve::pkce
