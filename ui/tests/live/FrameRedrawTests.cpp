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

} // namespace
