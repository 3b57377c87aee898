// Per-frame costs of the live layer: a screen of about 200 views moving under an animation,
// and the input router's hit testing over as many places.

#include "ui/input/InputRouter.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

using namespace ui;

namespace {

struct Board {
    std::shared_ptr<std::function<void()>> flip;
    View body(Context& ctx) const {
        auto on = ctx.state<bool>(false);
        *flip = [on] { withAnimation(Animation::spring(0.42, 0.92), [&] { on.set(!on.get()); }); };
        std::vector<View> rows;
        for (int r = 0; r < 20; ++r) {
            std::vector<View> cells;
            for (int c = 0; c < 10; ++c)
                cells.push_back(
                    RoundedRectangle(6).fill(Color::rgb(0.2, 0.4, 0.6)).frame(*on ? 30 : 20, 16).onTapGesture([] {}));
            rows.push_back(HStack(std::move(cells)));
        }
        return VStack(*on ? HorizontalAlignment::trailing : HorizontalAlignment::leading, std::nullopt,
                      std::move(rows));
    }
};

// One animation frame between updates: every view's frame through the presentation, the
// drawing, the places for input.
void animationFrame(benchmark::State& state) {
    auto flip = std::make_shared<std::function<void()>>();
    ViewWindowContent content(Board{flip});
    content.draw({800, 600}, 0);
    (*flip)();
    content.draw({800, 600}, 1);
    double t = 1;
    for (auto _ : state) {
        t += 1e-6; // stays mid-animation
        benchmark::DoNotOptimize(content.draw({800, 600}, t));
    }
}
BENCHMARK(animationFrame)->Unit(benchmark::kMicrosecond);

// The frame of a state change: rebuild, layout, the new targets, drawing.
void updateFrame(benchmark::State& state) {
    auto flip = std::make_shared<std::function<void()>>();
    ViewWindowContent content(Board{flip});
    double t = 0;
    content.draw({800, 600}, t);
    for (auto _ : state) {
        (*flip)();
        t += 0.016;
        benchmark::DoNotOptimize(content.draw({800, 600}, t));
    }
}
BENCHMARK(updateFrame)->Unit(benchmark::kMicrosecond);

void pointerMove(benchmark::State& state) {
    std::vector<InteractionRegion> regions;
    for (int i = 0; i < 200; ++i) {
        InteractionRegion r;
        r.identity = static_cast<std::uint64_t>(i + 1);
        r.shape = Path::roundedRect({double(i % 10) * 40, double(i / 10) * 20, 36, 16}, 6);
        r.onHover = [](bool) {};
        regions.push_back(std::move(r));
    }
    InputRouter router;
    router.setRegions(regions);
    PointerEvent move;
    int k = 0;
    for (auto _ : state) {
        move.location = {double(k % 400), double((k * 7) % 400)};
        ++k;
        benchmark::DoNotOptimize(router.pointer(move));
    }
}
BENCHMARK(pointerMove);

} // namespace
