// Figures: the unit's size from the role table, the gap, the reserved width and equal-width digits.
#include "CorveDesign/CorveFigure.hpp"

#include "CorveDesign/CorveColors.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace corve;

namespace {

// Checks CorveFigure, a number with an optional unit, mostly by laying it out in a ViewHarness and
// reading the result. Positions and widths come from frames looked up by the text they show, while
// what is really painted comes from the display list. The helper here walks that list in drawing
// order and descends into layers, so nested text is found too. Unit sizes are checked directly,
// without a view.
void collectTexts(const ui::DisplayList& list, std::vector<std::string>& out) {
    for (const ui::Command& c : list.commands) {
        if (const auto* run = std::get_if<ui::TextRun>(&c.variant())) out.push_back(run->text);
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) collectTexts(layer->content, out);
    }
}

std::vector<std::string> drawnTexts(const ui::ViewHarness& h) {
    std::vector<std::string> out;
    collectTexts(h.displayList(), out);
    return out;
}

// The unit size moves in steps and is no fixed share of the number: 40 and 36 both give 17, 28 and
// 20 both give 13.
TEST(CorveFigure, unitSizeFromTheRoleTable) {
    // 40: lead (1 away) beats title (2); 34: body beats lead; 28: caption is mono; 20: none, 9 → 13.
    const std::pair<double, double> cases[] = {{80, 40}, {56, 28}, {40, 17}, {36, 17}, {34, 15}, {28, 13}, {20, 13}};
    for (const auto& [size, unit] : cases) EXPECT_EQ(CorveFigure::unitSize(size), unit) << size;
}

TEST(CorveFigure, roleSizeAndGapBetweenNumberAndUnit) {
    EXPECT_EQ(CorveFigure("1", std::nullopt, CorveTextRole::caption).size, 12);
    // The two sizes sit on either side of the step: 39 still has the gap of 4, and 40 itself
    // already has 6.
    for (const auto& [size, gap] : {std::pair{39.0, 4.0}, std::pair{40.0, 6.0}}) {
        ui::ViewHarness h(CorveFigure("12", "min", size), {400, 200});
        EXPECT_DOUBLE_EQ(h.frame("min").minX() - h.frame("12").maxX(), gap) << size;
        // Number and unit share a baseline although their sizes differ.
        EXPECT_GT(h.frame("12").height(), h.frame("min").height());
    }
}

TEST(CorveFigure, reservedDigitsHoldTheWidth) {
    // The last two arguments are the changing flag and the number of digits to reserve; 3 lays out
    // a "000" placeholder behind the value.
    ui::ViewHarness reserved(CorveFigure("7", "d", 56, std::nullopt, false, 3), {400, 200});
    const ui::Rect zeros = reserved.frame("000");
    EXPECT_GT(zeros.width(), 2 * reserved.frame("7").width());
    EXPECT_DOUBLE_EQ(reserved.frame("7").maxX(), zeros.maxX()); // at the trailing edge
    // The unit is placed after the placeholder, not after the visible digit, so it stays put as
    // digits come and go. At size 56 the gap is the larger one, 6.
    EXPECT_EQ(reserved.frame("d").minX() - zeros.maxX(), 6);
    // Hidden: the placeholder takes its space and draws nothing.
    EXPECT_EQ(drawnTexts(reserved), (std::vector<std::string>{"7", "d"}));

    // Four digits exceed the three reserved, so the placeholder is left out altogether.
    ui::ViewHarness longer(CorveFigure("1234", std::nullopt, 56, std::nullopt, false, 3), {400, 200});
    EXPECT_EQ(longer.find("000"), nullptr);
    EXPECT_EQ(drawnTexts(longer), (std::vector<std::string>{"1234"}));
}

TEST(CorveFigure, digitsTurnEqualWidthWhileChanging) {
    auto width = [](const char* value, bool changing) {
        ui::ViewHarness h(CorveFigure(value, std::nullopt, 56, std::nullopt, changing), {400, 200});
        return h.frame(value).width();
    };
    EXPECT_LT(width("111", false), width("888", false));
    EXPECT_DOUBLE_EQ(width("111", true), width("888", true));
}

TEST(CorveFigure, colours) {
    ui::Environment dark;
    dark.colorScheme = ui::ColorScheme::dark;
    ui::ViewHarness h(CorveFigure("5", "km", 40, ui::Style(ui::Color::rgb(1, 0, 0))), {300, 100}, dark);
    ui::ViewHarness plain(CorveFigure("5", "km", 40), {300, 100}, dark);
    std::vector<ui::Color> tinted, untinted;
    // Looks at top-level commands only, so the figure's text must not be wrapped in a layer here.
    // Colours come out in drawing order, number first.
    auto colours = [](const ui::ViewHarness& v) {
        std::vector<ui::Color> out;
        for (const ui::Command& c : v.displayList().commands)
            if (const auto* run = std::get_if<ui::TextRun>(&c.variant())) out.push_back(run->color);
        return out;
    };
    // The given style tints the number alone; the unit keeps the muted colour of the dark scheme.
    EXPECT_EQ(colours(h), (std::vector<ui::Color>{ui::Color::rgb(1, 0, 0), CorvePalette::textMuted.dark.color()}));
    EXPECT_EQ(colours(plain),
              (std::vector<ui::Color>{CorvePalette::text.dark.color(), CorvePalette::textMuted.dark.color()}));
}

} // namespace
