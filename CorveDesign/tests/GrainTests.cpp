// The grain texture: seeded, repeatable to the byte, centred on mid-grey, a PNG any reader opens.
#include "CorveDesign/tools/GrainTexture.hpp"

#include "ui/draw/Paint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>

using namespace corve;

namespace {

// Generates the grain twice to show that pixels and encoded PNG repeat exactly, and checks that
// the levels average near 128 while spreading widely. A second test sends the same pixels through
// the encoder, a temporary file and the PNG loader, and compares samples with the source levels.
TEST(Grain, sameBytesEveryRunAroundMidGrey) {
    const auto pixels = grain::pixels();
    EXPECT_EQ(pixels, grain::pixels());
    ASSERT_EQ(pixels.size(), 256u * 256u);
    const double mean = std::accumulate(pixels.begin(), pixels.end(), 0.0) / static_cast<double>(pixels.size());
    EXPECT_NEAR(mean, 128, 1.28);
    // Noise, not a flat grey: levels spread well either side.
    const auto [low, high] = std::minmax_element(pixels.begin(), pixels.end());
    EXPECT_LT(*low, 64);
    EXPECT_GT(*high, 192);
    EXPECT_EQ(grain::encodeGreyPng(pixels, 256, 256), grain::encodeGreyPng(grain::pixels(), 256, 256));
}

TEST(Grain, decodesAsAnOpaqueGreyTile) {
    const auto pixels = grain::pixels();
    const auto png = grain::encodeGreyPng(pixels, grain::kTileSize, grain::kTileSize);
    const std::string path = ::testing::TempDir() + "grain-test.png";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const auto image = ui::Bitmap::loadPng(path);
    // Removed before the assertions, so a failed load leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width(), 256);
    ASSERT_EQ(image->height(), 256);
    for (int y = 0; y < 256; y += 37)
        for (int x = 0; x < 256; x += 23) {
            const ui::Color c = image->colorAt(x, y);
            // Pixels are stored row by row: x 23, y 37 is at 37 * 256 + 23 = 9495.
            const std::uint8_t level = pixels[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)];
            EXPECT_EQ(c.alpha, 1);
            EXPECT_EQ(c.red, c.blue);
            EXPECT_NEAR(c.red * 255, level, 0.01) << x << "," << y;
        }
}

} // namespace
