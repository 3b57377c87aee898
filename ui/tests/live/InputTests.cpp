/*
 * Drives the small input trackers directly with hand-written sequences of calls and checks what
 * each call returns and what state is left. There is no view or hit testing here: the press and
 * tap tests pass in whether the pointer is over the target, while the drag and tap tests pass in
 * plain points. Each tracker keeps state between calls, so the order of calls within a test
 * matters and later expectations build on earlier ones.
 */
#include "ui/input/Input.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(PressTracking, PressedWhileInsideActionOnlyOnReleaseInside) {
    // d/m/u/c = down, move, up, cancel; i/o = inside, outside.
    struct Case {
        const char* script;
        // One digit per operation, cancel included: "di mo mi ui" gives 1 on the press, 0 outside,
        // 1 back inside and 0 after release, so "1010".
        const char* pressedAfterEach; // 1 pressed, 0 not
        bool fires;
    };
    const Case cases[] = {
        {"di ui", "10", true},         {"di mo ui", "100", true},  // back inside before release
        {"di mo uo", "100", false},                                // released outside
        {"di mo mi ui", "1010", true}, {"do mi ui", "000", false}, // began outside: never tracks
        {"di c ui", "100", false},                                 // cancelled: a later up does nothing
        {"di di uo", "110", false},
    };
    for (const auto& c : cases) {
        PressTracker press;
        bool fired = false;
        std::string pressed;
        std::string script = c.script;
        for (size_t i = 0; i < script.size(); ++i) {
            const char op = script[i];
            if (op == ' ') continue;
            // The letter after the operation says where the pointer is. A cancel has none, so the
            // value is not used for it.
            const bool inside = i + 1 < script.size() && script[i + 1] == 'i';
            if (op == 'd') press.down(inside);
            if (op == 'm') press.move(inside);
            // up() stands first so that it runs even after an earlier release has fired; the other
            // way round, the short circuit would skip it and leave the tracker pressed.
            if (op == 'u') fired = press.up(inside) || fired;
            if (op == 'c') press.cancel();
            // Steps over the i or o so that it is not taken for an operation of its own.
            if (op != 'c') ++i;
            pressed += press.isPressed() ? '1' : '0';
        }
        EXPECT_EQ(pressed, c.pressedAfterEach) << c.script;
        EXPECT_EQ(fired, c.fires) << c.script;
    }
}

TEST(TapTracking, ReleasedOverTheTargetWithoutWandering) {
    TapTracker tap(10);
    tap.down({0, 0});
    // (3, 4) is 5 away from the press, within the allowed 10.
    EXPECT_TRUE(tap.up({3, 4}, true));
    tap.down({0, 0});
    tap.move({30, 0});
    EXPECT_FALSE(tap.up({0, 0}, true)); // wandered away and back: a drag, not a tap
    tap.down({0, 0});
    EXPECT_FALSE(tap.up({0, 0}, false));
    EXPECT_FALSE(tap.up({0, 0}, true)); // no down
}

TEST(DragTracking, BeginsAtTheMinimumDistance) {
    DragTracker drag(10);
    EXPECT_FALSE(drag.down({5, 5}));
    EXPECT_FALSE(drag.move({11, 5}));
    EXPECT_FALSE(drag.up({11, 5})); // never began: no end either

    EXPECT_FALSE(drag.down({0, 0}));
    // About 9.92 from the start, just short of 10; (6, 8) is exactly 10, so reaching the minimum
    // is enough.
    EXPECT_FALSE(drag.move({6, 7.9}));
    const auto began = drag.move({6, 8});
    ASSERT_TRUE(began);
    EXPECT_EQ(began->translation(), (Point{6, 8}));
    // Once begun, every move reports, even back near the start.
    EXPECT_TRUE(drag.move({1, 1}));
    const auto end = drag.up({2, 3});
    ASSERT_TRUE(end);
    // The start is where the pointer went down, not where the minimum distance was crossed.
    EXPECT_EQ(end->startLocation, (Point{0, 0}));
    EXPECT_EQ(end->location, (Point{2, 3}));
    EXPECT_FALSE(drag.isActive());

    // Zero: the press itself is the first change.
    DragTracker hold(0);
    const auto first = hold.down({4, 4});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->translation(), (Point{0, 0}));
    hold.move({9, 4});
    const auto cancelled = hold.cancel();
    ASSERT_TRUE(cancelled);
    // cancel() is given no point, so it ends the drag at the last one moved to.
    EXPECT_EQ(cancelled->location, (Point{9, 4}));
    EXPECT_FALSE(hold.cancel());
}

TEST(HoverTracking, ExitsInnermostFirstThenEntriesOutermostFirst) {
    HoverTracker hover;
    using C = HoverTracker::Change;
    EXPECT_EQ(hover.update({1, 2, 3}), (std::vector<C>{{1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(hover.update({1, 2, 3}), std::vector<C>{});
    // Paths run from outermost to innermost. The shared start, 1, stays entered and reports
    // nothing.
    EXPECT_EQ(hover.update({1, 4}), (std::vector<C>{{3, false}, {2, false}, {4, true}}));
    EXPECT_TRUE(hover.isInside(4));
    EXPECT_EQ(hover.exitAll(), (std::vector<C>{{4, false}, {1, false}}));
    EXPECT_FALSE(hover.isInside(1));
}

TEST(FocusTraversal, TabAndShiftTabWrapAndSkipPlacesThatCannotTakeFocus) {
    FocusChain chain;
    chain.setPlaces({{10, true}, {20, false}, {30, true}, {40, true}});
    EXPECT_EQ(chain.next(), 10u);
    EXPECT_EQ(chain.next(), 30u);
    EXPECT_EQ(chain.next(), 40u);
    EXPECT_EQ(chain.next(), 10u);
    EXPECT_EQ(chain.previous(), 40u);
    EXPECT_FALSE(chain.focus(20));
    EXPECT_EQ(chain.focused(), 40u);
    chain.clear();
    // Starts from the end again: had clear() kept the place at 40, going back would give 30.
    EXPECT_EQ(chain.previous(), 40u);
    // The focused place becomes disabled: it loses focus.
    chain.setPlaces({{10, true}, {40, false}});
    EXPECT_FALSE(chain.focused());
    chain.setPlaces({{10, false}});
    // With no place able to take focus, the search ends empty instead of going round for ever.
    EXPECT_FALSE(chain.next());
}

using M = Modifiers;
TEST(ModifierSets, AllowedSets) {
    const Modifiers shiftOnly = M::shift;
    EXPECT_FALSE(shiftOnly.anyExcept(M::shift));
    EXPECT_TRUE((M::shift | M::command).anyExcept(M::shift));
    EXPECT_TRUE(Modifiers().none());
}

} // namespace
