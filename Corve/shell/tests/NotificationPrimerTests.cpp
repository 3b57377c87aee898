/*
 * Runs the notification primer against a simulated platform: declining stores the asked flag
 * without a system request, while accepting sends one request, and either way the done callback
 * runs once. The world queues the system's answer, so a test has to settle it before looking at
 * what the answer caused. The view tests share the fixture's world and model, and the permission
 * test builds a new world for each answer so that its counters start at zero.
 */
#include "Corve/shell/NotificationPrimer.hpp"

#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"

#include <gtest/gtest.h>

using corve::MainWindow;
using namespace corve::testing;

namespace {

class NotificationPrimer : public ::testing::Test {
protected:
    // The model is made from the world, so it can only be created once that member exists.
    void SetUp() override { model = world.makeModel(); }
    WindowHarness primer() {
        return WindowHarness(world.world.platform(), *model, corve::NotificationPrimer{[this] { ++dones; }});
    }
    ModelWorld world;
    std::unique_ptr<corve::MacModel> model;
    int dones = 0;
};

} // namespace

TEST_F(NotificationPrimer, NotNowSetsTheFlagAndAsksNothing) {
    auto w = primer();
    w.click("Not now");
    EXPECT_EQ(world.world.defaults.boolValue(MainWindow::kAskedKey), true);
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(world.world.notifications.authorizationRequests, 0);
}

TEST_F(NotificationPrimer, TurningOnAsksAndPlaysTheHapticOnlyWhenGranted) {
    for (bool grants : {true, false}) {
        ModelWorld fresh;
        fresh.world.notifications.grantsWhenAsked = grants;
        bool flagBeforePrompt = false;
        int done = 0;
        auto platform = fresh.world.platform();
        corve::NotificationPrimer::requestPermission(platform, [&] { ++done; });
        // Read before the world settles: the flag has to be stored while the prompt is still
        // unanswered.
        flagBeforePrompt = fresh.world.defaults.boolValue(MainWindow::kAskedKey).value_or(false);
        EXPECT_TRUE(flagBeforePrompt);
        EXPECT_EQ(done, 0) << "the primer stays while the prompt is answered";
        fresh.world.settle();
        EXPECT_EQ(done, 1);
        EXPECT_EQ(fresh.world.notifications.authorizationRequests, 1);
        EXPECT_EQ(fresh.world.haptics.performed.size(), grants ? 1u : 0u);
    }
}

TEST_F(NotificationPrimer, ReturnTurnsNotificationsOn) {
    auto w = primer();
    w.key(ui::Key::returnKey);
    world.world.settle();
    EXPECT_EQ(world.world.notifications.authorizationRequests, 1);
    EXPECT_EQ(dones, 1);
}

TEST_F(NotificationPrimer, KeepsItsWidthAndLightLookInTheDarkScheme) {
    WindowHarness w(world.world.platform(), *model,
                    ui::View(corve::NotificationPrimer{[] {}}).colorScheme(ui::ColorScheme::dark), {800, 700});
    const ui::Element* headline = w.find("A heads-up before each session.");
    ASSERT_NE(headline, nullptr);
    EXPECT_EQ(headline->environment->colorScheme, ui::ColorScheme::light);
    const ui::Element* root = w.content->host().root();
    // The window is 800 wide, so an element of exactly 460 shows that the primer keeps its own
    // width.
    const ui::Element* widest = root->find([](const ui::Element& e) { return e.frame.width() == 460; });
    EXPECT_NE(widest, nullptr);
}
