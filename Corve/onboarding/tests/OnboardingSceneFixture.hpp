#pragma once
// The onboarding window on the simulation for the scene tests: the flow drawn at 980 x 680 with the
// model's own timed moves on `held`, which only the test advances, while the views' timers run on
// the world's loop.

#include <gtest/gtest.h>

#include "Corve/onboarding/OnboardingFlow.hpp"
#include "OnboardingWorld.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corve::testing {

// The first label a reader finds outside containers; empty when there is none.
inline std::string firstLabel(const ui::ViewWindowContent& content) {
    const ui::AccessibilityElement tree = content.accessibility();
    for (const auto* e : tree.all())
        if (!e->isContainer && !e->label.empty()) return e->label;
    return "";
}

class OnboardingScene : public ::testing::Test {
protected:
    // The window on the onboarding flow, the simulation's services in its environment.
    void open(ui::Environment environment = {}) {
        open(ui::View(OnboardingFlow{model}).environment<ui::PlatformKey>(&services), std::move(environment));
    }
    void open(ui::View root, ui::Environment environment = {}) {
        content = std::make_shared<ui::ViewWindowContent>(std::move(root), std::move(environment));
        draw();
    }
    // The step's place on the model's path; none when the path does not hold it.
    std::optional<std::size_t> indexOf(const OnboardingStep& step) const {
        const auto& path = model->path();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i] == step) return i;
        return std::nullopt;
    }

    void draw() { list = content->draw({980, 680}, t += 0.01); }
    // The whole window drawn again, not only what changed.
    void redraw() {
        content->host().invalidate();
        draw();
    }
    // The views' timers run for `seconds`, the window drawn every 50 ms.
    void advance(double seconds) {
        for (double done = 0; done < seconds - 1e-9; done += 0.05) {
            w.world.advance(0.05);
            t += 0.05;
            list = content->draw({980, 680}, t);
        }
    }
    // As `advance`, then a full drawing.
    void run(double seconds) {
        advance(seconds);
        redraw();
    }
    // The last drawing over the window's dark background.
    ui::Bitmap picture() {
        ui::Bitmap bitmap(980, 680);
        bitmap.fill(CorvePalette::bg.resolve(ui::ColorScheme::dark).color());
        ui::RasterRenderer().render(list, bitmap, 1);
        return bitmap;
    }

    OnboardingWorld w;
    platform::sim::SimTimeline heldTime;
    platform::sim::SimRunLoop held{heldTime};
    platform::Platform services = w.world.platform();
    std::shared_ptr<OnboardingModel> model = std::make_shared<OnboardingModel>(OnboardingModel::Environment{
        held, w.world.clocks, w.world.haptics, *w.account, w.store, &w.auth, nullptr, w.soundtrack, {}});
    std::shared_ptr<ui::ViewWindowContent> content;
    ui::DisplayList list;
    double t = 0;
};

} // namespace corve::testing
