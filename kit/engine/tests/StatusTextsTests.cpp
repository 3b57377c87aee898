/*
 * Pins the wording that users see for countdowns, clock times, weekday sets, rule states and rule
 * summaries. The texts depend on a process-wide current calendar, so the fixture pins Berlin with
 * US English before a test and releases it afterwards. Several tests pin another zone or locale
 * midway to separate what follows the user's settings from what stays fixed. Instants are built
 * from wall-clock times in December 2026 through the pinned calendar.
 */
#include "kit/engine/RuleStatus.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace corve;

namespace {

// Texts read the user's current calendar; pin it for every test.
class StatusTexts : public ::testing::Test {
protected:
    void SetUp() override { Calendar::pinCurrent("Europe/Berlin", "en_US"); }
    // Releases whatever was pinned last, so tests that pin again themselves need no clean-up of
    // their own.
    void TearDown() override { Calendar::unpinCurrent(); }

    // Builds an instant in the zone pinned at the moment of the call. A later pin changes how the
    // instant reads, not the instant. An impossible day or time makes value() throw and so fails
    // the test.
    static Date at(int day, int hour, int minute = 0, int second = 0) {
        const Calendar cal = Calendar::current();
        return cal.settingTime(hour, minute, second, cal.date(2026, 12, day).value()).value();
    }
};

} // namespace

TEST_F(StatusTexts, Countdown) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Minutes are padded once there are hours, and hours are not wrapped into days, so 90000 s
    // reads 25:00:00. Negative input is floored at zero, which also covers the smallest integer.
    const Case cases[] = {
        {0, "0:00"},
        {59, "0:59"},
        {60, "1:00"},
        {245, "4:05"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3661, "1:01:01"},
        {3723, "1:02:03"},
        {90000, "25:00:00"},
        {-5, "0:00"},
        {std::numeric_limits<std::int64_t>::min(), "0:00"},
        {std::numeric_limits<std::int64_t>::max(), "2562047788015215:30:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(Countdown::textSeconds(c.seconds), c.text) << c.seconds;

    const Date now = at(9, 12);
    EXPECT_EQ(Countdown::textUntil(now.adding(4.9), now), "0:04"); // truncated, not rounded
    EXPECT_EQ(Countdown::textUntil(now.adding(-30), now), "0:00");
    EXPECT_EQ(Countdown::textUntil(Date{std::nan("")}, now), "0:00");
    EXPECT_EQ(Countdown::textUntil(Date::distantFuture(), Date::distantPast()), "35063328:00:00");
}

TEST_F(StatusTexts, ClockTimeIsTwentyFourHourInEveryLocale) {
    EXPECT_EQ(hhmm(at(9, 9, 5)), "09:05");
    EXPECT_EQ(hhmm(at(9, 23, 59, 59)), "23:59");
    const Date t = at(9, 21, 30); // 20:30 UTC
    Calendar::pinCurrent("America/New_York", "en_US");
    // New York is five hours behind UTC in December, so 20:30 UTC becomes 15:30.
    EXPECT_EQ(hhmm(t), "15:30");
    Calendar::pinCurrent("Asia/Kolkata", "hi_IN");
    // Kolkata is five and a half hours ahead of UTC, so the same instant falls on the next day.
    EXPECT_EQ(hhmm(t), "02:00");
}

TEST_F(StatusTexts, WeekdaysStartOnMondayWhateverTheLocale) {
    for (const char* locale : {"en_US", "de_DE", "ar_EG"}) {
        Calendar::pinCurrent("Europe/Berlin", locale);
        const auto ordered = Weekdays::ordered();
        const auto symbols = Calendar::current().veryShortWeekdaySymbols();
        // Weekday numbers run from Sunday = 1 to Saturday = 7 while the symbol list starts at
        // index 0, so Monday is number 2 with symbols[1].
        EXPECT_EQ(ordered.front(), std::make_pair(std::int64_t{2}, symbols[1])) << locale;
        EXPECT_EQ(ordered.back(), std::make_pair(std::int64_t{1}, symbols[0])) << locale;
        // The first six entries are numbered 2 to 7; Sunday, number 1, is the last one.
        for (std::size_t i = 0; i + 1 < ordered.size(); ++i) EXPECT_EQ(ordered[i].first, std::int64_t(i + 2));
    }
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    EXPECT_EQ(Weekdays::ordered()[0].second, "M");
    EXPECT_EQ(Weekdays::ordered()[6].second, "S");

    struct Case {
        std::set<std::int64_t> days;
        const char* text;
    };
    // Named groups need an exact match of the set. Numbers outside 1 to 7 produce no name, but
    // they do spoil a match: 2 to 6 plus 9 is listed day by day. Lists run from Monday, so {1, 2}
    // gives "Mon, Sun".
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, "Every day"},
        {{2, 3, 4, 5, 6}, "Weekdays"},
        {{1, 7}, "Weekends"},
        {{2, 4, 6}, "Mon, Wed, Fri"},
        {{1, 2}, "Mon, Sun"},
        {{7, 1, 2}, "Mon, Sat, Sun"},
        {{}, ""},
        {{0, 3, 8, -1}, "Tue"},
        {{2, 3, 4, 5, 6, 9}, "Mon, Tue, Wed, Thu, Fri"},
    };
    for (const Case& c : cases) EXPECT_EQ(Weekdays::describe(c.days), c.text);
    Calendar::pinCurrent("Europe/Berlin", "de_DE");
    EXPECT_EQ(Weekdays::describe({2, 4}), "Mo., Mi.");
    EXPECT_EQ(Weekdays::describe({1, 7}), "Weekends"); // the fixed texts stay English
}

TEST_F(StatusTexts, StatusLabels) {
    const Date now = at(9, 12);
    struct Case {
        RuleStatus status;
        const char* label;
    };
    // Midnight is named when it is the one that ends the current day; the midnight after that gets
    // a date and 00:00. Remaining time is cut to whole seconds, so 3723.7 s reads 1:02:03. A pause
    // until the distant future has no end worth showing and reads just "Paused".
    const Case cases[] = {
        {RuleStatus::blocking(at(9, 17, 30)), "Blocking until 17:30"},
        {RuleStatus::blocking(at(10, 0)), "Blocking until midnight"},
        {RuleStatus::blocking(at(11, 0)), "Blocking until Dec 11, 2026 00:00"},
        {RuleStatus::blocking(at(10, 9)), "Blocking until Dec 10, 2026 09:00"},
        {RuleStatus::suspended(at(9, 17, 30)), "Stopped until 17:30"},
        {RuleStatus::suspended(at(10, 0)), "Stopped until midnight"},
        {RuleStatus::onBreak(now.adding(245)), "On a break for 4:05"},
        {RuleStatus::unlocked(now.adding(3723.7)), "Open for 1:02:03"},
        {RuleStatus::paused(Date::distantFuture()), "Paused"},
        {RuleStatus::paused(at(14, 9, 30)), "Paused until Dec 14, 2026"},
        {RuleStatus::off(), "Not running"},
        {RuleStatus::watching(), "Counting today"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status.label(now), c.label);

    // A change of zone moves "today" and "midnight" with it.
    const Date afternoon = at(9, 17, 30), berlinMidnight = at(10, 0);
    // The instants were made under Berlin time. In New York the Berlin midnight is 18:00 on 9
    // December, still the same day as now, so a plain clock time is expected.
    Calendar::pinCurrent("America/New_York", "en_US");
    EXPECT_EQ(RuleStatus::blocking(afternoon).label(now), "Blocking until 11:30");
    EXPECT_EQ(RuleStatus::blocking(berlinMidnight).label(now), "Blocking until 18:00");
}

TEST_F(StatusTexts, RuleSummaries) {
    // A default rule has no schedule, which is what yields "Block Now".
    Rule oneOff;
    Rule weekdays;
    weekdays.schedule = Schedule{{2, 3, 4, 5, 6}, TimeOfDay{9, 0}, TimeOfDay{17, 0}};
    Rule nights;
    nights.schedule = Schedule{Schedule::everyDay(), TimeOfDay{22, 0}, TimeOfDay{7, 5}};
    Rule timeLimit;
    timeLimit.kind = RuleKind::timeLimit;
    Rule openLimit;
    openLimit.kind = RuleKind::openLimit;
    // Both times are 00:00 here, and the limit's summary shows the days without any hours.
    openLimit.schedule = Schedule{{1, 7}, TimeOfDay{0, 0}, TimeOfDay{0, 0}};
    Rule odd = openLimit;
    odd.opensPerDay = -1;
    odd.minutesPerOpen = 0;
    // The schedule is optional; the arrow is valid because odd was copied from openLimit after
    // that rule got one.
    odd.schedule->days = {4};

    EXPECT_EQ(summary(oneOff), "Block Now");
    EXPECT_EQ(summary(weekdays), "Weekdays \u00B7 09:00\u201317:00");
    EXPECT_EQ(summary(nights), "Every day \u00B7 22:00\u201307:05");
    EXPECT_EQ(summary(timeLimit), "30\u00A0min a day \u00B7 Every day");
    EXPECT_EQ(summary(openLimit), "3\u00D7\u00A05\u00A0min a day \u00B7 Weekends");
    EXPECT_EQ(summary(odd), "-1\u00D7\u00A00\u00A0min a day \u00B7 Wed"); // numbers as stored
}
