// A second that passes reaches the window's `Ticking` views alone: they are evaluated again with
// the clock, while the window around them is kept and its observation is not told.
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/Ticking.hpp"
#include "Corve/shell/WindowObservation.hpp"

#include "Corve/shell/tests/ModelWorld.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace corve;
using namespace corve::testing;

namespace {

// Tallies evaluations by view name and keeps the date last handed to the countdown. A view that
// did not run has no entry, which lets the test compare the whole map.
struct Counts {
    std::map<std::string, int> evaluations;
    Date shown;
};

// A screen with two views that tick among others that do not.
struct TickingScreen {
    std::shared_ptr<Counts> counts;
    ui::View body(ui::Context&) const {
        ++counts->evaluations["screen"];
        // The closures hold their own shared pointer instead of `this`, because they run again on
        // later ticks without `body` being called.
        auto c = counts;
        return ui::VStack({
            ui::Text(std::string("Title")),
            ui::View(Ticking{[c](Date t) {
                ++c->evaluations["countdown"];
                c->shown = t;
                return ui::View(ui::Text(std::to_string(t.unixTime())));
            }}),
            ui::View(Ticking{[c](Date) {
                ++c->evaluations["bar"];
                return ui::View(ui::Rectangle().frame(100, 4));
            }}),
        });
    }
};

class TickingTest : public ::testing::Test {
protected:
    std::unique_ptr<AppDelegate> makeDelegate() {
        AppDelegate::Services services;
        services.model = world.services();
        services.registerFonts = [] { return true; };
        services.loadAppLibrary = [] {};
        services.windows = [] { return std::vector<AppWindowRecord>{}; };
        services.print = [](const std::string&) {};
        return std::make_unique<AppDelegate>(world.world.platform(), std::move(services));
    }
    ModelWorld world;
};

TEST_F(TickingTest, ASecondEvaluatesOnlyTheViewsThatTickAndTheWindowIsNotToldOfIt) {
    auto delegate = makeDelegate();
    world.world.defaults.setBool(MacModel::kOnboardedKey, true);
    delegate->didFinishLaunching({});
    MacModel& model = delegate->model();
    Navigator nav;
    int windowChanges = 0;
    // Declared ahead of the observation, whose callback refers to it: it is null until the content
    // is made, hence the check there, and it is destroyed after the observation.
    std::shared_ptr<ui::ViewWindowContent> content;
    WindowObservation observation(*delegate, nav, [&] {
        ++windowChanges;
        if (content) content->host().invalidate();
    });
    auto counts = std::make_shared<Counts>();
    MacModel* m = &model;
    // The same readers object goes into the environment and stays in the test's hands, so its
    // count shows how many views have signed up.
    auto readers = observation.clockReaders();
    content = std::make_shared<ui::ViewWindowContent>(
        ui::View(TickingScreen{counts}).environment([m, readers](ui::Environment& e) {
            e.set<ModelKey>(m);
            e.set<ClockReadersKey>(readers);
        }));
    double frame = 0;
    auto show = [&](bool visible) {
        content->environmentChanged(ui::WindowEnvironment{ui::Appearance::light, false, visible, visible});
    };
    show(true);
    content->draw({400, 300}, frame += 0.01);
    EXPECT_EQ(readers->count(), 2);
    EXPECT_TRUE(observation.isTicking());

    for (int i = 0; i < 3; ++i) {
        // Cleared each round so that the exact map below proves two things: both ticking views ran
        // once, and "screen" is absent, so its body did not run.
        counts->evaluations.clear();
        const int changes = windowChanges;
        world.world.advance(1);
        ASSERT_TRUE(content->host().needsUpdate());
        content->draw({400, 300}, frame += 0.01);
        EXPECT_EQ(counts->evaluations, (std::map<std::string, int>{{"bar", 1}, {"countdown", 1}}));
        EXPECT_EQ(counts->shown, model.clock());
        EXPECT_EQ(windowChanges, changes);
        // Running the closure is not enough; the element tree must also hold the new text.
        const ui::Element* root = content->host().root();
        ASSERT_NE(root, nullptr);
        EXPECT_NE(
            root->find([&](const ui::Element& e) { return e.text() == std::to_string(model.clock().unixTime()); }),
            nullptr);
    }

    // Hidden, nothing reads the clock; a change of what the window observes still rebuilds all.
    show(false);
    // This draw takes in the hidden state: afterwards no reader is left, yet the countdown was
    // last given the current time.
    content->draw({400, 300}, frame += 0.01);
    EXPECT_EQ(readers->count(), 0);
    EXPECT_FALSE(observation.isTicking());
    EXPECT_EQ(counts->shown, model.now());
    counts->evaluations.clear();
    // The navigator's change goes through the window callback, which invalidates the host, so the
    // next draw runs the screen's body again.
    nav.setScreen(Screen::focus);
    content->draw({400, 300}, frame += 0.01);
    EXPECT_EQ(counts->evaluations["screen"], 1);
}

TEST(ClockReaders, EachReaderHearsTheTickUntilItGoesAndTheOwnerHearsTheFirstAndTheLast) {
    ClockReaders readers;
    std::vector<bool> reading;
    // Hears true when the first reader arrives and false when the last one leaves. The second
    // arrival and the first departure go unreported, so two entries are expected.
    readers.setOnChange([&](bool on) { reading.push_back(on); });
    int a = 0, b = 0;
    const auto first = readers.add([&] { ++a; });
    const auto second = readers.add([&] { ++b; });
    readers.tick();
    readers.remove(first);
    readers.remove(first); // twice: nothing more
    readers.tick();
    readers.remove(second);
    readers.tick();
    // Of the three ticks, `a` hears the first and `b` the first two; the third comes after both
    // have gone.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(reading, (std::vector<bool>{true, false}));
}

} // namespace
