// The first arrangement that fits: chosen by its ideal width alone, the only one laid out, drawn
// and found; the last when none fits.
#include "ViewTestSupport.hpp"

#include "ui/view/ViewThatFits.hpp"

using namespace ui;
using ui::testing::box;
using ui::testing::topLeading;

namespace {

// A wide arrangement (ideal 160) and a narrow one (ideal 60), both 20 high.
View choice() {
    return ViewThatFits(
        {HStack(VerticalAlignment::center, 0.0, {box(100, 20, "wideA"), box(60, 20, "wideB")}), box(60, 20, "narrow")});
}

TEST(ViewThatFits, takesTheFirstWhoseIdealWidthFitsElseTheLast) {
    struct Case {
        double width;
        bool wide;
    } cases[] = {{400, true}, {160, true}, {159.5, false}, {60, false}, {30, false}};
    for (const Case& c : cases) {
        ViewHarness h(topLeading(choice().frame(c.width, std::nullopt, Alignment::topLeading())), {500, 200});
        EXPECT_EQ(h.findId("wideA") != nullptr, c.wide) << c.width;
        EXPECT_EQ(h.findId("narrow") != nullptr, !c.wide) << c.width;
        size_t rects = 0;
        for (const auto& command : h.displayList().commands)
            if (std::holds_alternative<FillPath>(command.variant())) ++rects;
        EXPECT_EQ(rects, c.wide ? 2u : 1u) << "only the chosen arrangement is drawn, at width " << c.width;
    }
}

TEST(ViewThatFits, followsANewWidthWithoutNewViews) {
    ViewHarness h(topLeading(choice()), {400, 200});
    ASSERT_NE(h.findId("wideA"), nullptr);
    EXPECT_EQ(h.frameOfId("wideB").minX(), 100);
    h.setSize({100, 200});
    EXPECT_EQ(h.findId("wideA"), nullptr);
    ASSERT_NE(h.findId("narrow"), nullptr);
    h.setSize({400, 200});
    EXPECT_NE(h.findId("wideA"), nullptr) << "the wide one comes back once it fits again";
}

} // namespace
