/*
 * Drives the blocks screen on a simulated world whose clock stands at a Monday morning, then
 * checks both what is drawn and what reached the model. A test calls open() with the rules to
 * store, which builds the model, the library and the window in that order, and then clicks,
 * presses keys or performs accessibility actions. Effects are read back from the model's state by
 * rule name. A second fixture reuses the same world but renders the screen to bitmaps of its own
 * and compares them with golden images in light and dark.
 */
#include "Corve/blocks/BlockDetail.hpp"
#include "Corve/blocks/BlocksView.hpp"
#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "ui/access/Accessibility.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace corve::testing {
namespace {

// Without a schedule the rule runs 9:00 to 12:00 on days 2 to 6, so the fixture's 10:00 falls
// inside those hours. Rules of the other kinds get the schedule as well, which the selection test
// relies on.
Rule standing(std::string name, RuleKind kind, Difficulty difficulty = Difficulty::harder,
              std::optional<Schedule> schedule = std::nullopt) {
    BlockTargets targets;
    targets.apps.push_back({"com.example.video", AppRule::Level::block});
    targets.sites.push_back(SiteRule::wholeSite("twitch.tv"));
    if (!schedule) schedule = Schedule{{2, 3, 4, 5, 6}, {9, 0}, {12, 0}};
    return Rule::make(UUID::random(), std::move(name), kind, difficulty, true, targets, false, false, schedule,
                      std::nullopt, 30, 3, 5, std::nullopt, std::nullopt);
}

// The model, library and harness are null until open() has run, so a test has to call it before it
// uses the helpers below.
class BlocksScreen : public ::testing::Test {
protected:
    void open(std::vector<Rule> rules) {
        // The instant is computed in a named time zone, so it is the same whatever zone the
        // machine running the tests is set to.
        const Calendar berlin("Europe/Berlin", "en_US");
        // Monday 14 December 2026, 10:00 in Berlin.
        world.world.setWallClock(*berlin.settingTime(10, 0, 0, *berlin.date(2026, 12, 14)));
        // The clock is set before the model exists, so nothing the model does on starting can see
        // another date.
        model = world.runningModel();
        model->commit(stateWith(std::move(rules)));
        // A library of this world: the shared one would outlive it.
        library = std::make_unique<AppLibrary>(world.world.platform());
        // The view gets the library as a bare pointer, so the library has to live longer than the
        // harness.
        harness = std::make_unique<WindowHarness>(world.world.platform(), *model,
                                                  ui::View(BlocksView{}).environment<AppLibraryKey>(library.get()));
    }
    // Looks the rule up afresh at each call and returns the first match, or null when none is
    // left. The tests ask again after an action instead of keeping the pointer, because a commit
    // can replace the rules it points into.
    const Rule* stored(const std::string& name) const {
        for (const Rule& rule : model->state().rules)
            if (rule.name == name) return &rule;
        return nullptr;
    }
    // Gives a snapshot by value. The element pointers found in it point into that snapshot, so a
    // caller that keeps one must keep the tree in a named variable too.
    ui::AccessibilityElement tree() const { return harness->content->accessibility(); }
    // The first element with the label that has an action (a control, not a title of the same words).
    static const ui::AccessibilityElement* control(const ui::AccessibilityElement& root, std::string_view label) {
        for (const auto* element : root.all())
            if (element->label == label && !element->actions.empty()) return element;
        // Null also covers an element that is there but offers no action, which is how the locked
        // test tells a disabled control.
        return nullptr;
    }
    // Serves the failure messages: with the labels listed, a missing element can be told from one
    // that is merely named differently.
    static std::string labels(const ui::AccessibilityElement& root) {
        std::string all;
        for (const auto* element : root.all()) all += "[" + element->label + "] ";
        return all;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // window goes before the library and the model it refers to, and the world goes last.
    ModelWorld world;
    std::unique_ptr<MacModel> model;
    std::unique_ptr<AppLibrary> library;
    std::unique_ptr<WindowHarness> harness;
};

TEST_F(BlocksScreen, SectionsByKindAndTheFirstStoredRuleSelectedUntilAClick) {
    // The time limit is stored first although its section is drawn second, so stored order and
    // screen order disagree and the test can tell which one picks the selection.
    open({standing("Feeds", RuleKind::timeLimit), standing("Deep work", RuleKind::session)});
    const ui::Element* sessions = harness->find("Sessions");
    const ui::Element* limits = harness->find("Time Limits");
    ASSERT_TRUE(sessions && limits) << harness->texts();
    // A smaller y is higher on the screen, so the sessions must stand above the time limits.
    EXPECT_LT(sessions->frame.minY(), limits->frame.minY());
    EXPECT_FALSE(harness->shows("Open Limits"));
    // The time limit, first in stored order, is the one shown although its section comes second.
    EXPECT_TRUE(harness->shows("Allowance"));
    // The time limit carries a schedule too, yet its detail must not show one. That makes
    // "Allowance" and "Schedule" a reliable sign of which rule is selected.
    EXPECT_FALSE(harness->shows("Schedule"));
    const ui::AccessibilityElement rows = tree();
    const ui::AccessibilityElement* selectedRow = nullptr;
    // The row is matched by the start of its label and by the button trait, so plain text that
    // begins with the same name is not taken for the row.
    for (const auto* element : rows.all())
        if (element->label.starts_with("Feeds") && element->traits.has(ui::AccessibilityTraits::button))
            selectedRow = element;
    ASSERT_NE(selectedRow, nullptr) << labels(rows);
    EXPECT_TRUE(selectedRow->traits.has(ui::AccessibilityTraits::selected));

    harness->click("Deep work");
    EXPECT_TRUE(harness->shows("Schedule")) << harness->texts();
    EXPECT_FALSE(harness->shows("Allowance"));
}

TEST_F(BlocksScreen, DeletingAsksThenTheSelectionFallsBackAndTheLastLeavesTheEmptyState) {
    open({standing("Feeds", RuleKind::timeLimit), standing("Deep work", RuleKind::session)});
    harness->click("Deep work");
    harness->click("Delete");
    ASSERT_TRUE(harness->shows("Delete Deep work?")) << harness->texts();
    harness->click("Cancel");
    EXPECT_NE(stored("Deep work"), nullptr);
    EXPECT_FALSE(harness->shows("Delete Deep work?"));

    // Cancelling kept the selection, so this click asks about the same rule again without a new
    // click on its row.
    harness->click("Delete");
    harness->click("Delete block");
    EXPECT_EQ(stored("Deep work"), nullptr);
    EXPECT_TRUE(harness->shows("Allowance")) << "the first listed block is shown";

    // The detail has moved on to the remaining rule, so the same two clicks now delete that one
    // and leave the list empty.
    harness->click("Delete");
    harness->click("Delete block");
    EXPECT_TRUE(model->state().rules.empty());
    EXPECT_TRUE(harness->shows("No blocks yet")) << harness->texts();
}

TEST_F(BlocksScreen, OneOffBlocksAreNotListedAndNewBlockEditsAFreshDefaultEachTime) {
    // The state does hold one rule, yet the screen must look empty. This is the rule counted by
    // the size of 1 at the end.
    open({easySession(world.wall())});
    ASSERT_TRUE(harness->shows("No blocks yet")) << harness->texts();
    harness->click("Make your first block");
    ASSERT_TRUE(harness->nav.editing());
    // A copy, because the navigator's value is cleared and replaced below while the first id is
    // still needed for the comparison.
    const Rule first = *harness->nav.editing();
    EXPECT_EQ(first.name, "");
    EXPECT_EQ(first.kind, RuleKind::session);
    EXPECT_EQ(first.difficulty, Difficulty::harder);
    ASSERT_TRUE(first.schedule);
    EXPECT_EQ(first.schedule->days, (std::set<std::int64_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(first.schedule->start, (TimeOfDay{9, 0}));
    EXPECT_EQ(first.schedule->end, (TimeOfDay{12, 0}));
    EXPECT_TRUE(first.targets.isEmpty());
    EXPECT_FALSE(first.endsAt);
    // Closes the editor so that the second click starts over. A different id then shows that the
    // default is made at each click and not kept.
    harness->nav.setEditing(std::nullopt);
    harness->click("Make your first block");
    ASSERT_TRUE(harness->nav.editing());
    EXPECT_NE(harness->nav.editing()->id, first.id);
    EXPECT_EQ(model->state().rules.size(), 1u) << "nothing is stored until the editor saves";
}

TEST_F(BlocksScreen, EditHandsTheRuleToTheNavigator) {
    open({standing("Deep work", RuleKind::session)});
    harness->click("Edit");
    ASSERT_TRUE(harness->nav.editing());
    // Comparing ids shows that the editor got the stored rule and not a new default that happens
    // to look like it.
    EXPECT_EQ(harness->nav.editing()->id, stored("Deep work")->id);
}

TEST_F(BlocksScreen, VacationTurnsOnForAWeekAndPickingTodayTurnsItOff) {
    open({standing("Deep work", RuleKind::session)});
    EXPECT_FALSE(harness->shows("Back on"));
    const ui::AccessibilityElement before = tree();
    const auto* toggle = control(before, "Vacation Mode");
    ASSERT_NE(toggle, nullptr) << labels(before);
    ASSERT_TRUE(toggle->perform());
    // The action went to the element directly and not through a harness click, so a frame is drawn
    // by hand before the texts are read.
    harness->draw();
    const Calendar berlin("Europe/Berlin", "en_US");
    ASSERT_TRUE(stored("Deep work")->pausedUntil);
    // The pause ends at a date and not at an hour: from 14 December at 10:00 it runs to the start
    // of 21 December, seven calendar days on, rather than 7 times 24 hours from now.
    EXPECT_EQ(*stored("Deep work")->pausedUntil, *berlin.date(2026, 12, 21));
    EXPECT_TRUE(harness->shows("On until Monday, December 21")) << harness->texts();

    // The back-on field shows the pause end; its month offers today, which ends the vacation at once.
    const ui::AccessibilityElement withField = tree();
    const auto* field = control(withField, "Back on");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->perform());
    harness->draw();
    // The tree is taken again after each action, because an earlier snapshot cannot hold the month
    // that the action opened.
    const ui::AccessibilityElement withMonth = tree();
    const auto* today = control(withMonth, "December 14, 2026");
    ASSERT_NE(today, nullptr) << labels(withMonth);
    ASSERT_TRUE(today->perform());
    harness->draw();
    // Picking today stores the start of the 14th, which at 10:00 is already past. So pausedUntil
    // keeps a value while the screen says "Off"; a set date alone does not mean a vacation is on.
    EXPECT_EQ(*stored("Deep work")->pausedUntil, *berlin.date(2026, 12, 14));
    EXPECT_TRUE(harness->shows("Off")) << harness->texts();
    EXPECT_EQ(tree().find("Back on"), nullptr);
}

TEST_F(BlocksScreen, LockedControlsRefuseClickSpaceAndAccessibilityThenUnlock) {
    // A hardcore session whose window is the whole day holds now.
    open({standing("Deep work", RuleKind::session, Difficulty::hardcore,
                   Schedule{Schedule::everyDay(), {0, 0}, {0, 0}})});
    // A precondition for all that follows: if the rule were not locked, the refusals below would
    // prove nothing.
    ASSERT_TRUE(model->engine().isLocked(*stored("Deep work"), model->state(), model->now()));
    EXPECT_TRUE(harness->shows("This block is Hardcore and running, so it can't be changed until it ends."));
    EXPECT_TRUE(harness->shows("Stillwend now")) << harness->texts();

    harness->click("Delete");
    harness->click("Edit");
    EXPECT_FALSE(harness->shows("Delete Deep work?"));
    EXPECT_FALSE(harness->nav.editing());
    const ui::AccessibilityElement lockedTree = tree();
    // A control that offers no action has refused already and is skipped. One that does offer an
    // action is performed, and must change nothing.
    for (const char* label : {"Delete", "Edit", "Vacation Mode"})
        if (const auto* element = control(lockedTree, label)) element->perform();
    harness->draw();
    // Moves the focus on eight times and presses space at each stop without aiming at a given
    // control. The checks afterwards look only at what must not have changed.
    for (int i = 0; i < 8; ++i) {
        harness->key(ui::Key::tab);
        harness->key(ui::Key::space);
    }
    harness->nav.setEditing(std::nullopt); // "New block" may have been pressed on the way
    harness->draw();
    ASSERT_NE(stored("Deep work"), nullptr);
    EXPECT_FALSE(stored("Deep work")->pausedUntil);
    EXPECT_FALSE(harness->shows("Delete Deep work?"));
    EXPECT_FALSE(model->errorMessage()) << "the pane never asked the model";

    // Stopped until tomorrow: no longer running, all three answer again in the same pane.
    AppState state = model->state();
    // The state is changed as a copy and committed directly, since the screen's own controls
    // refuse. 86400 seconds from now is 10:00 tomorrow.
    state.states[stored("Deep work")->id].suspendedUntil = model->now().adding(86400);
    model->commit(state);
    harness->draw();
    EXPECT_FALSE(harness->shows("This block is Hardcore and running, so it can't be changed until it ends."));
    // The row is not clicked again, so the pane that is already open must itself have taken in the
    // new state.
    harness->click("Edit");
    EXPECT_TRUE(harness->nav.editing());
    harness->click("Delete");
    EXPECT_TRUE(harness->shows("Delete Deep work?"));
}

} // namespace
} // namespace corve::testing

namespace corve::testing {
namespace {

// The screen beside the sidebar, as the main window gives it, drawn in both schemes.
class BlocksGolden : public BlocksScreen {
protected:
    // Builds new content at each call, so nothing carries over from the picture before, neither
    // the scheme nor the view's own state.
    ui::Bitmap picture(ui::ColorScheme scheme) {
        const ui::Size size{1048, 800};
        // No harness hosts this view, so the platform, model, navigator and library are put into
        // its environment by hand, as pointers to members that outlive the content.
        auto content = std::make_shared<ui::ViewWindowContent>(
            ui::View(BlocksView{}).environment([this, scheme](ui::Environment& e) {
                e.set<ui::PlatformKey>(&platform);
                e.set<ModelKey>(model.get());
                e.set<NavigatorKey>(&nav);
                e.set<AppLibraryKey>(library.get());
                e.colorScheme = scheme;
            }));
        ui::DisplayList list;
        // Forces three passes, at 0.01, 0.02 and 0.03, and keeps the list of the last, so what the
        // view changes during its first passes is in the picture.
        for (int i = 0; i < 3; ++i) {
            content->host().invalidate();
            list = content->draw(size, 0.01 * (i + 1));
        }
        ui::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
        // The ground is resolved for the same scheme as the view, since whatever the view leaves
        // unpainted shows it.
        bitmap.fill(CorvePalette::bg.resolve(scheme).color());
        ui::RasterRenderer().render(list, bitmap, 1);
        return bitmap;
    }

    // A member and not a temporary, because the environment holds its address. The base class with
    // its world is built first, so the world can be used here.
    platform::Platform platform = world.world.platform();
    Navigator nav;
};

TEST_F(BlocksGolden, ListLockedDetailAndEmptyStateInBothSchemes) {
    // Takes the rule by value and returns the changed copy. The targets mix a blocked and a
    // limited app with a whole site, a feed and a single page, so one picture covers these forms.
    auto targets = [](Rule rule) {
        rule.targets.apps = {{"com.example.chat", AppRule::Level::block}, {"com.example.game", AppRule::Level::limit}};
        rule.targets.sites = {SiteRule::wholeSite("youtube.com"),
                              SiteRule("reddit.com", SiteRule::Level::feed("reddit")),
                              SiteRule::page("example.com/front")};
        return rule;
    };
    Rule limit = standing("Chat", RuleKind::timeLimit);
    limit.dailyMinutes = 45;
    Rule opens = standing("News", RuleKind::openLimit);
    // Two sessions, a time limit and an open limit put three kinds of rule in one picture. At
    // 10:00 the first session's hours, 9 to 12, are on, while the second's, 22 to 6 across
    // midnight, are not.
    open({targets(standing("Deep work", RuleKind::session)),
          standing("Late night", RuleKind::session, Difficulty::easy, Schedule{Schedule::everyDay(), {22, 0}, {6, 0}}),
          limit, opens});
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light), "blocks-list-light"));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::dark), "blocks-list-dark"));

    // The hours 9 to 17 contain the fixture's 10:00, so the hardcore session is running and its
    // detail is drawn locked.
    model->commit(stateWith({targets(standing("Deep work", RuleKind::session, Difficulty::hardcore,
                                              Schedule{{2, 3, 4, 5, 6}, {9, 0}, {17, 0}})),
                             limit}));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light), "blocks-locked-light"));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::dark), "blocks-locked-dark"));

    model->commit(stateWith({}));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light), "blocks-empty-light"));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::dark), "blocks-empty-dark"));
}

} // namespace
} // namespace corve::testing
