/*
 * Builds the type and palette pages, keeps the table of gallery sheets, and turns a sheet into a
 * bitmap. A caller walks the table or looks a sheet up by name, and the sheet's content function
 * builds a new view tree when called. The page step wraps that tree in its width, margin,
 * background and colour scheme. The render step measures the page, sizes a harness to it and draws
 * it.
 */
#include "tools/design_gallery/DesignSheets.hpp"
#include "tools/design_gallery/ControlsSheets.hpp"
#include "tools/design_gallery/DepthSheets.hpp"
#include "tools/design_gallery/FigureSheets.hpp"
#include "tools/design_gallery/InterfaceSheets.hpp"
#include "tools/design_gallery/OrbSheets.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveDesignGallery.hpp"
#include "CorveDesign/CorveTokens.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <cstdio>

namespace corve::gallery {

namespace {

// %g drops trailing zeros and keeps six significant digits, so 80.0 prints as "80" and -0.02 as
// "-0.02".
std::string number(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", v);
    return out;
}

// The buffer fits "#", six digits and the terminator exactly; snprintf would cut a longer value
// instead of writing past the end.
std::string hexText(const CorveRGBA& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%06X", static_cast<unsigned>(c.hex()));
    return out;
}

ui::View caption(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::caption).foregroundStyle(CorveColors{}.textMuted());
}

// "display-lg · Atkinson Hyperlegible Next Bold · 80/76 · tracking -0.02"
std::string styleLine(std::string_view name, const CorveTextSpec& s) {
    std::string line(name);
    line += " · " + std::string(familyName(s.typeface)) + " " + std::string(rawValue(s.weight));
    line += " · " + number(s.size) + "/" + number(s.lineHeight);
    line += " · tracking " + number(s.tracking);
    return line;
}

ui::View typeRow(std::string line, ui::View sample) {
    return ui::VStack(ui::HorizontalAlignment::leading, 4, {caption(std::move(line)), std::move(sample)});
}

ui::View typeSheet() {
    std::vector<ui::View> rows;
    for (CorveTextRole role : allCorveTextRoles) {
        const char* sample = role == CorveTextRole::caption ? "SESSION 02 · 25:00 LEFT" : "Still water, clear mind";
        // This test comes second and so overrides both samples above. Each sample is limited to
        // one line, and the shorter text needs less of it at large sizes.
        if (spec(role).size >= 56) sample = "Still water";
        rows.push_back(typeRow(styleLine(rawValue(role), spec(role)),
                               corveText(ui::Text(std::string(sample)), role).lineLimit(1)));
    }
    // The mono face is built from a size and not from a role, so it has its own loop. At 80 points
    // the row shows just the clock text, at 13 and 27 also the ten digits.
    for (double size : {13.0, 27.0, 80.0}) {
        const CorveTextSpec s = CorveTextSpec::mono(size);
        rows.push_back(typeRow(
            styleLine("mono " + number(size), s),
            corveMonoText(ui::Text(std::string(size >= 80 ? "12:45" : "0123456789 · 12:45")), size).lineLimit(1)));
    }
    return ui::VStack(ui::HorizontalAlignment::leading, 20, std::move(rows)).foregroundStyle(CorveColors{}.text());
}

ui::View swatch(const CorvePalette::Entry& e) {
    std::string values = hexText(e.pair.light);
    // Light comes first, and dark follows after a slash when the two differ; a colour shared by
    // both schemes shows one value.
    if (!(e.pair.light == e.pair.dark)) values += " / " + hexText(e.pair.dark);
    // The border gives the chip an edge even where its fill equals the page background.
    const ui::View chip = ui::RoundedRectangle(CorveRadius::sm)
                              .fill(e.pair.color())
                              .overlay(ui::RoundedRectangle(CorveRadius::sm).strokeBorder(CorveColors{}.line()))
                              .frame(56, 56);
    return ui::HStack(ui::VerticalAlignment::center, 12,
                      {chip, ui::VStack(ui::HorizontalAlignment::leading, 2,
                                        {corveText(ui::Text(std::string(e.token)), CorveTextRole::footnote)
                                             .foregroundStyle(CorveColors{}.text()),
                                         caption(std::string(e.cssName)), caption(values)})})
        .frame(240, std::nullopt, ui::Alignment::leading());
}

ui::View paletteSheet() {
    std::vector<std::vector<ui::View>> rows;
    // Three swatches of 240 points and two gaps of 16 take 752 points, which fits the default
    // sheet width of 760. A fourth column or a wider swatch needs a wider sheet.
    constexpr std::size_t kColumns = 3;
    for (std::size_t i = 0; i < CorvePalette::entries.size(); i += kColumns) {
        std::vector<ui::View> row;
        // The second bound ends the last row early: seven entries would give rows of 3, 3 and 1.
        for (std::size_t k = i; k < i + kColumns && k < CorvePalette::entries.size(); ++k)
            row.push_back(swatch(CorvePalette::entries[k]));
        rows.push_back(std::move(row));
    }
    return ui::Grid(std::move(rows), ui::Alignment::leading(), 16, 16);
}

} // namespace

// The table is built on the first call and lives until the program ends, so pointers to its
// entries stay valid. A name serves as command-line argument and as the stem of the PNG names, and
// "orb" also makes the command-line tool write the orb frames. An entry without width or margin
// takes the defaults of 760 and 24.
const std::vector<Sheet>& sheets() {
    static const std::vector<Sheet> all{{"type", typeSheet},
                                        {"palette", paletteSheet},
                                        {"icons", iconsSheet},
                                        {"mark", markSheet},
                                        {"flow", flowSheet},
                                        {"lights", lightsSheet, lightsSheetWidth, lightsSheetMargin},
                                        {"surfaces", surfacesSheet},
                                        {"controls", controlsSheet},
                                        {"figures", figuresSheet},
                                        {"hold", holdSheet, 920},
                                        {"showcase", showcaseSheet, CorveDesignGallery::width, 0},
                                        {"orb", orbSheet, orbSheetWidth, groundsSheetMargin},
                                        {"grounds", groundsSheet, groundsSheetWidth, groundsSheetMargin}};
    return all;
}

// The match is exact, case included, and an unknown name gives null. The pointer leads into the
// static table, so the caller doesn't own it.
const Sheet* findSheet(std::string_view name) {
    for (const auto& s : sheets())
        if (s.name == name) return &s;
    return nullptr;
}

// The order of the modifiers matters. The width is set before the padding, so the margin adds to
// it: 760 + 2 × 24 makes a page of 808. The background follows the padding and so fills the margin
// too, and the scheme goes on last so that it covers the background as well.
ui::View sheetPage(const Sheet& sheet, ui::ColorScheme scheme) {
    return sheet.content()
        .frame(sheet.width, std::nullopt, ui::Alignment::topLeading())
        .padding(sheet.margin)
        .background(CorveColors{}.bg())
        .colorScheme(scheme);
}

ui::Bitmap renderSheet(const Sheet& sheet, ui::ColorScheme scheme, double scale) {
    // Registered before anything is measured, because the page's height depends on the fonts of
    // its text.
    CorveFonts::registerFonts();
    const double pageWidth = sheet.width + 2 * sheet.margin;
    // The height of 10000 is provisional and is replaced once the page has been measured.
    ui::ViewHarness harness(sheetPage(sheet, scheme), {pageWidth, 10000});
    // The width is fixed and the height left open, so the page reports the height it needs.
    const ui::Size ideal = harness.host().root()->measure(ui::ProposedSize(pageWidth, std::nullopt));
    // Rounded up, so that a page 812.3 points high gets 813 and keeps its last partial row.
    harness.setSize({std::ceil(ideal.width), std::ceil(ideal.height)});
    const ui::Color background = CorvePalette::bg.resolve(scheme).color();
    return harness.render(scale, background);
}

} // namespace corve::gallery
