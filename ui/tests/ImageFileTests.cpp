// Image files as app icons come: SVG drawn at the size asked, XPM and PNG as stored, and
// files that are none of them refused.
#include "ui/draw/Paint.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Gives each test its own temporary folder, removed with its contents afterwards.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the unique suffix.
        char pattern[] = "/tmp/corve-image-files-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is returned for loading.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }
    std::filesystem::path folder;
};

TEST_F(ImageFiles, SvgAtTheSizeAskedXpmAndPngAsStoredAndOthersRefused) {
    // A wide drawing keeps its aspect, centred in the square.
    const auto svg = write("wide.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                           "<rect width='40' height='20' fill='#ff0000'/></svg>");
    // At 16 the 40x20 drawing scales by 0.4 to 16x8 and fills rows 4 to 11; at 48 it fills rows 12
    // to 35. Row 0 is therefore clear both times.
    for (int pixels : {16, 48}) {
        const auto image = ui::Bitmap::loadImage(svg, pixels);
        ASSERT_TRUE(image) << pixels;
        EXPECT_EQ(image->width(), pixels);
        EXPECT_EQ(image->height(), pixels);
        const ui::Color centre = image->colorAt(pixels / 2, pixels / 2);
        EXPECT_NEAR(centre.red, 1, 0.02);
        EXPECT_NEAR(centre.alpha, 1, 0.02);
        EXPECT_NEAR(image->colorAt(pixels / 2, 0).alpha, 0, 0.02) << "above the drawing stays clear";
    }
    // An SVG without the extension is known by its content.
    const auto unnamed = write("icon",
                               "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'>"
                               "<rect width='4' height='4' fill='#0000ff'/></svg>");
    ASSERT_TRUE(ui::Bitmap::loadImage(unnamed, 8));
    EXPECT_NEAR(ui::Bitmap::loadImage(unnamed, 8)->colorAt(4, 4).blue, 1, 0.02);

    // The header "3 2 2 1" means 3 wide, 2 high, 2 colours, 1 character per pixel. The first row
    // ".#." makes (1, 0) green and (0, 0) transparent.
    const auto xpm = write("dot.xpm",
                           "/* XPM */\nstatic char *dot[] = {\n\"3 2 2 1\",\n\". c None\",\n\"# c #00FF00\",\n"
                           "\".#.\",\n\"###\"};\n");
    // Asks for 64 to show that the size request leaves a stored image at its own width.
    const auto fromXpm = ui::Bitmap::loadImage(xpm, 64);
    ASSERT_TRUE(fromXpm);
    EXPECT_EQ(fromXpm->width(), 3);
    EXPECT_NEAR(fromXpm->colorAt(1, 0).green, 1, 0.02);
    EXPECT_NEAR(fromXpm->colorAt(0, 0).alpha, 0, 0.02);

    ui::Bitmap square(2, 2);
    square.fill(ui::Color::rgb(1, 1, 0));
    const auto png = (folder / "square.png").string();
    ASSERT_TRUE(square.savePng(png));
    const auto fromPng = ui::Bitmap::loadImage(png, 64);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->width(), 2);

    // Covers truncated markup, a PNG name on plain text, and a path that doesn't exist; each must
    // give an empty result.
    EXPECT_FALSE(ui::Bitmap::loadImage(write("broken.svg", "<svg><rect"), 16));
    EXPECT_FALSE(ui::Bitmap::loadImage(write("text.png", "not an image"), 16));
    EXPECT_FALSE(ui::Bitmap::loadImage((folder / "absent.png").string(), 16));
}

} // namespace
