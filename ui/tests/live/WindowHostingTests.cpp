/*
 * Checks where popoverFrame puts a popover for a given anchor: centred below it, above it at the
 * bottom of the screen, and held inside the area passed in.
 */
#include "ui/view/WindowHosting.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(PopoverPlacement, UnderTheItemAboveAtTheBottomAndKeptOnScreen) {
    const Rect screen(0, 0, 1920, 1080);
    const Rect usable(0, 28, 1920, 1052);
    const Size popover{320, 400};
    struct Case {
        const char* name;
        Rect anchor;
        Rect expected;
    };
    // Middle: 1000 + 12 - 160 = 852 across, and 26 + 4 = 30 down. Right corner: 1902 - 160 = 1742
    // is held to 1920 - 320 = 1600. Bottom: 1050 - 4 - 400 = 646.
    const Case cases[] = {
        {"top bar, middle", {1000, 2, 24, 24}, {852, 30, 320, 400}},
        {"top bar, right corner", {1890, 2, 24, 24}, {1600, 30, 320, 400}},
        {"top bar, left corner", {4, 2, 24, 24}, {0, 30, 320, 400}},
        {"bottom panel", {1000, 1050, 24, 24}, {852, 646, 320, 400}},
    };
    // A name starting with b selects the whole screen as the area, so renaming a row can change
    // its result.
    for (const auto& c : cases)
        EXPECT_EQ(popoverFrame(c.anchor, popover, c.name[0] == 'b' ? screen : usable), c.expected) << c.name;
    // Taller than the screen: pinned to the top of the usable area.
    EXPECT_EQ(popoverFrame({1000, 2, 24, 24}, {320, 2000}, usable).minY(), 28);
}

} // namespace
