// Names and copy in scripts the bundle's faces lack, set in those faces: each script draws its own
// letters (two different words never come out alike, as boxes would), Arabic joins, and emoji come
// in colour; block names in every script against references that were looked at.
#include "CorveDesign/CorveTypography.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/text/TextLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace corve;

namespace {

struct Drawn {
    std::vector<ui::TextRun> runs;
    ui::Bitmap pixels;
};

// A text in a role's face, drawn in black on white on a canvas of one size for all.
Drawn draw(const std::string& text, CorveTextRole role = CorveTextRole::headline) {
    CorveFonts::registerFonts();
    const CorveTextSpec& s = spec(role);
    ui::TextAttributes a;
    a.text = text;
    a.face = s.font().resolve();
    a.size = s.size;
    a.tracking = s.trackingPoints();
    Drawn d;
    ui::DisplayList list;
    for (const auto& line : ui::layoutText({a}, std::nullopt, std::nullopt, {}).lines)
        for (auto run : line.runs) {
            run.origin = {run.origin.x + 8, run.origin.y + 8};
            d.runs.push_back(run);
            list.text(run);
        }
    d.pixels = ui::Bitmap(480, 80, ui::Color::white().premultipliedArgb());
    ui::RasterRenderer().render(list, d.pixels);
    return d;
}

TEST(Scripts, twoWordsOfEachScriptDrawTheirOwnLettersInTheBundlesFaces) {
    struct Case {
        const char* script;
        std::string a, b; // as many characters each: boxes would draw them alike
    };
    const std::vector<Case> cases{
        {"Cyrillic", "работа", "привет"},   {"Greek", "ελπίδα", "κόσμος"},  {"Chinese", "深度工作", "专注时间"},
        {"Japanese", "ひらがな", "カタカナ"}, {"Arabic", "مرحبا", "شكرًا"},    {"Hebrew", "שלום", "תודה"},
        {"Devanagari", "हिन्दी", "नमस्ते"},  {"Emoji", "😀🎧", "🌲📚"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Drawn a = draw(c.a), b = draw(c.b);
        EXPECT_NE(a.pixels, b.pixels);
        for (const Drawn* d : {&a, &b}) {
            ASSERT_FALSE(d->runs.empty());
            for (const auto& run : d->runs) {
                ASSERT_NE(run.face, nullptr);
                for (const auto g : run.glyphs) EXPECT_NE(g, 0u) << run.fontName << " lacks a letter of " << run.text;
            }
        }
    }
}

TEST(Scripts, anArabicWordJoinsAndEmojiKeepTheirColours) {
    // Kept apart by zero-width non-joiners, the same letters draw otherwise: they joined.
    EXPECT_NE(draw("مرحبا").pixels, draw("م\u200Cر\u200Cح\u200Cب\u200Cا").pixels);
    // An emoji has pixels of colour where a glyph would have only grey.
    const Drawn emoji = draw("🌲");
    bool coloured = false;
    for (int y = 0; y < emoji.pixels.height() && !coloured; ++y)
        for (int x = 0; x < emoji.pixels.width() && !coloured; ++x) {
            const ui::Color p = emoji.pixels.colorAt(x, y);
            coloured = std::abs(p.red - p.green) > 0.2 || std::abs(p.green - p.blue) > 0.2;
        }
    EXPECT_TRUE(coloured);
}

TEST(Scripts, blockNamesInEveryScriptMatchTheirReferences) {
    CorveFonts::registerFonts();
    const std::vector<std::string> names{
        "Глубокая работа", "Βαθιά δουλειά",          "深度工作",   "集中する時間", "العمل العميق",
        "Study עבודה עמוקה now", "गहन कार्य", "Deep work 🎧🌲", "Café — naïve 42:17"};
    for (const bool dark : {false, true}) {
        ui::DisplayList list;
        double y = 10;
        for (const auto& name : names) {
            const CorveTextSpec& s = spec(CorveTextRole::headline);
            ui::TextAttributes a;
            a.text = name;
            a.face = s.font().resolve();
            a.size = s.size;
            a.tracking = s.trackingPoints();
            a.color = dark ? ui::Color::hex(0xF2F4F1) : ui::Color::hex(0x14201A);
            const auto laid = ui::layoutText({a}, std::nullopt, std::nullopt, {});
            for (const auto& line : laid.lines)
                for (auto run : line.runs) {
                    run.origin = {run.origin.x + 12, run.origin.y + y};
                    list.text(run);
                }
            y += laid.size.height + 6;
        }
        ui::Bitmap image(360, static_cast<int>(y) + 10,
                         (dark ? ui::Color::hex(0x0B110E) : ui::Color::hex(0xF7F6F1)).premultipliedArgb());
        ui::RasterRenderer().render(list, image);
        EXPECT_TRUE(ui::testing::matchesGolden(image, dark ? "scripts-dark" : "scripts-light"));
    }
}

} // namespace
