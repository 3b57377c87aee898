// The today screen's decisions as tables: the greeting, the now-line, the coming-up rows, the
// stats sentences and figures, the counted targets, the quick start on a model, the most used.

#include "Corve/dashboard/TodayCards.hpp"
#include "Corve/dashboard/TodayLists.hpp"
#include "Corve/dashboard/TodayView.hpp"
#include "Corve/dashboard/tests/TodayFixture.hpp"
#include "Corve/shell/Navigator.hpp"
#include "kit/engine/History.hpp"
#include "kit/engine/StatusTexts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

// Calls the decision functions behind the today screen directly and compares the texts, rows and
// figures they return, without drawing a window. Tests that need a model open one at a chosen time
// on a fixed Monday, then move its clock or commit a changed copy of its state. Such commits have
// to follow open, because open puts a new model in place. Engine facts that a rule does not carry,
// such as a limit reached or a session stopped, enter that way. The quick start tests also watch
// in which order commit and navigation happen. The constant below is the non-breaking space that
// holds words of the expected sentences together.
const std::string nb = "\u00A0";

class Today : public TodayFixture {};

// The cases stand on both sides of the two boundaries: 11:59 is still morning and 12:00 afternoon,
// 17:59 still afternoon and 18:00 evening. Half past midnight is morning again, so the evening
// ends with the date. Without a name the comma goes as well.
TEST_F(Today, GreetingFollowsTheHourOfNowAndTheFirstName) {
    struct Case {
        int hour, minute;
        std::optional<std::string> name;
        const char* expected;
    };
    const std::vector<Case> cases{
        {11, 59, std::nullopt, "Good morning."}, {12, 0, "Ada", "Good afternoon, Ada."},
        {17, 59, "Ada", "Good afternoon, Ada."}, {18, 0, std::nullopt, "Good evening."},
        {0, 30, "Ada", "Good morning, Ada."},    {23, 59, "Ada", "Good evening, Ada."},
    };
    open(at(9, 0), {});
    for (const Case& c : cases) {
        // The name changes after the model was opened, so the greeting has to read it at the time
        // of the call.
        firstName = c.name;
        moveTo(at(c.hour, c.minute));
        EXPECT_EQ(TodayView::greeting(*model), c.expected) << c.hour << ":" << c.minute;
    }
}

// The line looks for a session that starts after now on today's date and passes over limits,
// disabled rules and paused ones. With no candidate the second sentence is dropped. Two sessions
// starting at 14:00 are told apart by their stored position, not by their length.
TEST_F(Today, NowLineNamesTheEarliestSessionStartingLaterToday) {
    Rule paused = session("Paused", {14, 0}, {15, 0});
    // Midnight two days on, so the pause covers the whole 14:00 window of today.
    paused.pausedUntil = at(0, 0, 2);
    Rule disabled = session("Disabled", {13, 0}, {15, 0});
    disabled.isEnabled = false;
    Rule usedUp = limit("Chat", RuleKind::timeLimit);
    struct Case {
        const char* what;
        std::vector<Rule> rules;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"late tonight", {session("Late", {23, 30}, {23, 45})}, "Nothing is blocked right now. Late starts at 23:30."},
        // Tuesday 00:15 lies within a day of now but not on today's date.
        {"after midnight", {session("Night", {0, 15}, {1, 0}, {3})}, "Nothing is blocked right now."},
        {"earliest wins",
         {session("Later", {16, 0}, {17, 0}), session("Sooner", {14, 0}, {15, 0})},
         "Nothing is blocked right now. Sooner starts at 14:00."},
        {"tie: first stored",
         {session("First", {14, 0}, {15, 0}), session("Second", {14, 0}, {16, 0})},
         "Nothing is blocked right now. First starts at 14:00."},
        {"disabled and paused are never named",
         {disabled, paused, session("Evening", {19, 0}, {20, 0})},
         "Nothing is blocked right now. Evening starts at 19:00."},
        {"limits are never named", {usedUp, limit("News", RuleKind::openLimit)}, "Nothing is blocked right now."},
    };
    for (const Case& c : cases) {
        // Opening anew for each case keeps the used-up mark committed below from reaching the next
        // one.
        open(at(10, 0), c.rules);
        // front() needs a rule to look at, so a new case must hold at least one.
        if (c.rules.front().kind == RuleKind::timeLimit) {
            // The time limit is used up: blocking now, and the line still says nothing is blocked.
            AppState state = model->state();
            state.states[stored("Chat").id].limitReachedDay = DayKey(model->now(), berlin);
            model->commit(state);
            // Asserted before the text, because the sentence would read the same if the limit were
            // not blocking.
            ASSERT_EQ(model->status(stored("Chat")).kind, RuleStatus::Kind::blocking);
        }
        EXPECT_EQ(plain(TodayView::nowLineRuns(*model)), c.expected) << c.what;
    }
}

// The chip of a session row as one text.
std::string chipText(const TodayRow& row) {
    // There is no default, so a compiler that warns about unhandled enumerators will point here
    // when a chip is added. The return after the switch covers values outside the enumeration.
    switch (row.chip) {
    case TodayRow::Chip::now: return "Now";
    case TodayRow::Chip::tonight: return "Tonight";
    case TodayRow::Chip::usedUp: return "Used up";
    case TodayRow::Chip::later: return row.value;
    case TodayRow::Chip::timeLeft:
    case TodayRow::Chip::opensLeft: return row.value + " left";
    }
    return {};
}

// Up to 180 minutes ahead the chip counts down; beyond that it says Tonight. Seconds are dropped:
// at 18:00:30 there are 59.5 minutes left and the chip says 59. The lowest count is one minute, so
// 30 seconds before the start it reads 1 and not 0.
TEST_F(Today, ASessionLaterTodayReadsTonightOrInSoManyMinutes) {
    struct Case {
        Date now;
        const char* chip;
    };
    const std::vector<Case> cases{
        {at(15, 0), "Tonight"},
        {at(17, 30), "in 1\u00A0hr 30\u00A0min"},
        {at(18, 10), "in 50\u00A0min"},
        {at(18, 59, 0, 30), "in 1\u00A0min"}, // 30 s before the start
        {at(15, 59), "Tonight"},              // 181 minutes ahead
        {at(16, 0), "in 3\u00A0hr"},          // 180: not yet "Tonight"
        // Whole minutes left from now, not from the start of now's minute.
        {at(18, 0), "in 1\u00A0hr"},
        {at(18, 0, 0, 30), "in 59\u00A0min"},
        {at(18, 0, 0, 59), "in 59\u00A0min"},
    };
    open(at(15, 0), {session("Evening", {19, 0}, {21, 0})});
    for (const Case& c : cases) {
        moveTo(c.now);
        const auto rows = todayRows(*model);
        // The row is indexed next, so a wrong count has to end the test here.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].time, "19:00\u201321:00");
        EXPECT_EQ(rows[0].kind, "Session, Harder");
        EXPECT_EQ(chipText(rows[0]), c.chip) << hhmm(c.now);
    }
}

// A is stored second but starts first, at 09:00, and leads the list. The limits follow in stored
// order, then the remaining sessions by start, where B and C tie at 14:00 and keep their stored
// order. Limits therefore stand between sessions, which a plain sort by time would not give.
TEST_F(Today, RowsKeepTheEarliestSessionFirstThenLimitsThenTheOtherSessions) {
    // Stored: B (14:00), A (09:00), L1, L2, C (14:00, after B).
    open(at(8, 0), {session("B", {14, 0}, {15, 0}), session("A", {9, 0}, {10, 0}), limit("L1", RuleKind::timeLimit),
                    limit("L2", RuleKind::openLimit), session("C", {14, 0}, {16, 0})});
    std::vector<std::string> names;
    for (const TodayRow& row : todayRows(*model)) names.push_back(row.rule.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "L1", "L2", "B", "C"}));
}

// Just after midnight a running window can belong to yesterday's date: Overnight began at 23:00
// and lasts until 01:00. Tomorrow opens exactly 24 hours from now, on the next date, and so stays
// out of the list.
TEST_F(Today, WhichBlocksAreRowsAtHalfPastMidnight) {
    Rule stopped = session("Stopped", {0, 0}, {2, 0});
    Rule paused = session("Paused", {0, 0}, {3, 0});
    paused.pausedUntil = at(12, 0);
    Rule focus = Rule::blockNow("Focus", 60, Difficulty::easy, {}, std::nullopt, at(0, 30));
    open(at(0, 30), {session("Overnight", {23, 0}, {1, 0}), session("Tomorrow", {0, 30}, {1, 0}, {3}), stopped, paused,
                     focus, Rule::blockNow("Reading", 30, Difficulty::easy, {}, std::nullopt, at(0, 30))});
    AppState state = model->state();
    // A stop is kept in the engine's state under the rule's id, not in the rule. It lasts until
    // 02:00, the end of the window, so nothing of that window is left to show.
    state.states[stored("Stopped").id].suspendedUntil = at(2, 0);
    model->commit(state);

    const auto rows = todayRows(*model);
    ASSERT_EQ(rows.size(), 1u) << "begun yesterday and running: the only row";
    EXPECT_EQ(rows[0].rule.name, "Overnight");
    EXPECT_EQ(rows[0].time, "23:00\u201301:00");
    EXPECT_EQ(chipText(rows[0]), "Now");
    // Not rows: a window starting tomorrow, windows begun while paused or stopped (neither running
    // nor coming up), and one-off sessions, current or not.
    ASSERT_TRUE(model->currentSession());
    // The current session and the list are separate answers: Focus is current without being a row.
    // It ends at 01:30, while Overnight and Reading both end at 01:00.
    EXPECT_EQ(model->currentSession()->name, "Focus");
}

// The rule gets a single row although two of its windows matter. At 01:00 the next start is 21
// hours away, far past the 180 minutes that count down, so the chip says Tonight even while the
// block is holding.
TEST_F(Today, ANightlyBlockHoldingNowListsItsWindowLaterToday) {
    // Held since 22:00 yesterday, and again from 22:00 tonight: the list shows tonight's window.
    open(at(1, 0), {session("Nightly", {22, 0}, {6, 0})});
    ASSERT_TRUE(model->currentSession());
    auto rows = todayRows(*model);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rule.name, "Nightly");
    EXPECT_EQ(rows[0].time, "22:00\u201306:00");
    EXPECT_EQ(chipText(rows[0]), "Tonight");
    // Held since 22:00 today, its next window tomorrow's: listed as holding now.
    moveTo(at(22, 30));
    rows = todayRows(*model);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].time, "22:00\u201306:00");
    EXPECT_EQ(chipText(rows[0]), "Now");
}

// A time limit subtracts the day's usage, here 30 - 12 = 18 minutes. An open limit subtracts the
// opens counted in the engine's state, 3 - 1 = 2. A count dated another day is ignored, so
// yesterday's 2 opens still leave 3 today.
TEST_F(Today, LimitChipsFollowUsageAndTheEngine) {
    Usage today(DayKey(at(10, 0), berlin));
    today.apps["com.example.game"] = 12 * 60;
    Rule paused = limit("Paused", RuleKind::timeLimit);
    // Tomorrow's midnight, so the pause covers the rest of today.
    paused.pausedUntil = at(0, 0, 1);
    // Weekend applies on days 1 and 7, Sunday and Saturday, and is off on this Monday.
    open(at(10, 0),
         {limit("Games", RuleKind::timeLimit), limit("Opens", RuleKind::openLimit),
          limit("Yesterday", RuleKind::openLimit), paused, limit("Weekend", RuleKind::timeLimit, 30, 3, {1, 7})},
         today);
    AppState state = model->state();
    state.states[stored("Opens").id].opensUsed = 1;
    state.states[stored("Opens").id].opensDay = DayKey(at(10, 0), berlin);
    state.states[stored("Yesterday").id].opensUsed = 2;
    state.states[stored("Yesterday").id].opensDay = DayKey(at(10, 0, -1), berlin);
    model->commit(state);

    auto rows = todayRows(*model);
    ASSERT_EQ(rows.size(), 3u) << "paused and off limits are left out";
    EXPECT_EQ(chipText(rows[0]), "18\u00A0min left");
    EXPECT_EQ(rows[0].kind, "Time Limit, 30\u00A0min a day");
    EXPECT_TRUE(rows[0].allDay);
    EXPECT_EQ(rows[0].time, "");
    EXPECT_EQ(chipText(rows[1]), "2 left");
    EXPECT_EQ(rows[1].kind, "Open Limit, 3 opens a day");
    EXPECT_EQ(chipText(rows[2]), "3 left");

    state = model->state();
    // Usage stays at 12 of 30 minutes, so the chip changes on the engine's mark alone and not on
    // the arithmetic.
    state.states[stored("Games").id].limitReachedDay = DayKey(at(10, 0), berlin);
    model->commit(state);
    EXPECT_EQ(chipText(todayRows(*model)[0]), "Used up");
}

// Blocks that ended early choose the sentence first, then kept ones, then a running one; with one
// kept and one broken, just the early end is told. The comparison is today's score minus
// yesterday's, 60 - 55 for up 5 and 60 - 67 for down 7, and is dropped when yesterday's is
// unknown. The sentence about a first running block leaves it out too, although yesterday's 40 is
// known there.
TEST_F(Today, ScoreNoteByTheDaysBlocksAndYesterday) {
    struct Case {
        std::int64_t kept, broken;
        bool running;
        std::int64_t score;
        std::optional<std::int64_t> yesterday;
        std::string expected;
    };
    const std::vector<Case> cases{
        {0, 3, false, 50, std::nullopt, "3 blocks ended early."},
        {1, 1, false, 60, 55, "One block ended early. Up" + nb + "5" + nb + "on" + nb + "yesterday."},
        {2, 0, false, 60, 60, "Kept both blocks so far. Same" + nb + "as" + nb + "yesterday."},
        {1, 0, false, 60, 67, "Kept your block so far. Down" + nb + "7" + nb + "on" + nb + "yesterday."},
        {0, 0, true, 60, 40, "One block so far, and you're keeping it."},
        {0, 0, false, 60, 40, "No blocks have ended yet today. Up" + nb + "20" + nb + "on" + nb + "yesterday."},
        {4, 0, true, 90, 90, "Kept all 4 blocks so far. Same" + nb + "as" + nb + "yesterday."},
        {1, 0, true, 60, std::nullopt, "Kept your block so far."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatsRow::scoreNote(c.kept, c.broken, c.running, c.score, c.yesterday), c.expected) << c.expected;
}

// Sentence and figure change at different values. A gain begins at 30 seconds, which rounds to 1
// minute, while -30 still reads as usual and shows its minute without a sign; at -31 the minus
// appears. The stronger sentence begins at 3000 seconds, yet 2999 already rounds to the same 50
// minutes.
TEST_F(Today, GivenBackSentenceAndFigureAtTheirThresholds) {
    using Figure = StatsRow::GivenBackFigure;
    using Parts = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::optional<double> g;
        const char* note;
        Figure figure;
    };
    // Ordered comparisons with a NaN are false, so neither a gain nor a loss may be concluded from
    // it. It has to end as the usual sentence with 0 min.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {std::nullopt, "Stillwend compares today with your usual once it knows you.",
         Figure{Parts{{"1", "days to go"}}, "", false, false}},
        {29.9, "About your usual so far.", Figure{Parts{{"0", "min"}}, "", false, true}},
        {30, "Time back for your thesis.", Figure{Parts{{"1", "min"}}, "", true, true}},
        {2999, "Time back for your thesis.", Figure{Parts{{"50", "min"}}, "", true, true}},
        {3000, "Enough for a real session on your thesis.", Figure{Parts{{"50", "min"}}, "", true, true}},
        {-30, "About your usual so far.", Figure{Parts{{"1", "min"}}, "", false, true}},
        {-31, "A heavier day than usual. Tomorrow is new.", Figure{Parts{{"1", "min"}}, "\u2212", false, true}},
        {-5400, "A heavier day than usual. Tomorrow is new.",
         Figure{Parts{{"1", "hr"}, {"30", "min"}}, "\u2212", false, true}},
        {nan, "About your usual so far.", Figure{Parts{{"0", "min"}}, "", false, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatsRow::givenBackNote(c.g, "your thesis"), c.note) << (c.g ? *c.g : -1);
        // The 1 is the number of days to go and appears in the figure just where there is no value
        // to show.
        EXPECT_EQ(StatsRow::givenBackFigure(c.g, 1), c.figure) << (c.g ? *c.g : -1);
    }
    EXPECT_EQ(StatsRow::screenTimeNote(std::nullopt), "Stillwend learns your usual over your first 3 days.");
    // 7800 seconds are 7200 for two hours and 600 for ten minutes.
    EXPECT_EQ(StatsRow::screenTimeNote(7800.0), "Your usual by now is 2\u00A0hr 10\u00A0min.");
}

// A usual needs three recorded days. With two, both sentences still speak of learning and one day
// is to go; with the third, they are worked out from the recorded time.
TEST_F(Today, StatsFromTheModelBeforeAndAfterAUsualExists) {
    // Two earlier days with app time: no usual yet, one day to go.
    const DayKey day(at(10, 0), berlin);
    History history;
    for (int back = 2; back >= 1; --back) {
        Usage earlier(day.adding(-back, berlin));
        earlier.apps["com.example.editor"] = 3600;
        // The use lies in the hour from 08:00, which is over at 10:00, so it counts in full
        // towards the usual by now.
        earlier.hourly[8] = 3600;
        history.record(earlier, berlin);
    }
    open(at(10, 0), {}, std::nullopt, history);
    EXPECT_EQ(StatsRow::screenTimeNote(*model), "Stillwend learns your usual over your first 3 days.");
    EXPECT_EQ(StatsRow::givenBackNote(*model), "Stillwend compares today with your usual once it knows you.");
    EXPECT_EQ(model->history().daysUntilUsual(model->usage().day), 1);

    // A third day, and a goal without a usable phrase.
    Usage third(day.adding(-3, berlin));
    third.apps["com.example.editor"] = 3600;
    third.hourly[8] = 3600;
    history.record(third, berlin);
    // The history is handed over on opening, so the third day comes in by opening again. The goal
    // is committed afterwards, to the new model.
    open(at(10, 0), {}, std::nullopt, history);
    AppState state = model->state();
    state.settings.goal = "Run daily";
    model->commit(state);
    EXPECT_EQ(StatsRow::screenTimeNote(*model), "Your usual by now is 1\u00A0hr.");
    // No use is recorded today, so the whole usual hour is given back: 3600 seconds, above the
    // 3000 that choose this sentence. Run daily yields no phrase like "your thesis", and "your
    // goal" takes its place.
    EXPECT_EQ(StatsRow::givenBackNote(*model), "Enough for a real session on your goal.");
    // Yesterday's score is known (an empty day scores 60, as today so far) and nothing runs.
    EXPECT_EQ(StatsRow::scoreNote(*model), "No blocks have ended yet today. Same" + nb + "as" + nb + "yesterday.");
}

// Outside allow-only, a blocked app counts in a session and under a time limit, an app at limit
// level counts under the two limit kinds but not in a session, and a links-only app does not count
// in either kind tried. With allow-only set, limit and links-only apps count as well. Sites pass
// through unchanged in every case.
TEST_F(Today, CountedTargetsByLevelAllowOnlyAndKind) {
    struct Case {
        AppRule::Level level;
        bool allowOnly;
        RuleKind kind;
        bool counted;
    };
    using L = AppRule::Level;
    const std::vector<Case> cases{
        {L::block, false, RuleKind::session, true},      {L::limit, false, RuleKind::session, false},
        {L::linksOnly, false, RuleKind::session, false}, {L::block, false, RuleKind::timeLimit, true},
        {L::limit, false, RuleKind::timeLimit, true},    {L::linksOnly, false, RuleKind::timeLimit, false},
        {L::limit, false, RuleKind::openLimit, true},    {L::linksOnly, true, RuleKind::session, true},
        {L::limit, true, RuleKind::session, true},       {L::linksOnly, true, RuleKind::openLimit, true},
    };
    for (const Case& c : cases) {
        Rule rule = session("R", {9, 0}, {10, 0});
        // The rule keeps the schedule of the session it was made from, so the result has to follow
        // the kind and not the schedule.
        rule.kind = c.kind;
        rule.allowOnly = c.allowOnly;
        rule.targets.apps = {{"com.example.app", c.level}};
        rule.targets.sites = {SiteRule::wholeSite("example.com")};
        const BlockTargets counted = countedTargets(rule);
        EXPECT_EQ(counted.apps.size(), c.counted ? 1u : 0u)
            << static_cast<int>(c.level) << " " << c.allowOnly << " " << static_cast<int>(c.kind);
        EXPECT_EQ(counted.sites, rule.targets.sites);
    }
}

// The names are those of the counted targets: the same three apps give one name in a session and
// two under a time limit, and the verb agrees with them. Allow-only turns "kept out" into "stays
// open". With room for three names, five targets become two apps, one site and "2 more", and the
// verb is plural for the whole.
TEST_F(Today, SummaryVerbFollowsAllTheNames) {
    AppLibrary& names = library();
    auto rule = [this](RuleKind kind, bool allowOnly, std::vector<AppRule> apps, std::vector<SiteRule> sites = {}) {
        Rule r = session("R", {9, 0}, {10, 0});
        r.kind = kind;
        r.allowOnly = allowOnly;
        r.targets.apps = std::move(apps);
        r.targets.sites = std::move(sites);
        return r;
    };
    using L = AppRule::Level;
    const std::vector<AppRule> mixed{
        {"com.slack.Slack", L::block}, {"com.example.game", L::limit}, {"com.example.video", L::linksOnly}};
    // A links-only app does not count in an ordinary session, so the rule reads as if it had no
    // targets.
    EXPECT_EQ(targetSummary(rule(RuleKind::session, false, {{"com.slack.Slack", L::linksOnly}}), 3, names),
              "Nothing picked yet");
    EXPECT_EQ(targetSummary(rule(RuleKind::session, false, mixed), 3, names), "Slack is kept out");
    EXPECT_EQ(targetSummary(rule(RuleKind::timeLimit, false, mixed), 3, names), "Slack and Game are kept out");
    EXPECT_EQ(targetSummary(rule(RuleKind::session, true, {{"com.example.video", L::linksOnly}}), 3, names),
              "Video stays open");
    EXPECT_EQ(
        targetSummary(rule(RuleKind::session, false, {{"com.slack.Slack", L::block}, {"com.example.game", L::block}},
                           {SiteRule::wholeSite("a.org"), SiteRule::wholeSite("b.org"), SiteRule::wholeSite("c.org")}),
                      3, names),
        "Slack, Game, a.org and" + nb + "2" + nb + "more are kept out");
}

// The session has to be in the state before the screen changes, so that focus is reached with it
// already running. The press also stores its choices for the next time, and a remembered
// soundscape that is no longer known is dropped from both the rule and the settings.
TEST_F(Today, QuickStartStartsTheRememberedSessionThenShowsFocus) {
    BlockTargets remembered;
    remembered.apps.push_back({"com.example.video", AppRule::Level::block});
    open(at(10, 0), {});
    AppState state = model->state();
    state.settings.lastTargets = remembered;
    state.settings.lastSoundscape = "gramophone"; // no longer a soundscape
    state.settings.lastBlockAdult = true;
    model->commit(state);

    Navigator nav;
    nav.setScreen(Screen::today);
    std::vector<std::string> order;
    // Records which screen was up at the moment of the commit, which tells a commit before
    // navigating from one after it. Both observers are set after the setup's own commit and screen
    // change, so those are not recorded.
    auto committed = model->observe(MacModel::Property::state, [&] {
        order.push_back(nav.screen() == Screen::today ? "commit on today" : "commit after navigating");
    });
    auto navigated = nav.observe(Navigator::Property::screen, [&] { order.push_back("focus"); });
    auto platform = world.world.platform();
    QuickStart::start(*model, nav, &platform, 90);

    ASSERT_EQ(model->state().rules.size(), 1u);
    const Rule& started = model->state().rules[0];
    EXPECT_EQ(started.name, "Focus");
    EXPECT_EQ(started.kind, RuleKind::session);
    EXPECT_EQ(started.difficulty, Difficulty::easy);
    // 90 minutes are 5400 seconds, so the session ends at 11:30.
    EXPECT_EQ(started.endsAt, at(10, 0).adding(90 * 60));
    EXPECT_FALSE(started.allowOnly);
    EXPECT_TRUE(started.blockAdult);
    EXPECT_FALSE(started.soundscape);
    EXPECT_EQ(started.targets, remembered);
    const Settings& settings = model->state().settings;
    EXPECT_EQ(settings.lastTargets, remembered);
    EXPECT_FALSE(settings.lastSoundscape) << "an unknown soundscape is cleared";
    EXPECT_EQ(settings.lastBlockAdult, true);
    EXPECT_EQ(settings.lastFocusMinutes, 90);
    EXPECT_EQ(settings.lastFocusDifficulty, Difficulty::easy);
    EXPECT_EQ(world.world.haptics.performed,
              (std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange}));
    // Guards front() and back() against an empty list. Just the two ends are compared, so further
    // notifications in between do not matter.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "commit on today");
    EXPECT_EQ(order.back(), "focus");
    EXPECT_EQ(nav.screen(), Screen::focus);
    EXPECT_TRUE(nav.showsSession());
    ASSERT_TRUE(model->currentSession());

    // A second press before the screen changed starts nothing more.
    nav.setScreen(Screen::today);
    // The clock has not moved, so the 90-minute session is still running. The 25 is dropped, but
    // the press still leads to the focus screen.
    QuickStart::start(*model, nav, &platform, 25);
    EXPECT_EQ(model->state().rules.size(), 1u);
    EXPECT_EQ(nav.screen(), Screen::focus);
}

// Without targets there is nothing to block, so every length offered leads to the focus screen and
// leaves no rule, no write and no haptic behind.
TEST_F(Today, QuickStartWithoutRememberedTargetsOnlyNavigates) {
    open(at(10, 0), {});
    // Read after open, so that writes made during setup are not counted against the presses.
    const auto writes = model->localWrites();
    Navigator nav;
    auto platform = world.world.platform();
    for (const std::int64_t minutes : QuickStart::lengths) {
        nav.setScreen(Screen::today);
        QuickStart::start(*model, nav, &platform, minutes);
        EXPECT_EQ(nav.screen(), Screen::focus);
    }
    EXPECT_EQ(model->localWrites(), writes);
    EXPECT_TRUE(model->state().rules.empty());
    EXPECT_TRUE(world.world.haptics.performed.empty());
}

// Apps and sites share one ranking by time, and the fraction is measured against the top row: 900
// of 3600 seconds is 0.25. An entry of 59 seconds drops out and one of 60 stays. The browser gives
// up the 60 + 400 seconds recorded on sites, so the same time is not listed twice.
TEST_F(Today, MostUsedRanksReducesBrowsersAndNamesSitesAsRecorded) {
    Usage today(DayKey(at(10, 0), berlin));
    today.apps["com.slack.Slack"] = 3600;
    today.apps["com.example.video"] = 900;
    today.apps["com.example.game"] = 900;  // ties with video: by key
    today.apps["com.example.brief"] = 59;  // under a minute
    today.apps["com.google.Chrome"] = 500; // less the day's 460 s on sites: 40 s, left out
    today.domains["example.org"] = 60;
    today.apps["example.net"] = 500; // an app key equal to a site's: one entry, named as the site
    today.domains["example.net"] = 400;
    library();
    open(at(10, 0), {}, today);

    const auto rows = mostUsedRows(*model, 6, library());
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Slack", "Game", "Video", "example.net", "example.org"}));
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1);
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.25);
    EXPECT_EQ(rows[1].key, "com.example.game");
    // The limit cuts the ranked list, and zero gives an empty one.
    EXPECT_EQ(mostUsedRows(*model, 4, library()).size(), 4u);
    EXPECT_TRUE(mostUsedRows(*model, 0, library()).empty());
}

// The initial is a whole user-perceived character, not a byte or a code point, so an accent stays
// on its letter and a skin tone on its hand. Upper-casing can lengthen it, as ß becomes SS, and
// the digraph becomes its full capital rather than the title-case form. An empty name gives an
// empty initial.
TEST_F(Today, InitialIsTheFirstCharacterAsTheUserSeesItUpperCased) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"example.com", "E"},
        {"éclair", "É"},
        {"e\u0301clair", "E\u0301"},
        {"\U0001F44D\U0001F3FDok", "\U0001F44D\U0001F3FD"},
        {"ǆungla", "Ǆ"},
        {"straße", "S"},
        {"ßig", "SS"},
        {"", ""},
        {"7zip", "7"},
    };
    for (const auto& [name, initial] : cases) EXPECT_EQ(initialOf(name), initial) << name;
}

} // namespace
} // namespace corve::testing
