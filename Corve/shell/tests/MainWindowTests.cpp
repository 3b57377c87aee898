/*
 * Drives the main window on the simulation and checks what it shows after the model or the
 * navigator changes. A test commits a state or sets a request on the navigator, draws or advances
 * the harness, and then reads texts, the blur radius or the navigator's fields. The fixture
 * supplies a running model, and each harness brings its own navigator, so screens and requests do
 * not carry over between tests. The tests at the end need no window and check the text helpers
 * directly.
 */
#include "Corve/shell/MainWindow.hpp"

#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "kit/model/DayKey.hpp"

#include <gtest/gtest.h>

using corve::MainWindow;
using corve::Navigator;
using corve::Screen;
using corve::Sidebar;
using corve::WaitingRoomPurpose;
using namespace corve::testing;

namespace {

// The world is declared before the model and so outlives it. The model exists only from SetUp on,
// and window() dereferences it, so it cannot be called from a constructor.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { model = world.runningModel(); }
    WindowHarness window() { return WindowHarness(world.world.platform(), *model, MainWindow{}); }

    ModelWorld world;
    std::unique_ptr<corve::MacModel> model;
};

} // namespace

TEST_F(MainWindowTest, SidebarRowsChooseTheScreenAndFocusShowsTheSessionAgain) {
    auto w = window();
    for (const char* title : {"Today", "Focus", "Blocks", "Insights", "Milestones", "Settings"})
        EXPECT_TRUE(w.shows(title)) << title;
    EXPECT_TRUE(w.shows("Stillwend"));
    // A fresh model has no streak, so the count is 0, the word is plural, and the caption is the
    // one for a best that is not above the current streak.
    EXPECT_TRUE(w.shows("0"));
    EXPECT_TRUE(w.shows("days"));
    EXPECT_TRUE(w.shows("Your streak, and your best."));

    w.click("Blocks");
    EXPECT_EQ(w.nav.screen(), Screen::blocks);
    // Screen focus with no running session: the start form beside the sidebar.
    w.nav.setShowsSession(false);
    // The flag was switched off just before, so finding it on afterwards proves that the click set
    // it and that it was not merely left over.
    w.click("Focus");
    EXPECT_EQ(w.nav.screen(), Screen::focus);
    EXPECT_TRUE(w.nav.showsSession());
    EXPECT_TRUE(w.shows("Today"));
}

// The sidebar is kept while the model changes elsewhere (a rule renamed), and still follows the
// screen chosen after it.
TEST_F(MainWindowTest, AKeptSidebarStillFollowsTheScreenChosen) {
    model->commit(stateWith({easySession(world.wall())}));
    auto w = window();
    // Joins the titles of all rows marked as selected. Two marked rows would give "TodayInsights"
    // and none would give an empty string, so comparing with one title also proves that exactly
    // one row is marked.
    auto selected = [&w] {
        std::string found;
        const auto tree = w.content->accessibility();
        for (const char* title : {"Today", "Focus", "Blocks", "Insights", "Milestones", "Settings"})
            if (const auto* e = tree.find(title); e && e->traits.has(ui::AccessibilityTraits::selected)) found += title;
        return found;
    };
    EXPECT_EQ(selected(), "Today");
    auto state = model->state();
    state.rules[0].name = "Evenings";
    model->commit(state);
    w.draw();
    EXPECT_EQ(selected(), "Today");
    w.nav.setScreen(Screen::insights);
    w.draw();
    EXPECT_EQ(selected(), "Insights");
}

TEST_F(MainWindowTest, ASessionThatEndedTakesTheWholeWindowUnderAPendingWaitingRoom) {
    model->commit(stateWith({easySession(world.wall())}));
    auto w = window();
    model->setCompleted(corve::CompletedSession{model->state().rules[0], 25});
    w.draw();
    EXPECT_TRUE(w.shows("Nothing got through."));
    EXPECT_FALSE(w.shows("Milestones")) << w.texts(); // no sidebar

    // The request comes while the completed session is still set, so both texts must show: the
    // waiting room lies over the finished screen and does not replace it.
    w.nav.setWaiting(Navigator::Waiting{model->state().rules[0], WaitingRoomPurpose::takeBreak});
    w.draw();
    EXPECT_TRUE(w.shows("Nothing got through."));
    EXPECT_TRUE(w.shows("Take a breath."));
    w.advance(2);
    EXPECT_GT(w.blurRadius(), 0);

    // The card holds the input; once it is gone, "Done" clears the completed session.
    w.click("Done for now");
    EXPECT_TRUE(model->completed());
    w.key(ui::Key::escape);
    w.click("Done for now");
    EXPECT_FALSE(model->completed());
}

TEST_F(MainWindowTest, TheWaitingRoomBlursItsWindowAndEscapeGoesBack) {
    model->commit(stateWith({easySession(world.wall())}));
    auto w = window();
    EXPECT_EQ(w.blurRadius(), 0);
    w.nav.setWaiting(Navigator::Waiting{model->state().rules[0], WaitingRoomPurpose::endSession});
    w.draw();
    ASSERT_TRUE(w.shows("End the session"));
    // The blur animates in; once settled it is the full radius (half the radius as a deviation).
    w.advance(0.05);
    // Sampled 0.05 into the animation, where the blur must still be below its final value. A blur
    // that jumped straight to the end would fail the comparison further down.
    const double early = w.blurRadius();
    w.advance(3);
    EXPECT_LT(early, MainWindow::kWaitingBlur / 2);
    EXPECT_DOUBLE_EQ(w.blurRadius(), MainWindow::kWaitingBlur / 2);

    w.key(ui::Key::escape);
    EXPECT_FALSE(w.nav.waiting());
    // Escape only drops the request, so the session's rule must still be there.
    EXPECT_TRUE(model->state().rules.size() == 1);
    // The blur also animates out, so it is exactly zero only after some time has passed.
    w.advance(3);
    EXPECT_EQ(w.blurRadius(), 0);
}

TEST_F(MainWindowTest, ARequestForARuleWithoutAWaitIsClearedAtOnce) {
    model->commit(stateWith({hardcoreSession(world.wall())}));
    // This is the precondition of the case: a hardcore rule has no wait at all, so there is
    // nothing for a waiting room to count. The draw below then has to drop the request by itself.
    ASSERT_FALSE(model->waitSeconds(model->state().rules[0]));
    auto w = window();
    w.nav.setWaiting(Navigator::Waiting{model->state().rules[0], WaitingRoomPurpose::takeBreak});
    w.draw();
    EXPECT_FALSE(w.nav.waiting());
    EXPECT_FALSE(w.shows("Take a breath."));
    w.advance(3);
    EXPECT_EQ(w.blurRadius(), 0);
}

TEST_F(MainWindowTest, ProceedClearsTheRequestBeforeTheOperationAndAFailureShowsOverAClearWindow) {
    auto rule = easySession(world.wall());
    model->commit(stateWith({rule}));
    auto w = window();
    // Made before the next commit because that one empties the rules, after which there is no
    // rules[0] to take.
    auto waiting = Navigator::Waiting{model->state().rules[0], WaitingRoomPurpose::takeBreak};
    // The rule is gone by the time the user proceeds: the break is refused.
    model->commit(stateWith({}));
    // Noted at the moment the error message changes. Looking at the navigator only after the call
    // would show that the request is gone, but not that it went first.
    bool clearedFirst = false;
    auto sub = model->observe(corve::MacModel::Property::errorMessage, [&] { clearedFirst = !w.nav.waiting(); });
    w.nav.setWaiting(waiting);
    MainWindow::proceedFromWaitingRoom(w.nav, *model, waiting);
    EXPECT_FALSE(w.nav.waiting());
    if (model->errorMessage()) {
        EXPECT_TRUE(clearedFirst);
        w.draw();
        w.advance(3);
        EXPECT_TRUE(w.shows("OK"));
        EXPECT_EQ(w.blurRadius(), 0);
        w.click("OK");
        EXPECT_FALSE(model->errorMessage());
    }
}

TEST_F(MainWindowTest, ThePrimerWaitsForTheEditorAndForTheConditionToComeBack) {
    // Due from the start (a weekly session exists): not shown on the first draw.
    auto weekly = easySession(world.wall());
    // Without an end and with a schedule, the one-off session becomes a weekly one, which is what
    // makes the primer due.
    weekly.endsAt.reset();
    weekly.schedule = corve::Schedule{corve::Schedule::everyDay(), corve::TimeOfDay{9, 0}, corve::TimeOfDay{10, 0}};
    model->commit(stateWith({weekly}));
    auto w = window();
    ASSERT_TRUE(MainWindow::shouldShowPrimer(*model, world.world.defaults));
    EXPECT_FALSE(w.shows("A heads-up before each session."));

    // The editor closes while the primer is due: it shows.
    w.nav.setEditing(model->state().rules[0]);
    // This draw gives the window a frame with the editor open, so the closing that follows is a
    // change from that frame.
    w.draw();
    EXPECT_TRUE(w.shows("Edit block"));
    w.nav.setEditing(std::nullopt);
    w.draw();
    EXPECT_TRUE(w.shows("A heads-up before each session."));

    w.click("Not now");
    EXPECT_FALSE(w.shows("A heads-up before each session."));
    // Declining is remembered under the asked key, so the primer is no longer due, and the system
    // is never asked for permission.
    EXPECT_EQ(world.world.defaults.boolValue(MainWindow::kAskedKey), true);
    EXPECT_FALSE(MainWindow::shouldShowPrimer(*model, world.world.defaults));
    EXPECT_EQ(world.world.notifications.authorizationRequests, 0);
}

// The other way in: the condition is false when the window is made and turns true later, so no
// editor has to open and close before the primer shows.
TEST_F(MainWindowTest, ThePrimerComesWhenItBecomesDueWithNoEditorOpen) {
    auto w = window();
    EXPECT_FALSE(MainWindow::shouldShowPrimer(*model, world.world.defaults));
    auto weekly = easySession(world.wall());
    weekly.endsAt.reset();
    weekly.schedule = corve::Schedule{corve::Schedule::everyDay(), corve::TimeOfDay{9, 0}, corve::TimeOfDay{10, 0}};
    model->commit(stateWith({weekly}));
    w.draw();
    EXPECT_TRUE(w.shows("A heads-up before each session."));
}

TEST_F(MainWindowTest, BreaksCountOnlyOnTheModelsDay) {
    auto rule = easySession(world.wall());
    auto state = stateWith({rule});
    // Taken from the model's clock and the engine's calendar, since the simulated day need not be
    // the machine's.
    const corve::DayKey today(model->now(), model->engine().calendar);
    // Three breaks taken today count as 3. The same three on a day in 2001 count as 0, and so do
    // two breaks with no day recorded.
    for (const auto& [day, taken, expected] : std::vector<std::tuple<std::optional<corve::DayKey>, int, int>>{
             {today, 3, 3}, {corve::DayKey(2001, 1, 1), 3, 0}, {std::nullopt, 2, 0}}) {
        corve::RuleState rs;
        rs.breaksTaken = taken;
        rs.breaksDay = day;
        state.states[rule.id] = rs;
        model->commit(state);
        EXPECT_EQ(MainWindow::breaksTakenToday(*model, rule), expected);
    }
}

TEST(MainWindowTexts, StreakCaptionAndDayWord) {
    EXPECT_EQ(Sidebar::dayWord(1), "day");
    EXPECT_EQ(Sidebar::dayWord(0), "days");
    EXPECT_EQ(Sidebar::dayWord(2), "days");
    // The best is named only when it is above the current streak: 4 and 4 give the plain caption,
    // while 2 and 9 name the 9.
    EXPECT_EQ(Sidebar::streakCaption(0, 0), "Your streak, and your best.");
    EXPECT_EQ(Sidebar::streakCaption(4, 4), "Your streak, and your best.");
    EXPECT_EQ(Sidebar::streakCaption(2, 9), "Your streak. Best is 9.");
}

TEST(MainWindowTexts, TheNameCircleShowsTheFirstCharacterWhole) {
    // The cases rule out shortcuts: taking one byte would cut É, which has two, and taking one
    // code point would lose the combining accent or the skin tone. The waving hand is eight bytes
    // in two code points. A hex escape in C++ runs on over following hex digits, so a new name
    // with a letter from a to f right after an escape must be split into two literals.
    const struct {
        const char* name;
        const char* initial;
    } cases[] = {
        {"Ada", "A"},
        {"\xC3\x89lodie", "\xC3\x89"},   // É, one code point
        {"E\xCC\x81lodie", "E\xCC\x81"}, // E and a combining acute: one character
        {"\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD Sam",
         "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"},     // a waving hand with its skin tone
        {"\xD0\x90\xD0\xBD\xD1\x8F", "\xD0\x90"}, // Аня
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Sidebar::nameInitial(c.name), c.initial) << c.name;
}

TEST(MainWindowTexts, DateLineInEnglishAndGerman) {
    // 2026-03-05 14:07 UTC, a Thursday.
    const auto date = corve::Date::fromUnix(1772719620);
    // The moment is 15:07 in Berlin, still the same Thursday. The day comes before the month in
    // en_US too, although that locale's usual order is month first.
    EXPECT_EQ(corve::DateLine::dateText(date, "en_US", "Europe/Berlin"), "Thu 5 Mar");
    EXPECT_EQ(corve::DateLine::dateText(date, "de_DE", "Europe/Berlin"), "Do. 5 März");
}
