/*
 * Checks calendar arithmetic in time zones whose clocks change, where a local day can last 23 or
 * 25 hours and a wall-clock time can be missing or come twice. Many expected instants are built
 * from UTC fields, so a wrong zone offset shows up as a wrong instant. Tables of cases pair a
 * calendar with its input and expected result, and failures print the zone. Weekdays count from 1
 * for Sunday to 7 for Saturday. The last test pins the shared current calendar and has to release
 * it again.
 */
#include "kit/foundation/Calendar.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using corve::Calendar;
using corve::Date;
using corve::DateComponents;
using namespace corve::kittest;

namespace {

// Counts elapsed time, not the difference between clock readings, so a day that loses an hour
// gives 23. Positive when b is the later one.
double hours(Date a, Date b) { return b.timeIntervalSince(a) / 3600.0; }

const Calendar utcCalendar("UTC");

} // namespace

// Expected fields are year, month, day, weekday, hour, minute, second. In the first row 23:30:15
// UTC is 00:30:15 in Berlin, which moves the date to the 29th and the weekday to 1.
TEST(Calendar, ComponentsAndWeekdays) {
    struct Case {
        const Calendar& cal;
        Date t;
        DateComponents expected;
    };
    const Case cases[] = {
        {berlin(), utc(2026, 3, 28, 23, 30, 15), {2026, 3, 29, 1, 0, 30, 15}},  // Sunday, still winter time
        {berlin(), utc(2026, 3, 29, 1, 0), {2026, 3, 29, 1, 3, 0, 0}},          // first moment of summer time
        {newYork(), utc(2026, 1, 1, 4, 59, 59), {2025, 12, 31, 4, 23, 59, 59}}, // Wednesday
        {santiago(), utc(2026, 9, 6, 4, 0), {2026, 9, 6, 1, 1, 0, 0}},          // midnight skipped
        {berlin(), utc(1969, 12, 31, 23, 0), {1970, 1, 1, 5, 0, 0, 0}},
        {utcCalendar, Date::distantFuture(), {4001, 1, 1, 2, 0, 0, 0}},
        {utcCalendar, Date::distantPast(), {0, 12, 30, 7, 0, 0, 0}}, // proleptic Gregorian: 1 January 1 (Julian)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cal.components(c.t), c.expected) << c.cal.timeZoneId() << " " << c.t.secondsSinceReferenceDate;
        EXPECT_EQ(c.cal.weekday(c.t), c.expected.weekday);
    }
    // Instants that are not finite have no calendar fields. components() can say so with an empty
    // optional, while weekday() returns a plain number and uses 0, which is no weekday.
    EXPECT_FALSE(berlin().components(Date{NAN}));
    EXPECT_FALSE(berlin().components(Date{INFINITY}));
    EXPECT_EQ(berlin().weekday(Date{NAN}), 0);
}

TEST(Calendar, DateFromFieldsIsLocalMidnightAndRollsOver) {
    // Berlin is one hour ahead of UTC in winter, so its midnight falls at 23:00 UTC on the day
    // before.
    EXPECT_EQ(berlin().date(2026, 12, 14), utc(2026, 12, 13, 23));
    // Fields out of range carry into the next larger one: month 13 of 2025 is January 2026, and
    // day 0 of March is the last day of February, the 29th in a leap year.
    EXPECT_EQ(berlin().date(2025, 13, 1), berlin().date(2026, 1, 1));
    EXPECT_EQ(berlin().date(2024, 3, 0), berlin().date(2024, 2, 29));
    EXPECT_EQ(santiago().date(2026, 9, 6), utc(2026, 9, 6, 4)); // 01:00, the first time that exists
    // Rolling over has a limit: a year the calendar cannot hold gives no date instead of a wrapped
    // one.
    EXPECT_FALSE(berlin().date(INT64_MAX, 1, 1));
}

// Santiago changes its clocks at midnight. In April the hour from 23:00 is repeated, so the 4th
// has 25 hours and the 5th, the date of the new offset, has the usual 24.
TEST(Calendar, DayLengthsAcrossDaylightSaving) {
    struct Case {
        const Calendar& cal;
        int y, m, d;
        double hours;
    };
    const Case cases[] = {
        {berlin(), 2026, 3, 29, 23},  {berlin(), 2026, 10, 25, 25}, {berlin(), 2026, 6, 1, 24},
        {newYork(), 2026, 3, 8, 23},  {newYork(), 2026, 11, 1, 25}, {santiago(), 2026, 9, 6, 23},
        {santiago(), 2026, 4, 4, 25}, {santiago(), 2026, 4, 5, 24},
    };
    for (const auto& c : cases) {
        // Noon exists once on each day in the table, so it names the day without touching a gap or
        // a repeated hour.
        const Date noon = local(c.cal, c.y, c.m, c.d, 12);
        const Date start = c.cal.startOfDay(noon).value();
        const Date end = c.cal.endOfDay(noon);
        EXPECT_EQ(hours(start, end), c.hours) << c.cal.timeZoneId() << " " << c.m << "/" << c.d;
        // The end of a day is the start of the next, and belongs to it.
        EXPECT_EQ(c.cal.startOfDay(end), end);
        // A day is half-open: its end already counts as the next day, and one second earlier still
        // counts as this one.
        EXPECT_FALSE(c.cal.isSameDay(end, noon));
        EXPECT_TRUE(c.cal.isSameDay(end.adding(-1), noon));
        // Adding a day keeps the wall-clock time: from a midnight start it reaches the next midnight.
        if (c.cal.components(start)->hour == 0) {
            // Santiago's 6 September begins at 01:00 and is left out by the condition: a day added
            // there gives 01:00 on the 7th, an hour after the end of the 6th.
            EXPECT_EQ(c.cal.addingDays(1, start), end);
        }
    }
    // One second before midnight, the end of the day is one second away.
    EXPECT_EQ(berlin().endOfDay(local(berlin(), 2026, 5, 5, 23, 59).adding(59)), local(berlin(), 2026, 5, 6));
    // Where the calendar cannot compute the next day, the instant itself comes back.
    EXPECT_TRUE(std::isnan(berlin().endOfDay(Date{NAN}).secondsSinceReferenceDate));
    // 1e300 is finite, so it can be compared directly, whereas NaN differs even from itself and
    // needs isnan.
    EXPECT_EQ(berlin().endOfDay(Date{1e300}), Date{1e300});
}

// A time inside a gap moves to the first moment after it, not on by the length of the gap: 02:30
// becomes 03:00, not 03:30. Berlin's repeated 02:30 occurs at 00:30 and 01:30 UTC, and the earlier
// one is expected.
TEST(Calendar, SettingATimeSkipsGapsAndTakesTheFirstRepeat) {
    struct Case {
        const Calendar& cal;
        int y, m, d, h, mi;
        Date expected;
    };
    const Case cases[] = {
        {berlin(), 2026, 3, 29, 2, 30, utc(2026, 3, 29, 1, 0)},    // gap: 03:00 CEST
        {berlin(), 2026, 10, 25, 2, 30, utc(2026, 10, 25, 0, 30)}, // repeat: first, still CEST
        {newYork(), 2026, 3, 8, 2, 30, utc(2026, 3, 8, 7, 0)},     // gap: 03:00 EDT
        {newYork(), 2026, 11, 1, 1, 30, utc(2026, 11, 1, 5, 30)},  // repeat: first, EDT
        {santiago(), 2026, 9, 6, 0, 30, utc(2026, 9, 6, 4, 0)},    // gap at midnight: 01:00
        {santiago(), 2026, 4, 4, 23, 30, utc(2026, 4, 5, 2, 30)},  // repeat before midnight: first
    };
    for (const auto& c : cases) {
        // Six hours after the day's start is already past the clock changes made in the early
        // morning. The result therefore has to be looked up from the start of the day, since a
        // search forward from this instant would miss it.
        const Date day = c.cal.date(c.y, c.m, c.d).value().adding(6 * 3600);
        EXPECT_EQ(c.cal.settingTime(c.h, c.mi, 0, day), c.expected) << c.cal.timeZoneId() << " " << c.h << ":" << c.mi;
    }
    const Date day = local(berlin(), 2026, 5, 5, 12);
    // Unlike date(), settingTime() does not carry: hour 24, minute 60 or a negative hour gives
    // none.
    EXPECT_FALSE(berlin().settingTime(24, 0, 0, day));
    EXPECT_FALSE(berlin().settingTime(9, 60, 0, day));
    EXPECT_FALSE(berlin().settingTime(-1, 0, 0, day));
}

TEST(Calendar, AddingDaysKeepsTheWallClock) {
    const Date before = local(berlin(), 2026, 3, 28, 12);
    EXPECT_EQ(berlin().addingDays(1, before), local(berlin(), 2026, 3, 29, 12));
    // Noon to noon is only 23 hours here because the clocks go forward during that night. Adding
    // 24 hours would land on 13:00.
    EXPECT_EQ(hours(before, berlin().addingDays(1, before).value()), 23);
    EXPECT_EQ(berlin().addingDays(-1, local(berlin(), 2026, 10, 26, 8)), local(berlin(), 2026, 10, 25, 8));
    EXPECT_EQ(berlin().addingDays(7, local(berlin(), 2026, 12, 28, 9)), local(berlin(), 2027, 1, 4, 9));
    EXPECT_FALSE(berlin().addingDays(1, Date{NAN}));
}

// startOfWeek() does not follow the locale: this calendar reports Sunday as its first weekday, yet
// its weeks still begin on Monday.
TEST(Calendar, WeekStartsOnMonday) {
    const Calendar sundayFirst("America/New_York", "en_US");
    EXPECT_EQ(sundayFirst.firstWeekday(), 1);
    EXPECT_EQ(Calendar("Europe/Berlin", "de_DE").firstWeekday(), 2);
    // Sunday 2026-12-13 belongs to the week that began on Monday 2026-12-07.
    EXPECT_EQ(sundayFirst.startOfWeek(local(sundayFirst, 2026, 12, 13, 18)), local(sundayFirst, 2026, 12, 7));
    // Midnight on a Monday is the start of its own week and must not fall back seven days.
    EXPECT_EQ(sundayFirst.startOfWeek(local(sundayFirst, 2026, 12, 14)), local(sundayFirst, 2026, 12, 14));
}

TEST(Calendar, LocaleTexts) {
    const Calendar us("America/New_York", "en_US");
    // The symbol lists begin with Sunday whatever the locale's first weekday, so index 1 is Monday
    // in the German calendar too.
    EXPECT_EQ(us.veryShortWeekdaySymbols(), (std::vector<std::string>{"S", "M", "T", "W", "T", "F", "S"}));
    EXPECT_EQ(us.shortWeekdaySymbols(), (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    EXPECT_EQ(us.weekdaySymbols().at(1), "Monday");
    EXPECT_EQ(Calendar("Europe/Berlin", "de_DE.UTF-8").shortWeekdaySymbols().at(1).substr(0, 2), "Mo");

    // 2026-12-14 02:00 UTC is still Dec 13 in New York: the zone decides the day shown.
    EXPECT_EQ(us.mediumDateString(utc(2026, 12, 14, 2)), "Dec 13, 2026");
    EXPECT_EQ(us.mediumDateString(utc(2026, 12, 14, 15)), "Dec 14, 2026");
    EXPECT_EQ(us.formatted(utc(2026, 12, 15, 15), "EEEE"), "Tuesday");

    // Phrases use the largest whole unit and drop the rest: 90 seconds is "in 1 minute", and three
    // days and an hour is "in 3 days".
    const Date now = local(us, 2026, 12, 14, 10);
    EXPECT_EQ(us.relativePhrase(us.addingDays(1, now).value(), now), "tomorrow");
    EXPECT_EQ(us.relativePhrase(us.addingDays(3, now).value().adding(3600), now), "in 3 days");
    EXPECT_EQ(us.relativePhrase(now.adding(5 * 3600 + 120), now), "in 5 hours");
    EXPECT_EQ(us.relativePhrase(now.adding(90), now), "in 1 minute");
    EXPECT_EQ(us.relativePhrase(now, now), "now");
    EXPECT_FALSE(us.relativePhrase(Date{NAN}, now).empty());
}

TEST(Calendar, CopiesAreIndependentAndCurrentCanBePinned) {
    Calendar copy = berlin();
    EXPECT_EQ(copy, berlin());
    // The first weekday takes part in equality, so changing it on the copy makes the two differ
    // while berlin() keeps its own. It has no effect on where a day starts.
    copy.setFirstWeekday(2);
    EXPECT_NE(copy, berlin());
    EXPECT_EQ(copy.startOfDay(utc(2026, 7, 1, 12)), berlin().startOfDay(utc(2026, 7, 1, 12)));

    // An unknown zone name does not make construction fail; the id it reports is how a caller can
    // tell.
    EXPECT_EQ(Calendar("No/Such_Zone").timeZoneId(), "Etc/Unknown");

    // The pin stays in force until unpinCurrent(). The checks between use EXPECT, which carries on
    // after a failure, so the release below is still reached and later tests do not inherit
    // Santiago.
    Calendar::pinCurrent("America/Santiago", "es_CL");
    EXPECT_EQ(Calendar::current().timeZoneId(), "America/Santiago");
    EXPECT_EQ(Calendar::current().localeId(), "es_CL");
    Calendar::unpinCurrent();
    EXPECT_FALSE(Calendar::current().timeZoneId().empty());
}
