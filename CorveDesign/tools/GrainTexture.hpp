#pragma once
// The film grain tile of the design bundle: opaque grey noise around mid-grey from a fixed
// seed, written as an 8-bit greyscale PNG that is byte for byte the same on every run.

#include <cstdint>
#include <vector>

namespace corve::grain {

inline constexpr int kTileSize = 256;

// kTileSize × kTileSize grey levels, row after row.
std::vector<std::uint8_t> pixels();
// The PNG file of `grey` (width × height levels): uncompressed deflate, so no library and no
// compressor version can change the bytes.
std::vector<std::uint8_t> encodeGreyPng(const std::vector<std::uint8_t>& grey, int width, int height);

} // namespace corve::grain
