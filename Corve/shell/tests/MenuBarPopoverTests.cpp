// The popover: which state block it shows, the statistics while enforcement runs, the footer, and
// how it looks with a running session in both schemes.

#include "Corve/shell/MenuBar.hpp"
#include "Corve/shell/MenuBarBlocks.hpp"

#include "Corve/shell/tests/MenuBarFixture.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/History.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Json.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/ViewHarness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::testing;

namespace {

// Adds past days on disk to the popover fixture. The model made by running() is kept for the whole
// test, so history written after that first call needs the model to be reset before a new one can
// pick it up.
class MenuBarPopoverTest : public MenuBarFixture {
protected:
    // Three earlier days whose screen time before 10:00 was `usual` seconds each.
    void writeUsualDays(double usual) {
        const Calendar calendar = Calendar::current();
        History history;
        // The fixture starts on 10 March, so the loop writes 9, 8 and 7 March. With three equal
        // days, the usual value is the same however the days are combined.
        for (int back = 1; back <= 3; ++back) {
            Usage day(DayKey(start, calendar).adding(-back, calendar));
            day.apps["com.example.editor"] = usual;
            // Index 8 puts the time before 10:00, the fixture's time of day, so it counts towards
            // what is usual by now. The app's total gets the same value so that the two agree.
            day.hourly[8] = usual;
            history.record(day, calendar);
        }
        // An output stream creates the file but not its folder. The stream below is a temporary,
        // so the file is written out and closed when that statement ends.
        world.world.files.createDirectories(world.folder);
        std::ofstream(world.folder / "history.json") << json::encodeText(history);
    }
};

// Reduces the rows to their labels, so that one comparison checks which rows are there and in
// which order.
std::vector<std::string> labels(const std::vector<MenuBarPopover::Stat>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.label);
    return out;
}

} // namespace

TEST_F(MenuBarPopoverTest, TheBlockFollowsTheModel) {
    // Before onboarding, and onboarded but not yet running: the off block, no statistics.
    {
        // This model is made but not running. The block around it ends the harness and the model
        // before popover() starts a running one in the same world.
        auto m = world.makeModel();
        auto platform = world.world.platform();
        WindowHarness off(platform, *m, ui::View(MenuBarPopover{}), {MenuBarPopover::kWidth, 640});
        EXPECT_TRUE(off.shows("Stillwend isn't set up yet")) << off.texts();
        EXPECT_TRUE(off.shows("Finish setting up"));
        EXPECT_FALSE(off.shows("Screen time today"));
        EXPECT_TRUE(off.shows("Open Stillwend"));
        // Only the stored default changes here, not the model, so the next draw has to read it
        // again to move from the setup text to the starting one.
        world.world.defaults.setBool(MacModel::kOnboardedKey, true);
        off.draw();
        EXPECT_TRUE(off.shows("Stillwend is starting")) << off.texts();
        EXPECT_TRUE(off.shows("One moment."));
    }
    // Running without a session: idle, with statistics and the footer.
    auto w = popover();
    EXPECT_TRUE(w->shows("Nothing is blocked")) << w->texts();
    EXPECT_TRUE(w->shows("Screen time today"));
    EXPECT_TRUE(w->shows("Quit"));
    // A session: the running block; on a break: the break block.
    const Rule rule = easySession(world.wall(), "Reading");
    // The fixture's model is set by now, because popover() above went through running().
    model->commit(stateWith({rule}));
    model->refresh();
    w->draw();
    EXPECT_TRUE(w->shows("Reading")) << w->texts();
    EXPECT_TRUE(w->shows("Closed for now"));
    model->takeBreak(rule);
    w->draw();
    EXPECT_TRUE(w->shows("On a break")) << w->texts();
    EXPECT_TRUE(w->shows("Back to work now"));
}

TEST_F(MenuBarPopoverTest, GivenBackShowsOnlyAboveThirtySeconds) {
    // The two values sit on either side of the limit: exactly 30 shows no row, and 31 shows one.
    // Nothing is used today, so the whole usual time counts as given back.
    for (const double usual : {30.0, 31.0}) {
        writeUsualDays(usual);
        // Without the reset, running() would return the first round's model, which had read the
        // history with 30 seconds.
        model.reset();
        MacModel& m = running();
        ASSERT_EQ(m.givenBackToday(), usual);
        const auto rows = MenuBarPopover::stats(m);
        if (usual == 30.0) {
            EXPECT_EQ(labels(rows), (std::vector<std::string>{"Screen time today", "Focus this week"}));
        } else {
            ASSERT_EQ(labels(rows),
                      (std::vector<std::string>{"Screen time today", "Given back vs your usual", "Focus this week"}));
            // The 31 seconds read as one minute. The space is a non-breaking one, so the number
            // and its unit stay on one line, and a plain space here would not match.
            EXPECT_EQ(rows[1].value, "1\u00A0min");
            EXPECT_TRUE(rows[1].ember);
        }
    }
}

TEST_F(MenuBarPopoverTest, TheFocusRowNamesTheGoal) {
    MacModel& m = running();
    // The checks rely on the order of the rows, with screen time first and focus last, whether or
    // not the given-back row stands between them.
    EXPECT_EQ(MenuBarPopover::stats(m).back().label, "Focus this week");
    EXPECT_EQ(MenuBarPopover::stats(m).front().value, "0\u00A0min");
    AppState state = m.state();
    state.settings.goal = "Finish my thesis";
    m.commit(state);
    EXPECT_EQ(MenuBarPopover::stats(m).back().label, "Finish my thesis, this week");
    auto w = popover();
    EXPECT_TRUE(w->shows("Finish my thesis, this week")) << w->texts();
}

TEST_F(MenuBarPopoverTest, TheFooterOpensTheWindowAsItWasAndAsksToQuit) {
    auto w = popover();
    w->nav.setScreen(Screen::insights);
    // The screen was set to insights beforehand so that a footer that chose a screen of its own
    // would be noticed.
    w->click("Open Stillwend");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w->nav.screen(), Screen::insights); // the navigator is not touched
    w->click("Quit");
    EXPECT_EQ(quits, 1);

    // A block's action that names a screen shows it first.
    MenuBarPopover::openMain(&w->nav, &actions, Screen::focus);
    EXPECT_EQ(w->nav.screen(), Screen::focus);
    EXPECT_EQ(opened, 2);

    using M = ui::Modifiers;
    // The modifiers must match exactly: command with q quits, but q alone, or with shift added,
    // does not.
    EXPECT_TRUE(MenuBarPopover::isQuitShortcut(ui::KeyEvent::typed("q", M::command)));
    EXPECT_FALSE(MenuBarPopover::isQuitShortcut(ui::KeyEvent::typed("q")));
    EXPECT_FALSE(MenuBarPopover::isQuitShortcut(ui::KeyEvent::typed("q", M::command | M::shift)));
    EXPECT_FALSE(MenuBarPopover::isQuitShortcut(ui::KeyEvent::typed("w", M::command)));
}

// Builds the content by hand instead of using popover(), because it has to count the observation's
// callbacks and pass the clock readers into the environment.
TEST_F(MenuBarPopoverTest, TheClockIsReadOnlyWhileTheOpenPopoverShowsACountdown) {
    MacModel& m = running();
    m.commit(stateWith({easySession(world.wall())}));
    m.refresh();
    int rebuilds = 0;
    // The content needs the readers, which come from the observation, so the observation is made
    // first and its callback must cope with a null content. Declared earlier, this pointer also
    // outlives the observation whose callback refers to it.
    std::shared_ptr<ui::ViewWindowContent> content;
    MenuBarObservation observation(m, world.world.platform(), [&] {
        ++rebuilds;
        if (content) content->host().invalidate();
    });
    auto readers = observation.clockReaders();
    MacModel* mp = &m;
    const MenuBarActions* acts = &actions;
    AppLibrary* lib = &library;
    auto platform = world.world.platform();
    platform::Platform* p = &platform;
    content = std::make_shared<ui::ViewWindowContent>(
        ui::View(MenuBarPopover{}).environment([mp, acts, lib, p, readers](ui::Environment& e) {
            e.set<ModelKey>(mp);
            e.set<ui::PlatformKey>(p);
            e.set<MenuBarActionsKey>(acts);
            e.set<AppLibraryKey>(lib);
            e.set<ClockReadersKey>(readers);
        }));
    // Grows by 0.01 with each draw, so the time given to the content never stands still or runs
    // backwards.
    double frame = 0;
    auto show = [&](bool visible) {
        content->environmentChanged(ui::WindowEnvironment{ui::Appearance::light, false, visible, visible});
        content->draw({MenuBarPopover::kWidth, 640}, frame += 0.01);
        content->draw({MenuBarPopover::kWidth, 640}, frame += 0.01);
    };

    show(false);
    EXPECT_FALSE(observation.isTicking());
    // Read after the popover has been hidden, so that redraws caused by the switch itself are not
    // counted.
    int before = rebuilds;
    world.world.advance(3);
    EXPECT_EQ(rebuilds, before); // closed: the seconds cost the popover nothing

    show(true);
    EXPECT_TRUE(observation.isTicking());
    // Open: each second evaluates the countdown again, never the whole popover.
    const Date end = *m.status(*m.currentSession()).changesAt();
    // Taken again because opening may rebuild the popover, which is allowed. Only the three
    // seconds that follow must leave the count alone.
    before = rebuilds;
    for (int i = 0; i < 3; ++i) {
        world.world.advance(1);
        content->draw({MenuBarPopover::kWidth, 640}, frame += 0.01);
        // Worked out after the advance from the same clock the model uses, so the expected text
        // moves on with every second.
        const std::string shown = Countdown::textUntil(end, m.clock());
        EXPECT_NE(content->host().root()->find([&](const ui::Element& e) { return e.text() == shown; }), nullptr)
            << shown;
    }
    // The new text was found in the tree each time although the callback never ran, so the
    // countdown was updated without a rebuild.
    EXPECT_EQ(rebuilds, before);

    show(false);
    EXPECT_FALSE(observation.isTicking());
}

// The running session's popover in both schemes, against reference pictures.
TEST_F(MenuBarPopoverTest, RunningSessionLooks) {
    // The faces must be registered before any text is measured, since they decide the line widths
    // and the height that is taken from the content below.
    CorveFonts::registerFonts();
    MacModel& m = running();
    Rule rule = easySession(world.wall(), "Deep work");
    rule.targets.apps = {AppRule{"com.example.video", AppRule::Level::block},
                         AppRule{"com.example.chat", AppRule::Level::block}};
    rule.targets.sites = {SiteRule::wholeSite("news.example.com")};
    m.commit(stateWith({rule}));
    m.refresh();
    world.world.advance(15 * 60);

    // The environment holds plain pointers, so the platform and the navigator are made outside the
    // loop and outlive each view that uses them.
    auto platform = world.world.platform();
    platform::Platform* p = &platform;
    MacModel* mp = &m;
    const MenuBarActions* acts = &actions;
    AppLibrary* lib = &library;
    Navigator nav;
    Navigator* n = &nav;
    for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        ui::View root =
            ui::View(MenuBarPopover{}).colorScheme(scheme).environment([p, mp, acts, lib, n](ui::Environment& e) {
                e.set<ui::PlatformKey>(p);
                e.set<ModelKey>(mp);
                e.set<NavigatorKey>(n);
                e.set<MenuBarActionsKey>(acts);
                e.set<AppLibraryKey>(lib);
            });
        // The popover window's own size: the content's height at the fixed width.
        ui::ViewWindowContent content(root);
        const auto size = content.preferredSize(MenuBarPopover::kWidth);
        ASSERT_TRUE(size);
        // Rounded up so that the last row is not cut: a height of 412.3 gives a window of 413. The
        // first content only measures, and the harness draws the same root again at that size.
        ui::ViewHarness harness(root, {MenuBarPopover::kWidth, std::ceil(size->height)});
        const char* suffix = scheme == ui::ColorScheme::dark ? "dark" : "light";
        // Rendered at twice the size on a fully transparent ground, so whatever the popover leaves
        // uncovered stays transparent in the picture.
        EXPECT_TRUE(ui::testing::matchesGolden(harness.render(2, ui::Color::rgb(0, 0, 0, 0)),
                                               std::string("menubar-popover-running-") + suffix, 8, 0.01));
    }
}
