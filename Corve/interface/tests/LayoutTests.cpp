// FlowLayout and FlexRow laid out in a host: rows, wrapping, shares and alignment.
#include "Corve/interface/FlowLayout.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace corve;
using ui::Rect;

namespace {

// Checks FlowLayout and FlexRow in two ways: by the frames their children get in a 400 by 300
// host, and by the size they answer to a proposal. The children are boxes of fixed size or
// stretchable strips, found again by their ids. In the placement cases pinned holds the layout in
// the host's top left corner, so expected frames can be written from the origin. Both tests walk a
// table, and a failure names its case.
ui::View box(double w, double h, const char* id) { return ui::Rectangle().frame(w, h).id(id); }

ui::View pinned(ui::View v) {
    ui::FrameLimits l;
    l.maxWidth = ui::infinity;
    l.maxHeight = ui::infinity;
    l.alignment = ui::Alignment::topLeading();
    return v.frame(l);
}

::testing::AssertionResult near(const Rect& a, const Rect& e) {
    // Compares to a hundredth of a point, so rounding in the shares passes. On failure both
    // rectangles are printed, as a bare false would not say which edge is off.
    if (std::abs(a.minX() - e.minX()) < 0.01 && std::abs(a.minY() - e.minY()) < 0.01 &&
        std::abs(a.width() - e.width()) < 0.01 && std::abs(a.height() - e.height()) < 0.01)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got {" << a.minX() << ", " << a.minY() << ", " << a.width() << " x "
                                         << a.height() << "}, want {" << e.minX() << ", " << e.minY() << ", "
                                         << e.width() << " x " << e.height() << "}";
}

// A case lists just the frames that matter to it; children left out are not checked.
struct Expect {
    const char* id;
    Rect frame;
};

TEST(InterfaceLayouts, placeChildrenAsTheRulesSay) {
    struct Case {
        const char* name;
        ui::View view;
        std::vector<Expect> frames;
    };
    auto threeBoxes = [] { return std::vector<ui::View>{box(40, 20, "a"), box(40, 20, "b"), box(40, 20, "c")}; };
    // The id comes before the frame, so "layout" names the flow itself and not the box that
    // proposes the width.
    auto flowIn = [](std::optional<double> width, std::vector<ui::View> children) {
        return pinned(ui::CustomLayout(FlowLayout(8, 8), std::move(children))
                          .id("layout")
                          .frame(width, std::nullopt, ui::Alignment::topLeading()));
    };
    // fixedSize has the flow measured at its ideal size instead of the width the host offers.
    auto idealFlow = [](std::vector<ui::View> children) {
        return pinned(ui::CustomLayout(FlowLayout(8, 8), std::move(children)).id("layout").fixedSize());
    };
    auto rowIn = [](FlexRow row, double width, double height, std::vector<ui::View> children) {
        return pinned(ui::CustomLayout(std::move(row), std::move(children)).id("layout").frame(width, height));
    };
    // Stretches to whatever width it is offered while its height stays at h, so its frame shows
    // the share the row gave it.
    auto flexible = [](double h, const char* id) {
        ui::FrameLimits l;
        l.maxWidth = ui::infinity;
        l.minHeight = h;
        l.maxHeight = h;
        return ui::Rectangle().frame(l).id(id);
    };
    // Three 40-point boxes with two gaps of 8 need 136, so 128 wraps and 136 fits. In a flow,
    // lower children are centred in their row: 20 in a row of 30 sits at 5. FlexRow takes the gaps
    // off first: 310 - 10 = 300, split 2:1 into 200 and 100. Weights -1 and 2 sum to 1, giving
    // shares of -100 and 200; the first child gets width 0, but the next still starts at -100.
    const Case cases[] = {
        {"rows [0,1] and [2] at 100",
         flowIn(100, threeBoxes()),
         {{"layout", {0, 0, 100, 48}}, {"b", {48, 0, 40, 20}}, {"c", {0, 28, 40, 20}}}},
        {"128 wraps the third", flowIn(128, threeBoxes()), {{"c", {0, 28, 40, 20}}}},
        {"136 fits all three", flowIn(136, threeBoxes()), {{"c", {96, 0, 40, 20}}, {"layout", {0, 0, 136, 20}}}},
        {"an overflowing child sits alone",
         flowIn(100, {box(150, 20, "wide"), box(40, 20, "next")}),
         {{"wide", {0, 0, 150, 20}}, {"next", {0, 28, 40, 20}}}},
        {"ideal size is one row",
         idealFlow({box(40, 20, "a"), box(30, 30, "b"), box(40, 10, "c")}),
         {{"layout", {0, 0, 126, 30}}, {"a", {0, 5, 40, 20}}, {"c", {86, 10, 40, 10}}}},
        {"2:1 in 310",
         rowIn(FlexRow({2, 1}, 10, ui::VerticalAlignment::top), 310, 40, {flexible(40, "a"), flexible(40, "b")}),
         {{"a", {0, 0, 200, 40}}, {"b", {210, 0, 100, 40}}}},
        {"missing weights are 1",
         rowIn(FlexRow({1}, 10, ui::VerticalAlignment::top), 320, 10,
               {flexible(10, "a"), flexible(10, "b"), flexible(10, "c")}),
         {{"b", {110, 0, 100, 10}}, {"c", {220, 0, 100, 10}}}},
        {"gaps wider than the row leave no width",
         rowIn(FlexRow({}, 10, ui::VerticalAlignment::top), 30, 10,
               {flexible(10, "a"), flexible(10, "b"), flexible(10, "c"), flexible(10, "d"), flexible(10, "e")}),
         {{"a", {0, 0, 0, 10}}, {"e", {40, 0, 0, 10}}}},
        {"a negative weight is offered no width",
         rowIn(FlexRow({-1, 2}, 0, ui::VerticalAlignment::top), 100, 10, {flexible(10, "a"), flexible(10, "b")}),
         {{"a", {0, 0, 0, 10}}, {"b", {-100, 0, 200, 10}}}},
        {"bottom alignment",
         rowIn(FlexRow({}, 0, ui::VerticalAlignment::bottom), 100, 50, {box(20, 20, "a")}),
         {{"a", {0, 30, 20, 20}}}},
        {"centre alignment",
         rowIn(FlexRow({}, 0, ui::VerticalAlignment::center), 100, 50, {box(20, 20, "a")}),
         {{"a", {0, 15, 20, 20}}}},
        {"baseline alignment sits at the top",
         rowIn(FlexRow({}, 0, ui::VerticalAlignment::firstTextBaseline), 100, 50, {box(20, 20, "a")}),
         {{"a", {0, 0, 20, 20}}}},
    };
    for (const Case& c : cases) {
        ui::ViewHarness h(c.view, {400, 300});
        for (const Expect& e : c.frames) EXPECT_TRUE(near(h.frameOfId(e.id), e.frame)) << c.name << ": " << e.id;
    }
}

TEST(InterfaceLayouts, measureAsTheRulesSay) {
    // Measured straight through the layout protocol, with boxes of fixed ideal sizes.
    struct Case {
        const char* name;
        std::shared_ptr<const ui::Layout> layout;
        ui::ProposedSize proposal;
        ui::Size size;
    };
    // An unset or infinite width gives the flex row 800 - 2 × 10 = 780, with the tallest child's
    // 20 as height. A flow offered -5 puts one child on each row: 3 × 20 + 2 × 8 = 76 high, with
    // width 0 and not below.
    const Case cases[] = {
        {"flex row ideal width is 800 less the gaps",
         std::make_shared<FlexRow>(std::vector<double>{}, 10),
         {},
         {780, 20}},
        {"flex row takes the proposed size",
         std::make_shared<FlexRow>(std::vector<double>{}, 10),
         {300.0, 50.0},
         {300, 50}},
        {"flex row under an infinite proposal",
         std::make_shared<FlexRow>(std::vector<double>{}, 10),
         {ui::infinity, std::nullopt},
         {780, 20}},
        {"flow under a negative width stacks every child",
         std::make_shared<FlowLayout>(8, 8),
         {-5.0, std::nullopt},
         {0, 76}},
        {"flow under an infinite proposal is one row",
         std::make_shared<FlowLayout>(8, 8),
         {ui::infinity, std::nullopt},
         {136, 20}},
    };
    for (const Case& c : cases) {
        ui::ViewHarness h(ui::CustomLayout(c.layout, {box(40, 20, "a"), box(40, 20, "b"), box(40, 20, "c")}).id("l"),
                          {400, 300});
        // findId returns a pointer to const, while the test has to call measure on the element.
        // The element belongs to h, which stays alive for the rest of the loop body.
        auto* root = const_cast<ui::Element*>(h.findId("l"));
        ASSERT_NE(root, nullptr);
        const ui::Size s = root->measure(c.proposal);
        EXPECT_NEAR(s.width, c.size.width, 0.01) << c.name;
        EXPECT_NEAR(s.height, c.size.height, 0.01) << c.name;
    }
    EXPECT_EQ(FlexRow({}, 10).widths(0, 100), std::vector<double>{});
    // Weights that sum to 0 must give zero widths; a plain division by the sum would yield NaN.
    EXPECT_EQ(FlexRow({0, 0}, 0).widths(2, 100), (std::vector<double>{0, 0}));
}

} // namespace
