// Glyph and ArchIcon as views: line widths scaled from the design box, layer styles, the
// foreground they take, and their absence from accessibility.
#include "Corve/interface/Icons.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace corve;

namespace {

struct Drawn {
    std::vector<ui::FillPath> fills;
    std::vector<ui::StrokePath> strokes;
};

void collect(const ui::DisplayList& list, Drawn& out) {
    for (const auto& c : list.commands) {
        if (const auto* f = std::get_if<ui::FillPath>(&c.variant())) out.fills.push_back(*f);
        if (const auto* s = std::get_if<ui::StrokePath>(&c.variant())) out.strokes.push_back(*s);
        if (const auto* l = std::get_if<ui::Layer>(&c.variant())) collect(l->content, out);
    }
}

Drawn draw(ui::View view) {
    ui::ViewHarness h(view.foregroundStyle(ui::Color::rgb(0.2, 0.4, 0.6)), {100, 100});
    Drawn out;
    collect(h.displayList(), out);
    return out;
}

TEST(Glyph, layersDrawnInTheirStyles) {
    const ui::Color foreground = ui::Color::rgb(0.2, 0.4, 0.6);
    // Size 36 in a box of 18: the 1.6 line becomes 3.2 points, round caps and joins.
    Drawn timer = draw(Glyph{GlyphLayer::timer(), 18, 36, ui::Color::white()});
    ASSERT_EQ(timer.strokes.size(), 2u);
    EXPECT_TRUE(timer.fills.empty());
    for (const auto& s : timer.strokes) {
        EXPECT_DOUBLE_EQ(s.style.width, 3.2);
        EXPECT_EQ(s.style.cap, ui::LineCap::round);
        EXPECT_EQ(s.style.join, ui::LineJoin::round);
        EXPECT_EQ(std::get<ui::Color>(s.paint), foreground);
    }
    // The 36-point frame sits centred in the 100-point host: the dial's left edge at 32 + 2.8 × 2.
    EXPECT_NEAR(timer.strokes[0].path.bounds().minX(), 32 + 5.6, 1e-6);

    // Knobs hide the rails under them: each is filled with the background, then stroked.
    Drawn sliders = draw(Glyph{GlyphLayer::sliders(), 18, 18, ui::Color::white()});
    ASSERT_EQ(sliders.fills.size(), 2u);
    EXPECT_EQ(sliders.strokes.size(), 3u);
    for (const auto& f : sliders.fills) EXPECT_EQ(std::get<ui::Color>(f.paint), ui::Color::white());

    Drawn filled = draw(Glyph{{{"M0 0h10v10z", GlyphLayer::Style::fill()}}, 10, 20, ui::Color::white()});
    ASSERT_EQ(filled.fills.size(), 1u);
    EXPECT_EQ(std::get<ui::Color>(filled.fills[0].paint), foreground);

    Drawn arch = draw(ArchIcon{36, 1.6});
    ASSERT_EQ(arch.strokes.size(), 1u);
    EXPECT_DOUBLE_EQ(arch.strokes[0].style.width, 3.2);
    EXPECT_EQ(arch.strokes[0].style.join, ui::LineJoin::miter);
}

TEST(Glyph, hiddenFromAccessibility) {
    ui::ViewHarness h(ui::VStack({ui::View(Glyph{GlyphLayer::search(), 14, 28, ui::Color::white()}), ui::Text("Find")}),
                      {100, 100});
    const auto tree = ui::buildAccessibilityTree(ui::accessibilityNodes(h.root()));
    int elements = 0;
    for (const auto* e : tree.all())
        if (!e->isContainer) ++elements;
    EXPECT_EQ(elements, 1); // the text alone
}

} // namespace
