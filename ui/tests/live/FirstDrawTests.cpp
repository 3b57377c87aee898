// An entrance started after the first frame moves from what that frame showed; one started in
// onAppear is already at its end when first drawn.
#include "DrawnCommands.hpp"

#include "ui/view/AnimatableCanvas.hpp"
#include "ui/view/FirstDraw.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;
using ui::testing::firstFill;

namespace {

double widthAt(ViewWindowContent& content, double t) {
    const DisplayList list = content.draw({200, 40}, t);
    const FillPath* f = firstFill(list);
    return f ? f->path.bounds().width() : -1;
}

// A bar that grows to full width once shown, under a one-second linear animation.
struct Entrance {
    bool afterDraw = true;
    int* runs = nullptr;
    View body(Context& ctx) const {
        const auto shown = ctx.state<bool>(false);
        // Drawn from its presented width, which the presentation keeps by the canvas's identity.
        View bar = AnimatableCanvas<double>(*shown ? 100.0 : 10.0, [](CanvasContext& c, const double& width) {
            c.list.fill(Path::rect({0, 0, width, 10}), Color::black());
        });
        int* count = runs;
        auto enter = [shown, count] {
            if (count) ++*count;
            withAnimation(Animation::linear(1), [&] { shown.set(true); });
        };
        return afterDraw ? afterFirstDraw(bar, enter) : bar.onAppear(enter);
    }
};

TEST(FirstDraw, AnEntranceMovesFromTheFirstFrame) {
    int runs = 0;
    ViewWindowContent content(Entrance{true, &runs});
    EXPECT_DOUBLE_EQ(widthAt(content, 0), 10) << "the first frame shows the view before its entrance";
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(widthAt(content, 1), 10);
    EXPECT_NEAR(widthAt(content, 1.5), 55, 1e-9);
    EXPECT_DOUBLE_EQ(widthAt(content, 2.5), 100);
    content.host().invalidate();
    EXPECT_DOUBLE_EQ(widthAt(content, 3), 100);
    EXPECT_EQ(runs, 1) << "once per instance";

    // Set in onAppear, the same entrance is at its end in the first frame.
    ViewWindowContent onAppear(Entrance{false, nullptr});
    EXPECT_DOUBLE_EQ(widthAt(onAppear, 0), 100);
}

} // namespace
