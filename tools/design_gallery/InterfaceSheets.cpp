/*
 * Draws pages for the interface kit and the brand mark: icons at three sizes, the mark at steps of
 * its two progress values, and the wrapping and weighted row layouts. Lambdas make the repeated
 * cells, which are gathered in vectors and moved into stacks. The layout page gives the same chips
 * to two widths, so the wrapping can be compared.
 */
#include "tools/design_gallery/InterfaceSheets.hpp"

#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Icons.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveTokens.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/Views.hpp"

#include <cstdio>

namespace corve::gallery {

namespace {

ui::View label(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::caption).foregroundStyle(CorveColors{}.textMuted());
}

// Gives the mark's captions short numbers: 0.35 stays "0.35" and 1.0 becomes "1".
std::string number(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", v);
    return out;
}

// One icon at the three sizes, bottoms aligned, with its name.
ui::View iconRow(std::string name, const std::function<ui::View(double)>& icon) {
    // The callback runs here, once for each size, and isn't kept, so a caller may pass a lambda
    // that captures its locals by reference.
    std::vector<ui::View> cells;
    for (double size : {18.0, 36.0, 72.0}) cells.push_back(icon(size));
    cells.push_back(label(std::move(name)));
    return ui::HStack(ui::VerticalAlignment::bottom, 24, std::move(cells));
}

} // namespace

ui::View iconsSheet() {
    // The layers are held by reference, so a Set makes no copy of the list. The number in each
    // name repeats the view box by hand, and the two must be changed together.
    struct Set {
        const char* name;
        const std::vector<GlyphLayer>& layers;
        double viewBox;
    };
    const Set sets[] = {{"timer · 18", GlyphLayer::timer(), 18},
                        {"sliders · 18", GlyphLayer::sliders(), 18},
                        {"search · 14", GlyphLayer::search(), 14},
                        {"globe · 16", GlyphLayer::globe(), 16}};
    std::vector<ui::View> rows;
    for (const Set& set : sets) {
        rows.push_back(iconRow(set.name, [&set](double size) {
            return ui::View(Glyph{set.layers, set.viewBox, size, CorveColors{}.bg()});
        }));
    }
    // This icon takes a size and a line width instead of layers and a view box, so it stands
    // outside the table. The line argument stays 1.6 at all three sizes.
    rows.push_back(iconRow("ArchIcon · line 1.6", [](double size) { return ui::View(ArchIcon{size, 1.6}); }));
    return ui::VStack(ui::HorizontalAlignment::leading, 20, std::move(rows)).foregroundStyle(CorveColors{}.text());
}

ui::View markSheet() {
    // Each mark sits in the same 68-point square, so the columns of the two rows line up as far as
    // their captions allow.
    auto cell = [](double drawn, double rise, std::string caption) {
        return ui::VStack(ui::HorizontalAlignment::center, 6,
                          {ui::View(CorveMark{drawn, rise}).frame(68, 68), label(std::move(caption))});
    };
    // The first row varies the drawn value with the rise at 0, the second varies the rise with the
    // mark fully drawn, so each effect is seen by itself.
    std::vector<ui::View> drawing, rising;
    for (double v : {0.0, 0.35, 0.7, 1.0}) {
        drawing.push_back(cell(v, 0, "drawn " + number(v)));
        rising.push_back(cell(1, v, "rise " + number(v)));
    }
    return ui::VStack(ui::HorizontalAlignment::leading, 24,
                      {ui::HStack(ui::VerticalAlignment::top, 24, std::move(drawing)),
                       ui::HStack(ui::VerticalAlignment::top, 24, std::move(rising))});
}

ui::View flowSheet() {
    // Called once for each flow layout, so that both get their own views of the same ten words.
    auto chips = [] {
        std::vector<ui::View> out;
        for (const char* word :
             {"Social", "News", "Video", "Games", "Shopping", "Messaging", "Sports", "Email", "Forums", "Streaming"})
            out.push_back(corveText(ui::Text(std::string(word)), CorveTextRole::footnote)
                              .foregroundStyle(CorveColors{}.text())
                              .padding(ui::EdgeInsets{6, 12, 6, 12})
                              .background(ui::Capsule().fill(CorveColors{}.surface()))
                              .overlay(ui::Capsule().strokeBorder(CorveColors{}.line())));
        return out;
    };
    // A card fixes its height and leaves its width open, so that the weighted row can set the
    // width.
    auto card = [](std::string text) {
        return ui::RoundedRectangle(CorveRadius::sm)
            .fill(CorveColors{}.surface())
            .overlay(label(std::move(text)))
            .frame(std::nullopt, 56);
    };
    // In the weighted row the spacing comes off first: 480 − 12 leaves 468, which weights of 2 and
    // 1 split into 312 and 156.
    return ui::VStack(
        ui::HorizontalAlignment::leading, 16,
        {label("FlowLayout · 360 wide"),
         ui::CustomLayout(FlowLayout(8, 8), chips()).frame(360, std::nullopt, ui::Alignment::topLeading()),
         label("FlowLayout · 220 wide"),
         ui::CustomLayout(FlowLayout(8, 8), chips()).frame(220, std::nullopt, ui::Alignment::topLeading()),
         label("FlexRow · weights 2:1 · spacing 12 · 480 wide"),
         ui::CustomLayout(FlexRow({2, 1}, 12), {card("2"), card("1")}).frame(480, 56)});
}

} // namespace corve::gallery
