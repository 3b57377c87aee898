/*
 * Makes a square tile of noise from a seeded generator and wraps grey levels as a PNG held in
 * memory. encodeGreyPng() builds the file from the inside out: rows with their filter bytes, a
 * zlib stream of stored blocks around them, then chunks that add lengths and CRCs. The output
 * depends on the arguments and constants alone; the CRC table, built on first use, is the one
 * thing kept between calls.
 */
#include "CorveDesign/tools/GrainTexture.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace corve::grain {

namespace {

constexpr std::uint64_t kSeed = 0x5EED'C0DE'9A11'0001ULL;

// splitmix64: small, and the same sequence on every platform.
std::uint64_t next(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Most significant byte first, as PNG wants its numbers and zlib its checksum: 256 becomes 0,
    // 0, 1, 0.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The array reference admits only a literal of four characters; its closing zero is not written.
void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the type and the body but not the length, so it starts behind the length
    // field.
    put32(out, crc32(out.data() + start, out.size() - start));
}

} // namespace

std::vector<std::uint8_t> pixels() {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(kTileSize) * kTileSize);
    std::uint64_t state = kSeed;
    for (auto& level : grey) {
        // Four 6-bit draws: a bell around 128 (2…254), standard deviation about 37.
        const std::uint64_t r = next(state);
        unsigned sum = 2;
        // Bits 0 to 23 of one draw serve one pixel. The largest sum, 2 + 4 × 63 = 254, still fits
        // the byte.
        for (int k = 0; k < 4; ++k) sum += static_cast<unsigned>((r >> (6 * k)) & 63u);
        level = static_cast<std::uint8_t>(sum);
    }
    return grey;
}

// `grey` must hold at least width × height levels, as the rows are copied without a check.
std::vector<std::uint8_t> encodeGreyPng(const std::vector<std::uint8_t>& grey, int width, int height) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> raw; // each row led by filter type 0
    raw.reserve((w + 1) * h);
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), grey.begin() + static_cast<std::ptrdiff_t>(y * w),
                   grey.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
    }

    std::vector<std::uint8_t> z{0x78, 0x01};
    std::size_t at = 0;
    do {
        // A stored block has a 16-bit length. The 256 × 256 tile gives 257 × 256 = 65792 raw
        // bytes, hence one block of 65535 and a last one of 257. The loop tests at its end, so
        // that even empty input gets its final block.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFFu));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, low byte first, as the format requires.
        z.push_back(static_cast<std::uint8_t>(~n & 0xFFu));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFFu));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0; // Adler-32
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    put32(z, b << 16 | a);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit grey, deflate, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

} // namespace corve::grain
