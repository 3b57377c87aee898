// The focus screens as drawn at 1280 × 800 after their entrances, light and dark: the form and its
// targets sheet, a running session, one on a break, a hardcore one and the completed session after
// its sunrise (whose content stays light).
#include "Corve/dashboard/FocusViews.hpp"
#include "Corve/dashboard/tests/FocusWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace corve::testing {
namespace {

class FocusLook : public ::testing::Test, public FocusWorld {
protected:
    // `lights`: the shader-drawn lights' frames, which come back on the run loop's next turn, are
    // let in after each step (the clock stays where it is), so the picture shows them as they are
    // after the entrance.
    ui::Bitmap render(ui::View view, ui::ColorScheme scheme, const std::function<void(WindowHarness&)>& act = {},
                      bool lights = false) {
        WindowHarness h(world.platform(), *model,
                        screen(std::move(view)).environment([scheme](ui::Environment& e) { e.colorScheme = scheme; }));
        if (act) act(h);
        for (int i = 0; i < 6; ++i) {
            h.advance(0.5);
            if (lights) world.runLoop.runPending();
        }
        h.advance(0.01);
        ui::Bitmap bitmap(1280, 800);
        bitmap.fill(scheme == ui::ColorScheme::dark ? ui::Color::hex(0x0E1713) : ui::Color::hex(0xFBFCFA));
        ui::RasterRenderer().render(h.list, bitmap, 1);
        return bitmap;
    }
    std::unique_ptr<MacModel> model;
};

TEST_F(FocusLook, KeyStatesInBothSchemes) {
    Rule harder = easySession(wall(), "Write the report");
    harder.difficulty = Difficulty::harder;
    harder.soundscape = "rain";
    harder.targets.sites.push_back(SiteRule::wholeSite("example.org"));
    Rule hard = hardcoreSession(wall(), "Thesis");
    AppState state = stateWith({harder, hard});
    state.settings.lastTargets = harder.targets;
    state.settings.lastSoundscape = "forest";
    model = running(state);
    Rule breakRule = harder;

    for (const auto& [scheme, suffix] :
         {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
        EXPECT_TRUE(ui::testing::matchesGolden(render(ui::View(FocusStartView{}), scheme),
                                               std::string("focus-form-") + suffix));
        // The targets sheet on its own surface over the form.
        EXPECT_TRUE(ui::testing::matchesGolden(
            render(ui::View(FocusStartView{}), scheme, [](WindowHarness& h) { h.click("Change"); }),
            std::string("focus-sheet-") + suffix));
        EXPECT_TRUE(ui::testing::matchesGolden(render(ui::View(FocusRunningView{harder}), scheme),
                                               std::string("focus-running-") + suffix));
        EXPECT_TRUE(ui::testing::matchesGolden(render(ui::View(FocusRunningView{hard}), scheme),
                                               std::string("focus-hardcore-") + suffix));
        model->setCompleted(CompletedSession{harder, 50});
        // After the sunrise: the sun stands on its horizon.
        EXPECT_TRUE(ui::testing::matchesGolden(render(ui::View(SessionCompleteView{}), scheme, {}, true),
                                               std::string("focus-complete-") + suffix));
        model->setCompleted(std::nullopt);
    }
    model->takeBreak(breakRule);
    EXPECT_TRUE(ui::testing::matchesGolden(render(ui::View(FocusRunningView{harder}), ui::ColorScheme::dark),
                                           "focus-break-dark"));
}

} // namespace
} // namespace corve::testing
