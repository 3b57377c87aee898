// Colours: the hex form, light/dark pairs as styles resolved by the drawn subtree's scheme, the
// palette's lookup by CSS name, and the token tables.
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTokens.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace corve;

namespace {

// Each channel is clamped to 0...1, scaled by 255 and rounded. In the fifth row 1.5 becomes FF,
// -0.2 becomes 00, and 0.25 gives 63.75, which rounds to 64, or 40 in hex.
TEST(CorveRGBA, hexRoundsHalvesUpClampsAndIgnoresAlpha) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        CorveRGBA color;
        std::uint32_t hex;
    } cases[] = {
        {CorveRGBA(0x1E5B43u, 1), 0x1E5B43},
        {CorveRGBA(0xFF1E5B43u, 0.3), 0x1E5B43}, // top byte ignored, alpha not represented
        {CorveRGBA(0.5, 0.5, 0.5, 1), 0x808080}, // 127.5 rounds up
        {CorveRGBA(0.5, 0, 1, 0), 0x8000FF},
        {CorveRGBA(1.5, -0.2, 0.25, 1), 0xFF0040}, // out of range clamps
        {CorveRGBA(nan, 1, nan, 1), 0x00FF00},     // NaN counts as 0
        {CorveRGBA(std::numeric_limits<double>::infinity(), 0, -std::numeric_limits<double>::infinity(), 1), 0xFF0000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.color.hex(), c.hex) << std::hex << c.hex;
    // The top byte is dropped when the colour is built, not only when it is printed, so the two
    // compare equal.
    EXPECT_EQ(CorveRGBA(0xFF1E5B43u, 1), CorveRGBA(0x1E5B43u, 1));
    // Exact equality is meant: a channel is the byte over 255, with no colour space conversion on
    // the way.
    EXPECT_EQ(CorveRGBA(0x1E5B43u, 1).green, 0x5B / 255.0);
}

TEST(CorveColorPair, equalSidesArePlainOtherwiseSchemed) {
    // A pair with equal sides gives a style without a dark colour.
    EXPECT_FALSE(CorvePalette::primarySoft.color().dark.has_value());
    const ui::Style text = CorvePalette::text.color();
    EXPECT_EQ(text.color(ui::ColorScheme::light), ui::Color::hex(0x10201A));
    EXPECT_EQ(text.color(ui::ColorScheme::dark), ui::Color::hex(0xF2F5F1));
    // Sides that differ only in opacity still follow the scheme.
    const CorveColorPair fading{CorveRGBA(0x10201Au, 1), CorveRGBA(0x10201Au, 0.5)};
    // Both sides have the same hex form, because hex leaves alpha out. Deciding "equal sides" by
    // hex would therefore lose the dark side's 0.5 opacity.
    EXPECT_EQ(fading.color().color(ui::ColorScheme::dark).alpha, 0.5);
    EXPECT_EQ(fading.color().color(ui::ColorScheme::light).alpha, 1);

    EXPECT_EQ(CorvePalette::bg.resolve(ui::ColorScheme::light), CorveRGBA(0xFFFFFFu, 1));
    EXPECT_EQ(CorvePalette::bg.resolve(ui::ColorScheme::dark), CorveRGBA(0x0D1512u, 1));
    const CorveSchemed<int> schemed{1, 2};
    EXPECT_EQ(schemed.resolve(ui::ColorScheme::light), 1);
    EXPECT_EQ(schemed.resolve(ui::ColorScheme::dark), 2);
}

TEST(CorveColors, aViewTakesTheSideOfItsSubtreesScheme) {
    // A forced dark subtree inside a light host draws the dark side; fixed colours do not change.
    auto swatches = [] {
        // Two 10-point squares with no spacing: the schemed text colour at x 0 to 10 and the fixed
        // ember at x 10 to 20.
        return ui::HStack(ui::VerticalAlignment::center, 0,
                          {ui::Rectangle().fill(CorveColors{}.text()).frame(10, 10).id("text"),
                           ui::Rectangle().fill(CorveColors{}.ember()).frame(10, 10).id("ember")});
    };
    // The light row covers y 0 to 10 and the dark row y 10 to 20, so samples at 5 and 15 fall in
    // the middle of a square, away from blended edges.
    ui::ViewHarness h(ui::VStack(ui::HorizontalAlignment::leading, 0,
                                 {swatches().id("light"), swatches().colorScheme(ui::ColorScheme::dark).id("dark")}),
                      {20, 20});
    const ui::Bitmap pixels = h.render();
    // The drawn pixel goes back through CorveRGBA so that its channels are rounded by the same hex
    // rule as the expected value.
    EXPECT_EQ(CorveRGBA(pixels.colorAt(5, 5).red, pixels.colorAt(5, 5).green, pixels.colorAt(5, 5).blue, 1).hex(),
              0x10201Au);
    EXPECT_EQ(CorveRGBA(pixels.colorAt(5, 15).red, pixels.colorAt(5, 15).green, pixels.colorAt(5, 15).blue, 1).hex(),
              0xF2F5F1u);
    EXPECT_EQ(pixels.colorAt(15, 5), pixels.colorAt(15, 15));
}

TEST(CorvePalette, byTokenFindsTheCssNames) {
    const auto& map = CorvePalette::byToken();
    ASSERT_TRUE(map.count("--color-night-text"));
    EXPECT_EQ(map.at("--color-night-text"), CorvePalette::nightText);
    EXPECT_EQ(map.at("--color-text-muted"), CorvePalette::textMuted);
    // Keys are the full CSS names with their dashes; neither a camel-case form nor the bare token
    // name is accepted.
    EXPECT_FALSE(map.count("--color-nightText"));
    EXPECT_FALSE(map.count("nightText"));
    // Only the first six follow the scheme; the night tokens copy their dark sides.
    for (std::size_t i = 0; i < CorvePalette::entries.size(); ++i)
        EXPECT_EQ(CorvePalette::entries[i].pair.light != CorvePalette::entries[i].pair.dark, i < 6)
            << CorvePalette::entries[i].token;
    // The night tokens must be changed together with the dark sides they repeat.
    EXPECT_EQ(CorvePalette::nightPrimary.light, CorvePalette::primary.dark);
    EXPECT_EQ(CorvePalette::nightTextMuted.light, CorvePalette::textMuted.dark);
}

TEST(CorveTokens, rawColourRowsAreTheLightPalette) {
    const auto& raw = CorveTokens::raw();
    for (const auto& e : CorvePalette::entries) {
        // Room for "#", six digits and the terminating zero. The %06X keeps leading zeros, so
        // 0x0D1512 prints as "#0D1512".
        char expected[8];
        std::snprintf(expected, sizeof expected, "#%06X", static_cast<unsigned>(e.pair.light.hex()));
        // Asserted before the lookup because at() throws on an absent key, which would hide which
        // name was missing.
        ASSERT_TRUE(raw.count(std::string(e.cssName))) << e.cssName;
        EXPECT_EQ(raw.at(std::string(e.cssName)), expected) << e.cssName;
    }
    EXPECT_EQ(raw.at("--color-night-bg"), "#0D1512");
}

TEST(CorveTokens, rawRowsOfEachGroup) {
    // Raw values are kept as text, with their units and the quotes around font names, so they are
    // compared as strings.
    const auto& raw = CorveTokens::raw();
    const std::pair<const char*, const char*> rows[] = {
        {"--font-sans", "\"Atkinson Hyperlegible Next\""},
        {"--font-mono", "\"Atkinson Hyperlegible Mono\""},
        {"--text-hero", "160px"},
        {"--font-weight-semibold", "600"},
        {"--tracking-label", "0.01em"},
        {"--leading-display-lg", "76px"},
        {"--opacity-muted", "64%"},
        {"--breakpoint-lg", "1100px"},
        {"--container-sheet", "720px"},
        {"--spacing-1", "4px"},
        {"--spacing-32", "128px"},
        {"--radius-full", "999px"},
        {"--leading-display-xs", "36px"},
    };
    for (const auto& [name, value] : rows) {
        ASSERT_TRUE(raw.count(name)) << name;
        EXPECT_EQ(raw.at(name), value) << name;
    }
    EXPECT_FALSE(raw.count("--radius-card"));
}

TEST(CorveTokens, scalesAndTheirKeys) {
    EXPECT_EQ(CorveSpacing::byToken().at("--spacing-10"), 40);
    EXPECT_FALSE(CorveSpacing::byToken().count("--spacing-7"));
    // The number in a spacing name counts steps of 4 points: "--spacing-10" leaves "10" after the
    // prefix, and 10 * 4 is 40.
    for (const auto& [name, points] : CorveSpacing::byToken())
        EXPECT_EQ(std::stod(name.substr(std::string("--spacing-").size())) * 4, points) << name;

    const auto& radii = CorveRadius::byToken();
    EXPECT_EQ(radii.at("--radius-md"), CorveRadius::md);
    EXPECT_EQ(radii.at("--radius-full"), 999);
    // Role names are constants in code that reuse a step of the scale. They are not keys of the
    // table, with or without the prefix.
    for (const char* role :
         {"--radius-card", "--radius-control", "--radius-sheet", "--radius-status", "card", "status"})
        EXPECT_FALSE(radii.count(role)) << role;
    EXPECT_EQ(CorveRadius::card, CorveRadius::lg);
    EXPECT_EQ(CorveOpacity::disabled, 0.40);
}

TEST(CorveTokens, sourceTags) {
    EXPECT_EQ(CorveTokens::paperTokensHash, "3ff465da");
    // A ULID is 128 bits written as 26 characters of 5 bits, which leaves 2 of the 130 bits
    // unused.
    ASSERT_EQ(CorveTokens::paperFileID.size(), 26u);
    // Crockford's base 32 alphabet, which leaves out I, L, O and U.
    const std::string_view crockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    for (char c : CorveTokens::paperFileID) EXPECT_NE(crockford.find(c), std::string_view::npos) << c;
    EXPECT_LE(CorveTokens::paperFileID[0], '7'); // a ULID's first character carries at most 3 bits
}

} // namespace
