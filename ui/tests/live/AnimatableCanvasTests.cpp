// A canvas drawn from animatable values: its drawing sees the in-between values under an
// animated change, and the new ones at once without an animation.
#include "DrawnCommands.hpp"

#include "ui/view/AnimatableCanvas.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

using namespace ui;
using ui::testing::firstFill;

namespace {

// A bar that switches between width 20 in black and width 80 in red. Its body fills in `flip`, so
// a frame must be drawn before the test can call it.
struct Bar {
    std::shared_ptr<std::function<void(std::optional<Animation>)>> flip;
    View body(Context& ctx) const {
        auto wide = ctx.state<bool>(false);
        *flip = [wide](std::optional<Animation> a) {
            if (a)
                withAnimation(*a, [&] { wide.set(!wide.get()); });
            else
                wide.set(!wide.get());
        };
        // Numbers in: a width and a colour's red channel.
        const std::vector<double> data = *wide ? std::vector<double>{80, 1} : std::vector<double>{20, 0};
        // The drawing reads only the values it is handed, never `wide`, which already holds the
        // new state during the animation. Both data vectors have two numbers, as the at() calls
        // require.
        return AnimatableCanvas<std::vector<double>>(data, [](CanvasContext& c, const std::vector<double>& d) {
            c.list.fill(Path::rect({0, 0, d.at(0), c.size.height}), Color::rgb(d.at(1), 0, 0));
        });
    }
};

// Gives -1 when nothing was filled, a width no bar can have. The list stays in a local because the
// fill pointer refers into it.
double widthAt(ViewWindowContent& content, double t) {
    const DisplayList list = content.draw({100, 40}, t);
    const FillPath* f = firstFill(list);
    return f ? f->path.bounds().width() : -1;
}

TEST(AnimatableCanvas, drawsTheInBetweenValuesOfAnAnimatedChange) {
    auto flip = std::make_shared<std::function<void(std::optional<Animation>)>>();
    ViewWindowContent content(Bar{flip});
    EXPECT_DOUBLE_EQ(widthAt(content, 0), 20);
    (*flip)(Animation::linear(1));
    // The first frame after the change starts the clock, so it still shows 20. Half a second later
    // the width is 20 + 60 * 0.5 = 50.
    EXPECT_DOUBLE_EQ(widthAt(content, 1), 20);
    EXPECT_NEAR(widthAt(content, 1.5), 50, 1e-9);
    EXPECT_TRUE(content.isAnimating(1.5));
    const DisplayList mid = content.draw({100, 40}, 1.5);
    EXPECT_NEAR(std::get<Color>(firstFill(mid)->paint).red, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(widthAt(content, 2.2), 80);
    (*flip)(std::nullopt);
    EXPECT_DOUBLE_EQ(widthAt(content, 3), 20);
    EXPECT_FALSE(content.isAnimating(3));
}

} // namespace
