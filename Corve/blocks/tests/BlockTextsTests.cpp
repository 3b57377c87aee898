/*
 * Checks the short texts that describe a block: what it targets, when it applies, how it stands
 * now and how long its vacation lasts. Most tests build a rule with small helpers and compare the
 * exact wording, non-breaking spaces and dashes included. The status tests go further: the engine
 * first works out a status from rule, state and time, and the pill's content is then made from
 * that status and the day's usage. Times come from calendars with a fixed zone and locale, so
 * results do not depend on the machine's settings.
 */
#include "Corve/blocks/BlockDetail.hpp"
#include "Corve/blocks/RuleStatusPill.hpp"
#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/blocks/TargetsSummary.hpp"
#include "kit/engine/Engine.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/DayKey.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corve {
namespace {

// Finds the day first and then sets the time on it. Both results are dereferenced unchecked, so
// callers must pass a day and time that exist in that calendar's zone.
Date at(const Calendar& calendar, std::int64_t y, std::int64_t mo, std::int64_t d, std::int64_t h, std::int64_t mi) {
    return *calendar.settingTime(h, mi, 0, *calendar.date(y, mo, d));
}

// Sessions block the app, the two limit kinds limit it. The expected texts below rest on the fixed
// numbers passed to make: 30 minutes a day, 3 opens a day and 5 minutes for each open. Usage must
// be booked on the same app identifier to count against the rule.
Rule ruleOf(RuleKind kind, std::optional<Schedule> schedule, Difficulty difficulty = Difficulty::harder) {
    BlockTargets targets;
    targets.apps.push_back(
        {"com.example.video", kind == RuleKind::session ? AppRule::Level::block : AppRule::Level::limit});
    return Rule::make(UUID::random(), "Rule", kind, difficulty, true, targets, false, false, std::move(schedule),
                      std::nullopt, 30, 3, 5, std::nullopt, std::nullopt);
}

Schedule scheduleOf(std::set<std::int64_t> days, TimeOfDay start, TimeOfDay end) { return Schedule{days, start, end}; }

TEST(TargetsSummary, WorkedResults) {
    auto apps = [](std::vector<AppRule::Level> levels) {
        std::vector<AppRule> list;
        for (std::size_t i = 0; i < levels.size(); ++i) list.push_back({"app" + std::to_string(i), levels[i]});
        return list;
    };
    using L = AppRule::Level;
    SiteRule feed("reddit.com", SiteRule::Level::feed("reddit"));
    // The rows fix how targets are counted. When blocking, an app kept with only its links blocked
    // counts for nothing, so alone it gives the prompt to pick something, and a feed is counted
    // apart from websites. When allowing only, levels stop mattering: the links-only app is 1 app,
    // and a whole site plus a feed make 2 websites. The adult flag then adds no words. Single
    // pages and whole sites both count as websites.
    const struct {
        std::vector<AppRule> apps;
        std::vector<SiteRule> sites;
        bool allowOnly, adult;
        std::string text;
    } cases[] = {
        {apps({L::block, L::block}), {feed}, false, true, "Blocking 2 apps, 1 feed and adult sites."},
        {apps({L::block, L::limit, L::limit, L::limit}), {}, false, false, "Blocking 1 app. Limiting 3 apps."},
        {{}, {SiteRule::wholeSite("a.com"), SiteRule::page("b.com/x")}, false, false, "Blocking 2 websites."},
        {apps({L::linksOnly}), {}, false, false, "Pick the apps and websites to keep out."},
        {apps({L::linksOnly}),
         {SiteRule::wholeSite("a.com"), feed},
         true,
         true,
         "Allowing only 1 app and 2 websites. Everything else stays closed."},
        {{}, {}, true, true, "Allowing nothing. Everything stays closed."},
        {{}, {}, false, true, "Blocking adult sites."},
        {apps({L::limit}), {}, false, false, "Limiting 1 app."},
        {apps({L::block}), {SiteRule::wholeSite("a.com")}, false, false, "Blocking 1 app and 1 website."},
    };
    for (const auto& c : cases) {
        BlockTargets targets;
        targets.apps = c.apps;
        targets.sites = c.sites;
        EXPECT_EQ(targetsSummary(targets, c.allowOnly, c.adult), c.text);
    }
}

TEST(RuleWhen, ByKind) {
    Rule limit = ruleOf(RuleKind::timeLimit, std::nullopt);
    Rule opens = ruleOf(RuleKind::openLimit, std::nullopt);
    // The wording keeps the plural even for one: "1 opens a day".
    opens.opensPerDay = 1;
    const Rule weekdays = ruleOf(RuleKind::session, scheduleOf({2, 3, 4, 5, 6}, {9, 0}, {12, 0}));
    // The end lies before the start, so the window runs past midnight. The check below covers only
    // the times and leaves the wording of the day open.
    const Rule overnight = ruleOf(RuleKind::session, scheduleOf({6}, {22, 0}, {6, 0}));
    const Rule focus = ruleOf(RuleKind::session, std::nullopt);
    EXPECT_EQ(RuleWhen::text(limit), "30\u00A0min a day");
    EXPECT_EQ(RuleWhen::text(opens), "1\u00A0opens a day, 5\u00A0min each");
    EXPECT_EQ(RuleWhen::text(weekdays), "Weekdays \u00B7 09:00\u201312:00");
    EXPECT_TRUE(RuleWhen::text(overnight).ends_with(" \u00B7 22:00\u201306:00")) << RuleWhen::text(overnight);
    EXPECT_EQ(RuleWhen::text(focus), "Focus session");
    // The times keep their mono face whatever style the line gets.
    const auto runs = RuleWhen::runs(weekdays);
    // An assertion rather than an expectation, because the lines below index both runs: the days
    // come first without a font of their own, then the times with one.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].font.has_value());
    EXPECT_TRUE(runs[1].font.has_value());
}

// Pins the current calendar to the zone and locale the tests compute with, so code that reads the
// current calendar agrees with code that is handed one. The destructor removes the pin, which
// would otherwise reach later tests in the same process.
class StatusPill : public ::testing::Test {
protected:
    StatusPill() { Calendar::pinCurrent("America/New_York", "en_US"); }
    ~StatusPill() override { Calendar::unpinCurrent(); }

    // Must stay above the engine, which is built from it: members are initialised in the order
    // they are declared.
    Calendar ny{"America/New_York", "en_US"};
    Engine engine{ny};
    // Monday 14 December 2026.
    Date monday(std::int64_t h, std::int64_t m) const { return at(ny, 2026, 12, 14, h, m); }

    // Takes the same two steps for each case, the engine's status and then the pill's content,
    // with one state and one moment for both, so the two cannot disagree about the time.
    RuleStatusPill::Content pill(const Rule& rule, const RuleState& state, const Usage& usage, Date now) const {
        return RuleStatusPill::content(rule, engine.status(rule, state, now), engine, state, usage, now);
    }
};

TEST_F(StatusPill, TextAndLookByStatusOnTheEngine) {
    const Date now = monday(10, 0);
    const DayKey today(now, ny);
    const Usage none(today);
    // One row: the inputs, the moment and the expected pill. In the rows below, on is true just
    // for "Closed for today" and "On until", where the block is holding; breaks, opens and time
    // left all expect false.
    struct Case {
        std::string name;
        Rule rule;
        RuleState state;
        Usage usage;
        Date now;
        std::string text;
        bool on;
    };
    std::vector<Case> cases;

    // A window from 0:00 to 0:00 on every day covers the whole day, so the schedule never decides
    // these cases.
    Rule opens = ruleOf(RuleKind::openLimit, scheduleOf(Schedule::everyDay(), {0, 0}, {0, 0}));
    // The rule allows 3 opens: 2 used leave "1 open left", and 3 used close it. The count is
    // stored with the day it belongs to.
    RuleState twoUsed;
    twoUsed.opensUsed = 2;
    twoUsed.opensDay = today;
    RuleState allUsed = twoUsed;
    allUsed.opensUsed = 3;
    // One open is still left here, yet the text gives the end of the running open: that comes
    // before the count.
    RuleState opened = twoUsed;
    opened.unlockedUntil = monday(10, 5);
    cases.push_back({"one open left", opens, twoUsed, none, now, "1 open left", false});
    cases.push_back({"opens used up", opens, allUsed, none, now, "Closed for today", true});
    cases.push_back({"during an open", opens, opened, none, now, "Open until 10:05", false});

    Rule limit = ruleOf(RuleKind::timeLimit, scheduleOf(Schedule::everyDay(), {0, 0}, {0, 0}));
    Usage almost(today);
    // 29 * 60 + 40 = 1780 of the 1800 seconds are used. The remaining 20 seconds read as 0
    // minutes, since the text rounds down.
    almost.add(29 * 60 + 40, "com.example.video", std::nullopt, true, now, ny);
    Usage over(today);
    // 200 seconds over the limit still read as 0 minutes, not a negative number. Usage alone does
    // not close the rule; that takes the reached day set below.
    over.add(2000, "com.example.video", std::nullopt, true, now, ny);
    Usage some(today);
    // 1800 - 300 = 1500 seconds, which is 25 minutes.
    some.add(300, "com.example.video", std::nullopt, true, now, ny);
    RuleState reached;
    reached.limitReachedDay = today;
    cases.push_back({"20 s left", limit, {}, almost, now, "0\u00A0min left", false});
    cases.push_back({"over, not yet reached", limit, {}, over, now, "0\u00A0min left", false});
    cases.push_back({"25 min left", limit, {}, some, now, "25\u00A0min left", false});
    cases.push_back({"reached", limit, reached, over, now, "Closed for today", true});
    // Days are numbered from Sunday as 1, so this is Sunday and Saturday, and the Monday of the
    // test falls outside.
    Rule weekend = ruleOf(RuleKind::timeLimit, scheduleOf({1, 7}, {0, 0}, {0, 0}));
    cases.push_back({"limit outside its days", weekend, {}, none, now, "Off today", false});

    // An end of 0:00 means the midnight after the start: at 23:00 the session is still running,
    // and its end is written as 00:00.
    Rule toMidnight = ruleOf(RuleKind::session, scheduleOf({2}, {22, 0}, {0, 0}));
    cases.push_back({"until midnight", toMidnight, {}, none, monday(23, 0), "On until 00:00", true});
    // This window is open at 10:00 on the test's Monday. The rows built on it therefore show what
    // overrides a running session: a stop, a break, being disabled or a pause.
    Rule morning = ruleOf(RuleKind::session, scheduleOf({2}, {9, 0}, {17, 0}));
    RuleState stopped;
    stopped.suspendedUntil = monday(17, 0);
    cases.push_back({"stopped", morning, stopped, none, now, "Off until 17:00", false});
    RuleState onBreak;
    onBreak.breakUntil = monday(10, 5);
    cases.push_back({"break", morning, onBreak, none, now, "Break until 10:05", false});
    Rule disabled = morning;
    disabled.isEnabled = false;
    cases.push_back({"disabled", disabled, {}, none, now, "Off", false});
    Rule paused = morning;
    // A pause without an end is stored as the distant future, and the pill names the mode instead
    // of a date.
    paused.pausedUntil = Date::distantFuture();
    cases.push_back({"vacation", paused, {}, none, now, "Vacation Mode", false});
    // Tuesday 09:00 is 23 hours away, Tuesday 11:00 25.
    cases.push_back({"starts in 23 h",
                     ruleOf(RuleKind::session, scheduleOf({3}, {9, 0}, {12, 0})),
                     {},
                     none,
                     now,
                     "Starts 09:00",
                     false});
    cases.push_back({"starts in 25 h",
                     ruleOf(RuleKind::session, scheduleOf({3}, {11, 0}, {12, 0})),
                     {},
                     none,
                     now,
                     "Not today",
                     false});
    cases.push_back(
        {"session without schedule", ruleOf(RuleKind::session, std::nullopt), {}, none, now, "Not today", false});

    // The row's name is printed with a failure, and expectations let the remaining rows run.
    for (const Case& c : cases) {
        const auto content = pill(c.rule, c.state, c.usage, c.now);
        EXPECT_EQ(content.text(), c.text) << c.name;
        EXPECT_EQ(content.on, c.on) << c.name;
    }
}

TEST_F(StatusPill, PiecesCarryTheirOwnFaces) {
    const Rule morning = ruleOf(RuleKind::session, scheduleOf({2}, {9, 0}, {17, 0}));
    const auto on = pill(morning, {}, Usage(DayKey(monday(10, 0), ny)), monday(10, 0));
    ASSERT_EQ(on.pieces.size(), 2u);
    // The space before the time belongs to the words, so the two pieces read correctly when set
    // side by side.
    EXPECT_EQ(on.pieces[0], (RuleStatusPill::Piece{RuleStatusPill::Piece::Kind::words, "On until "}));
    EXPECT_EQ(on.pieces[1], (RuleStatusPill::Piece{RuleStatusPill::Piece::Kind::time, "17:00"}));
}

TEST(BlockDetailVacation, AWeekFromTheStartOfTodayAt2359And0001) {
    const Calendar berlin("Europe/Berlin", "en_US");
    const Date expected = at(berlin, 2026, 12, 21, 0, 0);
    // The end counts from the start of the given day, not from the moment itself: one minute
    // before midnight and one minute after the day began both give 14 + 7 = 21 December at 0:00.
    EXPECT_EQ(BlockDetail::vacationEnd(at(berlin, 2026, 12, 14, 23, 59), berlin), expected);
    EXPECT_EQ(BlockDetail::vacationEnd(at(berlin, 2026, 12, 14, 0, 1), berlin), expected);
    // Across a change to summer time the week is seven calendar days, not 168 hours.
    EXPECT_EQ(BlockDetail::vacationEnd(at(berlin, 2026, 3, 24, 12, 0), berlin), at(berlin, 2026, 3, 31, 0, 0));

    // Santiago skips midnight on 6 September 2026: that day starts at 01:00.
    const Calendar santiago("America/Santiago", "es_CL");
    // Asks the calendar for the start of the day, working from noon, because 0:00 does not exist
    // on this date and cannot be set directly.
    const Date sixth = *santiago.startOfDay(at(santiago, 2026, 9, 6, 12, 0));
    // 30 August plus seven days is 6 September, so the end has to land on that day's first moment,
    // 01:00.
    EXPECT_EQ(BlockDetail::vacationEnd(at(santiago, 2026, 8, 30, 23, 59), santiago), sixth);
    EXPECT_EQ(BlockDetail::vacationEnd(at(santiago, 2026, 8, 30, 0, 1), santiago), sixth);
    // A vacation begun on that day ends at midnight a week later.
    EXPECT_EQ(BlockDetail::vacationEnd(at(santiago, 2026, 9, 6, 1, 30), santiago), at(santiago, 2026, 9, 13, 0, 0));
}

TEST(BlockDetailVacation, StateText) {
    const Calendar berlin("Europe/Berlin", "en_US");
    const Date now = at(berlin, 2026, 12, 14, 12, 0);
    Rule rule = ruleOf(RuleKind::session, std::nullopt);
    EXPECT_EQ(BlockDetail::vacationText(rule, now, berlin), "Off");
    // A pause that ended a second ago counts as off, although the field still holds a date.
    rule.pausedUntil = now.adding(-1);
    EXPECT_EQ(BlockDetail::vacationText(rule, now, berlin), "Off");
    // Without a real end there is no date to show, so the text is just "On"; a dated pause adds
    // the weekday and day.
    rule.pausedUntil = Date::distantFuture();
    EXPECT_EQ(BlockDetail::vacationText(rule, now, berlin), "On");
    rule.pausedUntil = at(berlin, 2026, 12, 21, 0, 0);
    EXPECT_EQ(BlockDetail::vacationText(rule, now, berlin), "On until Monday, December 21");
}

// A site the app knows is shown by its name, even when only its feed is blocked, and an unknown
// one by its domain. A single page falls back to the rule's own pattern. The level texts are
// worded separately for apps and sites.
TEST(TargetLevelListNames, PresetPopularOrDomainAndLevels) {
    EXPECT_EQ(TargetLevelList::siteName(SiteRule::wholeSite("youtube.com")), "YouTube");
    EXPECT_EQ(TargetLevelList::siteName(SiteRule::wholeSite("twitch.tv")), "Twitch");
    EXPECT_EQ(TargetLevelList::siteName(SiteRule::wholeSite("example.org")), "example.org");
    EXPECT_EQ(TargetLevelList::siteName(SiteRule("reddit.com", SiteRule::Level::feed("reddit"))), "Reddit");
    EXPECT_EQ(TargetLevelList::siteName(SiteRule::page("example.org/a/very/long/path")),
              SiteRule::page("example.org/a/very/long/path").pattern);
    EXPECT_EQ(TargetLevelList::levelText(AppRule{"a", AppRule::Level::linksOnly}), "Keep it, block its links");
    EXPECT_EQ(TargetLevelList::levelText(SiteRule("reddit.com", SiteRule::Level::feed("reddit"))), "Just the feed");
    EXPECT_EQ(TargetLevelList::levelText(SiteRule::page("a.com/x")), "Specific pages");
}

} // namespace
} // namespace corve
