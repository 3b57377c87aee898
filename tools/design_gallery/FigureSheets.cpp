/*
 * Lays out the pages for large figures with units, for the press-and-hold key and for the
 * showcase. Small helpers put a caption under each sample and line the samples up in rows. The
 * sheet functions fill these with literal values, and the key's states are passed straight to its
 * face, so no press is needed to show them.
 */
#include "tools/design_gallery/FigureSheets.hpp"

#include "Corve/interface/HoldToClose.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveDesignGallery.hpp"
#include "CorveDesign/CorveFigure.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/Views.hpp"

#include <string>
#include <utility>
#include <vector>

namespace corve::gallery {

namespace {

// The fixed size keeps a caption at its natural width, so a narrow sample above it, such as a
// single digit, doesn't make it wrap or cut it short.
ui::View caption(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::caption)
        .foregroundStyle(CorveColors{}.textMuted())
        .fixedSize();
}

ui::View labelled(ui::View sample, std::string name) {
    return ui::VStack(ui::HorizontalAlignment::leading, 6, {std::move(sample), caption(std::move(name))});
}

// Samples in a row differ in height; aligned at the bottom, their one-line captions still share a
// line.
ui::View row(std::vector<ui::View> items) { return ui::HStack(ui::VerticalAlignment::bottom, 32, std::move(items)); }

} // namespace

ui::View figuresSheet() {
    using H = ui::HorizontalAlignment;
    // The unit sizes in the captions are typed by hand and not read from the figure, so they must
    // be updated when its unit rule changes. In the third row "7" leaves room for two of its three
    // digits, and the alignment picks the side, while "1234" has more digits than are reserved.
    // The fourth row sets "1111" without and with equal widths beside "8888".
    return ui::VStack(
        H::leading, 28,
        {
            row({labelled(CorveFigure("45", "min", CorveTextRole::displayLarge), "display-lg · 80 · unit 40"),
                 labelled(CorveFigure("12", "days", CorveTextRole::display), "display · 56 · unit 28"),
                 labelled(CorveFigure("3", "h", CorveTextRole::displaySmall), "display-sm · 40 · unit 17")}),
            row({labelled(CorveFigure("36", "pts", 36), "36 · unit 17"),
                 labelled(CorveFigure("34", "pts", 34), "34 · unit 15"),
                 labelled(CorveFigure("28", "pts", CorveTextRole::headline), "headline · 28 · unit 13"),
                 labelled(CorveFigure("20", "pts", CorveTextRole::title), "title · 20 · unit 13"),
                 labelled(CorveFigure("12", "pts", CorveTextRole::caption), "caption · 12 · sans")}),
            row({labelled(CorveFigure("7", "min", 56, std::nullopt, false, 3, H::trailing), "7 in 3 digits, trailing"),
                 labelled(CorveFigure("7", "min", 56, std::nullopt, false, 3, H::leading), "7 in 3 digits, leading"),
                 labelled(CorveFigure("1234", "min", 56, std::nullopt, false, 3), "1234 in 3 digits")}),
            row({labelled(CorveFigure("1111", std::nullopt, 56), "proportional"),
                 labelled(CorveFigure("1111", std::nullopt, 56, std::nullopt, true), "changing: equal widths"),
                 labelled(CorveFigure("8888", std::nullopt, 56, std::nullopt, true), "changing: equal widths")}),
            row({labelled(CorveFigure("21", "days", 56, CorveColors{}.primary()), "primary tint, muted unit"),
                 labelled(CorveFigure("9", "left", 56, CorveColors{}.ember()), "ember tint"),
                 labelled(CorveFigure("", "empty", 40), "empty value")}),
        });
}

ui::View holdSheet() {
    // Each face is a literal state: a progress from 0 to 1 followed by four flags.
    auto face = [](HoldToCloseFace f, std::string name) {
        return ui::VStack(ui::HorizontalAlignment::center, 12, {ui::View(f), caption(std::move(name))});
    };
    // Of the sheet's 920 points the side padding takes 168 and the three gaps 216, which leaves
    // 536, or 134 for each of the four faces with its caption.
    return ui::HStack(ui::VerticalAlignment::top, 72,
                      {
                          face({0, false, false, false, false}, "idle"),
                          face({0.5, true, false, false, false}, "held at 0.5"),
                          face({1, false, false, false, false}, "completed"),
                          face({1, false, true, true, false}, "closed, with its flare"),
                      })
        .padding(ui::Edges::vertical(), 84) // room for the flare, which overflows the key's square
        .padding(ui::Edges::horizontal(), 84);
}

// The sheet table pairs this page with the library's own width and a margin of 0, so the gallery
// adds no space around it.
ui::View showcaseSheet() { return ui::View(CorveDesignGallery{}); }

} // namespace corve::gallery
