// A view that asks its window for frames of its own (a light drawn elsewhere): frames before the
// time it asked for repeat the last drawing, unless it says that what it shows has changed.
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct Timed {
    std::shared_ptr<int> drawn;
    std::shared_ptr<std::function<void()>> changed;
    View body(Context&) const {
        return Canvas([drawn = drawn, changed = changed](CanvasContext& c) {
            ++*drawn;
            *changed = FrameRedraw::requester();
            FrameRedraw::after(0.1);
            c.list.fill(Path::rect({0, 0, c.size.width, c.size.height}), Color::rgb(1, 0, 0));
        });
    }
};

TEST(FrameRedraw, AFrameBeforeItsTimeRepeatsTheDrawingUnlessTheViewChanged) {
    auto drawn = std::make_shared<int>(0);
    auto changed = std::make_shared<std::function<void()>>();
    ViewWindowContent content(Timed{drawn, changed});
    int asked = 0;
    content.setNeedsDisplay = [&] { ++asked; };
    content.draw({50, 20}, 0);
    ASSERT_EQ(*drawn, 1);
    EXPECT_EQ(content.nextFrameTime(0), 0.1);

    content.draw({50, 20}, 0.04);
    EXPECT_EQ(*drawn, 1) << "not due yet: the last drawing stands";

    ASSERT_TRUE(*changed);
    const int before = asked;
    (*changed)();
    EXPECT_EQ(asked, before + 1);
    content.draw({50, 20}, 0.05);
    EXPECT_EQ(*drawn, 2) << "what it shows changed: drawn before its time";
    content.draw({50, 20}, 0.06);
    EXPECT_EQ(*drawn, 2) << "once";

    content.draw({50, 20}, 0.2);
    EXPECT_EQ(*drawn, 3) << "due";
}

// A view that steps on the frame clock without a drawing: its step shows something new only when
// it asks for a drawing (as a light's frame does when it arrives).
struct Stepping {
    std::shared_ptr<int> drawn;
    std::shared_ptr<std::vector<double>> steps;
    std::shared_ptr<bool> showsNew;
    View body(Context&) const {
        return Canvas([drawn = drawn, steps = steps, showsNew = showsNew](CanvasContext& c) {
            ++*drawn;
            FrameRedraw::tickAfter(0.1, [steps, showsNew, ask = FrameRedraw::requester()](double t) {
                steps->push_back(t);
                if (*showsNew) ask();
            });
            c.list.fill(Path::rect({0, 0, c.size.width, c.size.height}), Color::rgb(1, 0, 0));
        });
    }
};

TEST(FrameRedraw, ATickDueStepsTheViewWithoutDrawingUntilItAsks) {
    auto drawn = std::make_shared<int>(0);
    auto steps = std::make_shared<std::vector<double>>();
    auto showsNew = std::make_shared<bool>(false);
    ViewWindowContent content(Stepping{drawn, steps, showsNew});
    content.setNeedsDisplay = [] {};
    const DisplayList first = content.draw({50, 20}, 0);
    ASSERT_EQ(*drawn, 1);
    EXPECT_EQ(content.nextFrameTime(0), 0.1);

    content.draw({50, 20}, 0.05);
    EXPECT_TRUE(steps->empty()) << "not due yet";

    EXPECT_EQ(content.draw({50, 20}, 0.12), first) << "the last drawing stands";
    EXPECT_EQ(*drawn, 1);
    EXPECT_EQ(*steps, std::vector<double>{0.12}) << "stepped once, at the frame's time";
    EXPECT_FALSE(content.isAnimating(0.12)) << "nothing more is due until the view asks";

    // A step that shows something new asks for the drawing, which asks for the next step.
    content.draw({50, 20}, 0);
    ASSERT_EQ(*drawn, 2);
    *showsNew = true;
    content.draw({50, 20}, 0.11);
    EXPECT_EQ(*drawn, 3) << "drawn in the same frame as the step that asked";
    EXPECT_EQ(steps->size(), 2u);
    EXPECT_DOUBLE_EQ(content.nextFrameTime(0.11).value_or(0), 0.21);
}

} // namespace
