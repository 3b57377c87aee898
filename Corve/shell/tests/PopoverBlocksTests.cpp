// The popover's state blocks: the next start, the quick sessions, what a running session names and
// offers, and the break with its ordinal, bar and way back to work.

#include "Corve/shell/MenuBarBlocks.hpp"

#include "Corve/shell/tests/MenuBarFixture.hpp"
#include "kit/engine/StatusTexts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::testing;

namespace {

// Builds each block in a popover over the fixture's model and records the screens that the blocks
// ask the main window to open.
class PopoverBlocks : public MenuBarFixture {
protected:
    // A weekly session every day from `hour`:00 for an hour.
    static Rule weekly(std::string name, std::int64_t hour) {
        // Starts from a one-off session and clears its start and end, so that only the schedule
        // decides when the rule runs.
        Rule rule = easySession(Date(), std::move(name));
        rule.endsAt.reset();
        rule.startedAt.reset();
        // The end is simply the next hour, so the hour has to leave room for it on the same day;
        // the latest used here is 22, ending at 23:00.
        rule.schedule = Schedule{Schedule::everyDay(), TimeOfDay{hour, 0}, TimeOfDay{hour + 1, 0}};
        return rule;
    }

    // Returns the callback that the blocks take for opening the main window. It captures the
    // fixture and appends each request in order; an empty optional means the window was asked for
    // without a particular screen.
    OpenMain recorder() {
        return [this](std::optional<Screen> screen) { openedOn.push_back(screen); };
    }

    std::vector<std::optional<Screen>> openedOn;
};

} // namespace

TEST_F(PopoverBlocks, NextStart) {
    struct Case {
        const char* what;
        std::vector<Rule> rules;
        std::optional<std::string> expected; // the rule named, none: no line
        std::optional<std::string> at;       // its start as hh:mm
    };
    Rule paused = weekly("Paused", 21);
    // The schedule would match at 21:00, so the endless pause alone has to keep this rule from
    // being named.
    paused.pausedUntil = Date::distantFuture();
    Rule disabled = weekly("Disabled", 21);
    disabled.isEnabled = false;
    // Starting at 09:00: tomorrow's window is 23 hours away; at 09:00 the day after, beyond a day.
    const std::vector<Case> cases{
        {"earliest of two", {weekly("Late", 22), weekly("Early", 21)}, "Early", "21:00"},
        {"a tie keeps the first", {weekly("First", 21), weekly("Second", 21)}, "First", "21:00"},
        {"within a day, tomorrow", {weekly("Morning", 9)}, "Morning", "09:00"},
        {"paused or disabled", {paused, disabled}, std::nullopt, std::nullopt},
        {"none", {}, std::nullopt, std::nullopt},
    };
    MacModel& m = running();
    for (const auto& c : cases) {
        m.commit(stateWith(c.rules));
        // Refreshes after the commit so that the model's current time and state are up to date
        // before the block asks for the next start.
        m.refresh();
        const auto next = IdleBlock::nextStart(m);
        ASSERT_EQ(next.has_value(), c.expected.has_value()) << c.what;
        if (!next) continue;
        EXPECT_EQ(next->rule.name, *c.expected) << c.what;
        EXPECT_EQ(hhmm(next->start), *c.at) << c.what;
    }

    // Beyond a day: a session only on the weekday before today starts six days on.
    Rule weekday = weekly("Mondays", 9);
    // The weekly slot has just passed, so the next one is six days off and outside the one-day
    // horizon, although the rule is enabled and not paused.
    weekday.schedule->days = {2};
    m.commit(stateWith({weekday}));
    EXPECT_FALSE(IdleBlock::nextStart(m));

    // The idle block's second line names it, the time in its own run.
    m.commit(stateWith({weekly("Evening", 21)}));
    auto w = popover(IdleBlock{recorder()});
    // Asserts on the joined text, since the name and the time are drawn as separate runs.
    EXPECT_TRUE(w->shows("Evening starts at 21:00")) << w->texts();
}

TEST_F(PopoverBlocks, AQuickTileWithoutRememberedTargetsOpensTheFocusScreen) {
    MacModel& m = running();
    // Kept for comparison: with no targets remembered, a tile must only open the focus screen and
    // leave the state as it was, with no haptic either.
    const AppState before = m.state();
    auto w = popover(IdleBlock{recorder()});
    w->click("50");
    EXPECT_EQ(openedOn, std::vector<std::optional<Screen>>{Screen::focus});
    EXPECT_EQ(m.state(), before);
    EXPECT_TRUE(world.world.haptics.performed.empty());
}

TEST_F(PopoverBlocks, AQuickTileStartsAnEasyFocusSessionAndRemembersTheChoice) {
    MacModel& m = running();
    AppState state = m.state();
    state.settings.lastTargets.apps.push_back(AppRule{"com.example.video", AppRule::Level::block});
    // A sound name the app does not know: it must neither reach the new rule nor stay in the
    // settings, so both are expected to be empty further down.
    state.settings.lastSoundscape = "no such sound";
    m.commit(state);

    auto w = popover(IdleBlock{recorder()});
    w->click("25");
    EXPECT_TRUE(openedOn.empty());
    ASSERT_EQ(m.state().rules.size(), 1u);
    const Rule& rule = m.state().rules[0];
    EXPECT_EQ(rule.name, "Focus");
    EXPECT_EQ(rule.difficulty, Difficulty::easy);
    EXPECT_FALSE(rule.allowOnly);
    EXPECT_FALSE(rule.blockAdult);
    EXPECT_EQ(rule.soundscape, std::nullopt);
    // The remembered targets are copied to the session unchanged, and the settings keep them for
    // the next tile.
    EXPECT_EQ(rule.targets, state.settings.lastTargets);
    // The tile's number is minutes: 25 gives an end 1500 seconds after the simulated time.
    EXPECT_EQ(rule.endsAt, world.wall().adding(25 * 60));
    const Settings& remembered = m.state().settings;
    EXPECT_EQ(remembered.lastFocusMinutes, 25);
    EXPECT_EQ(remembered.lastFocusDifficulty, Difficulty::easy);
    EXPECT_EQ(remembered.lastBlockAdult, false);
    EXPECT_EQ(remembered.lastSoundscape, std::nullopt);
    EXPECT_EQ(remembered.lastTargets, state.settings.lastTargets);
    EXPECT_EQ(world.world.haptics.performed, std::vector{platform::HapticPattern::levelChange});
    // The new session is current: the popover switches to it by itself.
    ASSERT_TRUE(m.currentSession());
    EXPECT_EQ(m.currentSession()->id, rule.id);
    // The next step takes it for a start, not for a session that ended.
    world.world.advance(1);
    // Neither count may move: a step that mistook the new session for one that had just ended
    // would add to kept or broken blocks.
    EXPECT_EQ(m.usage().blocksKept + m.usage().blocksBroken, 0);
}

// Works through the heading and the list of names. A blocking rule names only fully blocked apps
// and the sites, while an allow-only rule names every app whatever its level. At most three names
// are written out: a, b, c, d.example and e.example make five, so the last two become a count. The
// count is joined by non-breaking spaces so that it does not split across lines.
TEST_F(PopoverBlocks, WhatARunningSessionNames) {
    auto app = [](const char* id, AppRule::Level level) { return AppRule{id, level}; };
    struct Case {
        const char* what;
        bool allowOnly;
        std::vector<AppRule> apps;
        std::vector<std::string> sites;
        std::string heading;
        std::string names;
    };
    const std::string nbsp = "\u00A0";
    const std::vector<Case> cases{
        {"limit and links-only apps unnamed",
         false,
         {app("a.block", AppRule::Level::block), app("b.limit", AppRule::Level::limit),
          app("c.links", AppRule::Level::linksOnly)},
         {"news.example.com"},
         "Closed for now",
         "a.block and news.example.com"},
        {"allow-only names every app",
         true,
         {app("a.block", AppRule::Level::block), app("c.links", AppRule::Level::linksOnly)},
         {},
         "Open for now",
         "a.block and c.links"},
        {"more than three",
         false,
         {app("a", AppRule::Level::block), app("b", AppRule::Level::block), app("c", AppRule::Level::block)},
         {"d.example", "e.example"},
         "Closed for now",
         "a, b, c and" + nbsp + "2" + nbsp + "more"},
        {"nothing named",
         false,
         {app("c.links", AppRule::Level::linksOnly)},
         {},
         "Closed for now",
         "Nothing picked yet"},
    };
    for (const auto& c : cases) {
        Rule rule = easySession(world.wall());
        rule.allowOnly = c.allowOnly;
        rule.targets.apps = c.apps;
        // The session helper may bring sites of its own, so the list is emptied before the case's
        // sites go in.
        rule.targets.sites.clear();
        for (const auto& site : c.sites) rule.targets.sites.push_back(SiteRule::wholeSite(site));
        EXPECT_EQ(StillwendBlock::heading(rule), c.heading) << c.what;
        EXPECT_EQ(StillwendBlock::names(rule, library), c.names) << c.what;
    }
}

TEST_F(PopoverBlocks, ARunningSessionOffersABreakOrTheHardcoreLine) {
    MacModel& m = running();
    // Hardcore: the line and no buttons.
    const Rule hard = hardcoreSession(world.wall());
    m.commit(stateWith({hard}));
    m.refresh();
    {
        // Each popover lives in its own scope, so it is gone before the model gets another rule.
        auto w = popover(StillwendBlock{hard, recorder()});
        EXPECT_TRUE(w->shows("Hardcore. No breaks until it ends.")) << w->texts();
        EXPECT_FALSE(w->shows("Take a break"));
        EXPECT_FALSE(w->shows("End session"));
        // The session lasts an hour from the simulated 10:00, so the countdown reads a full hour
        // and the end is 11:00.
        EXPECT_TRUE(w->shows("1:00:00"));
        EXPECT_TRUE(w->shows("until 11:00"));
    }

    // Harder with a break behind it: the button shows the wait.
    Rule harder = easySession(world.wall(), "Writing");
    harder.difficulty = Difficulty::harder;
    m.commit(stateWith({harder}));
    m.refresh();
    // The wait is optional: the first break of the day may come without one, so the text is only
    // checked when there is a wait.
    const auto wait = m.waitSeconds(harder);
    {
        auto w = popover(StillwendBlock{harder, recorder()});
        EXPECT_TRUE(w->shows("Take a break")) << w->texts();
        if (wait) {
            EXPECT_TRUE(w->shows(Countdown::textSeconds(*wait) + " wait")) << w->texts();
        }
    }
    m.takeBreak(harder);
    // Six minutes carry the clock past the end of the break, which the assertion below confirms
    // before the next wait is read.
    world.world.advance(6 * 60);
    ASSERT_FALSE(MenuBarLabel::onBreak(m));
    const auto later = m.waitSeconds(harder);
    ASSERT_TRUE(later) << "a second break of the day waits";
    auto w = popover(StillwendBlock{harder, recorder()});
    EXPECT_TRUE(w->shows(Countdown::textSeconds(*later) + " wait")) << w->texts();

    // The buttons only ask for the waiting room; nothing changes in the state.
    const AppState before = m.state();
    w->click("Take a break");
    ASSERT_TRUE(w->nav.waiting());
    EXPECT_EQ(w->nav.waiting()->purpose, WaitingRoomPurpose::takeBreak);
    EXPECT_EQ(w->nav.waiting()->rule.id, harder.id);
    w->click("End session");
    EXPECT_EQ(w->nav.waiting()->purpose, WaitingRoomPurpose::endSession);
    // Both buttons bring up the main window without choosing a screen, because the waiting room is
    // shown through the navigator.
    EXPECT_EQ(openedOn, (std::vector<std::optional<Screen>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(m.state(), before);
}

TEST_F(PopoverBlocks, Progress) {
    MacModel& m = running();
    const Rule oneOff = easySession(world.wall()); // an hour from now
    // The session runs for 60 minutes from now, and 15 of them have passed: 15 / 60 = 0.25.
    EXPECT_DOUBLE_EQ(StillwendBlock::progress(m, oneOff, world.wall().adding(15 * 60)), 0.25);
    const Rule scheduled = weekly("Morning", 9); // 09:00-10:00; now is 10:00, outside
    EXPECT_EQ(StillwendBlock::progress(m, scheduled, world.wall()), 0);
    // A quarter of an hour before 10:00 is 09:45, which is 45 minutes into the 09:00 window: 45 /
    // 60 = 0.75. At 10:00 itself the window is over and the progress is 0.
    EXPECT_DOUBLE_EQ(StillwendBlock::progress(m, scheduled, world.wall().adding(-15 * 60)), 0.75);
}

TEST_F(PopoverBlocks, BreakOrdinalsAndBar) {
    const std::vector<std::pair<std::int64_t, std::string>> ordinals{
        {1, "First break"}, {2, "Second break"}, {5, "Fifth break"}, {6, "Break 6"}, {0, "Break 0"}};
    for (const auto& [n, text] : ordinals) EXPECT_EQ(BreakBlock::ordinal(n), text) << n;

    const Date at = world.wall();
    // The bar shows the share of the break already used: five minutes are 300 seconds, and with
    // 150 left it is (300 - 150) / 300 = 0.5. Ten seconds past the end gives 310 / 300, so the
    // value is not capped at 1.
    EXPECT_DOUBLE_EQ(BreakBlock::fraction(at.adding(150), at, 5), 0.5);
    EXPECT_DOUBLE_EQ(BreakBlock::fraction(at.adding(300), at, 5), 0);
    EXPECT_DOUBLE_EQ(BreakBlock::fraction(at.adding(-10), at, 5), 1 + 10.0 / 300);
    // No length to divide by: an empty bar, nothing fails.
    for (const std::int64_t minutes : {std::int64_t(0), std::int64_t(-5)})
        EXPECT_EQ(BreakBlock::fraction(at.adding(150), at, minutes), 0) << minutes;
    // The smallest 64-bit number cannot be multiplied by 60 without overflowing, so the length has
    // to be rejected before any arithmetic.
    EXPECT_EQ(BreakBlock::fraction(at.adding(150), at, std::numeric_limits<std::int64_t>::min()), 0);
}

TEST_F(PopoverBlocks, TheBreakBlockAndBackToWork) {
    MacModel& m = running();
    const Rule rule = easySession(world.wall(), "Reading");
    m.commit(stateWith({rule}));
    // The break is taken while the length setting is still usable; the zero is stored only
    // afterwards, so the break itself has a real end.
    m.takeBreak(rule);
    // A stored zero afterwards: the bar has no length to divide by, and nothing fails.
    AppState state = m.state();
    state.settings.breakMinutes = 0;
    m.commit(state);
    // During a break the next change of status is its end, and that is the time the block promises
    // in its text.
    const auto until = m.status(rule).changesAt();
    ASSERT_TRUE(until);
    auto w = popover(BreakBlock{rule, *until});
    EXPECT_TRUE(w->shows("On a break")) << w->texts();
    EXPECT_TRUE(w->shows("First break"));
    EXPECT_TRUE(w->shows("Everything is open. Reading closes the door again at " + hhmm(*until) + ", on its own."))
        << w->texts();

    // At once, with no waiting room.
    w->click("Back to work now");
    EXPECT_FALSE(MenuBarLabel::onBreak(m));
    // Ending the break is not enough: the same rule has to be blocking again straight away, and no
    // waiting room may have been requested.
    EXPECT_TRUE(m.status(rule).isBlocking());
    EXPECT_FALSE(w->nav.waiting());
}

TEST_F(PopoverBlocks, OffBlockCopyAndButton) {
    EXPECT_EQ(OffBlock::copy(false), (OffBlock::Copy{"Stillwend isn't set up yet",
                                                     "Finish setting up to start blocking.", "Finish setting up"}));
    // The flag tells the two reasons for being off apart: setup not finished, or setup done and
    // the app still starting.
    EXPECT_EQ(OffBlock::copy(true), (OffBlock::Copy{"Stillwend is starting", "One moment.", "Open Stillwend"}));
    auto w = popover(OffBlock{recorder(), false});
    w->click("Finish setting up");
    // The button asks for the main window without naming a screen.
    EXPECT_EQ(openedOn, std::vector<std::optional<Screen>>{std::nullopt});
}
