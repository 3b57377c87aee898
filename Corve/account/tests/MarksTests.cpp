#include <gtest/gtest.h>

#include "Corve/account/ProviderMarks.hpp"
#include "Corve/account/SVGPath.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <functional>
#include <variant>

using namespace corve;
using ui::Path;
using ui::Point;

namespace {

Path build(const std::function<void(Path&)>& steps) {
    Path p;
    steps(p);
    return p;
}

} // namespace

TEST(SVGPathReader, ReadsPathData) {
    struct Case {
        const char* data;
        Path expected;
    };
    const std::vector<Case> cases{
        {"M0 0 10 0 10 10z", build([](Path& p) {
             p.moveTo({0, 0});
             p.lineTo({10, 0});
             p.lineTo({10, 10});
             p.close();
         })},
        // Numbers after a relative move draw relative lines.
        {"m10 10 5 0", build([](Path& p) {
             p.moveTo({10, 10});
             p.lineTo({15, 10});
         })},
        // S after C reflects the last control point through the current point.
        {"M0 0C0 10 10 10 10 0S20 -10 20 0", build([](Path& p) {
             p.moveTo({0, 0});
             p.cubicTo({0, 10}, {10, 10}, {10, 0});
             p.cubicTo({10, -10}, {20, -10}, {20, 0});
         })},
        // S after a line starts from the current point.
        {"M0 0L10 0S20 10 20 0", build([](Path& p) {
             p.moveTo({0, 0});
             p.lineTo({10, 0});
             p.cubicTo({10, 0}, {20, 10}, {20, 0});
         })},
        {"M5 5h10v-5H0Z", build([](Path& p) {
             p.moveTo({5, 5});
             p.lineTo({15, 5});
             p.lineTo({15, 0});
             p.lineTo({0, 0});
             p.close();
         })},
        // Relative C and S take every point from where the segment starts.
        {"M10 10c0 10 10 10 10 0s10-10 10 0", build([](Path& p) {
             p.moveTo({10, 10});
             p.cubicTo({10, 20}, {20, 20}, {20, 10});
             p.cubicTo({20, 0}, {30, 0}, {30, 10});
         })},
        // Upper-case E is a command letter: the line takes 1 and 0, then the reading stops.
        {"M0 0L1E5 5", build([](Path& p) {
             p.moveTo({0, 0});
             p.lineTo({1, 0});
         })},
        {"M0 0A5 5 0 0 1 10 10", build([](Path& p) {
             p.moveTo({0, 0});
         })},
        {"M1.5.5", build([](Path& p) {
             p.moveTo({1.5, 0.5});
         })},
        {"M-.5-.5", build([](Path& p) {
             p.moveTo({-0.5, -0.5});
         })},
        {"M1e-1 2e+1", build([](Path& p) {
             p.moveTo({0.1, 20});
         })},
        // Leading numbers read as a move; a lone "M" moves to the base point.
        {"3 4", build([](Path& p) {
             p.moveTo({3, 4});
         })},
        {"M", build([](Path& p) {
             p.moveTo({0, 0});
         })},
        // Text that makes no number is dropped: the y is missing and counts as 0.
        {"M3 #4", build([](Path& p) {
             p.moveTo({3, 0});
         })},
        {"M1e 4", build([](Path& p) {
             p.moveTo({4, 0});
         })},
        // Numbers after a close belong to no segment: skipped, and the reading goes on.
        {"M0 0L5 0Z 7 8L1 1", build([](Path& p) {
             p.moveTo({0, 0});
             p.lineTo({5, 0});
             p.close();
             p.lineTo({1, 1});
         })},
        // A number too large for a double puts no infinite point in the path.
        {"M1e999 2", build([](Path& p) {
             p.moveTo({2, 0});
         })},
    };
    for (const auto& c : cases) EXPECT_EQ(SVGPath::parse(c.data), c.expected) << c.data;
}

TEST(SVGPathReader, Tokens) {
    using T = SVGPath::Tokens::Token;
    struct Case {
        const char* data;
        std::vector<T> tokens;
    };
    const std::vector<Case> cases{
        {"M10-5L3,4", {T::command("M"), T::number(10), T::number(-5), T::command("L"), T::number(3), T::number(4)}},
        {"10-5 1e-5", {T::number(10), T::number(-5), T::number(0.00001)}},
        {".5.5", {T::number(0.5), T::number(0.5)}},
        {"1,,2 ,3", {T::number(1), T::number(2), T::number(3)}},
        {"- . 1#2 +4", {T::number(4)}},
        // Any letter is a command, one user-perceived character each.
        {"ß1", {T::command("ß"), T::number(1)}},
    };
    for (const auto& c : cases) EXPECT_EQ(SVGPath::Tokens(c.data).items, c.tokens) << c.data;
}

TEST(GoogleMarkDrawing, FourPartsScaledIntoTheLargestSquare) {
    ASSERT_EQ(GoogleMark::parts().size(), 4u);
    EXPECT_EQ(&GoogleMark::parts(), &GoogleMark::parts()); // read once
    const std::vector<std::uint32_t> colours{0xEA4335, 0x4285F4, 0xFBBC05, 0x34A853};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(GoogleMark::parts()[i].rgb, colours[i]);
        const ui::Rect b = GoogleMark::parts()[i].path.bounds();
        EXPECT_TRUE(b.minX() >= 0 && b.minY() >= 0 && b.maxX() <= 48 && b.maxY() <= 48) << i;
        EXPECT_GT(GoogleMark::parts()[i].path.area(), 20) << i;
    }

    struct Case {
        ui::Size frame;
        ui::Rect mark; // where the 48-unit box lands
    };
    for (const Case c : {Case{{15, 15}, {0, 0, 15, 15}}, Case{{30, 20}, {5, 0, 20, 20}}}) {
        ui::ViewHarness h(ui::View(GoogleMark{}).frame(c.frame.width, c.frame.height), c.frame);
        const auto list = h.displayList();
        // One layer at the mark's origin holding the four fills in order, scaled by side / 48.
        ASSERT_EQ(list.size(), 1u);
        const auto* layer = std::get_if<ui::Layer>(&list.commands[0].variant());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->transform, ui::AffineTransform::translation(c.mark.minX(), c.mark.minY()));
        ASSERT_EQ(layer->content.size(), 4u);
        const double s = c.mark.width() / 48;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& fill = std::get<ui::FillPath>(layer->content.commands[i].variant());
            EXPECT_EQ(fill.path, GoogleMark::parts()[i].path.transformed(ui::AffineTransform::scale(s, s)));
            EXPECT_EQ(fill.paint, ui::Paint(ui::Color::hex(colours[i])));
            EXPECT_EQ(fill.rule, ui::FillRule::nonZero);
        }
    }
}
