/*
 * Checks how weekly schedules turn into concrete time windows, and the clock times and calendar
 * days they rest on. `windowContaining` looks for the window running at an instant and
 * `nextWindow` for the first one starting after it; both take a calendar, because the same
 * wall-clock times give different instants in different zones. Expected bounds are built with
 * `local` where the zone is regular and with `utc` around clock changes, where a local time can be
 * missing or occur twice. The `DayKey` tests cover the same irregular days for plain day
 * arithmetic.
 */
#include "kit/model/DayKey.hpp"
#include "kit/model/Schedule.hpp"
#include "kit/model/TimeOfDay.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace corve;
using namespace corve::kittest;

namespace {

// Arguments run start hour, start minute, end hour, end minute. Nothing is checked here, so tests
// can also build times that no clock shows.
Schedule schedule(std::set<std::int64_t> days, std::int64_t sh, std::int64_t sm, std::int64_t eh, std::int64_t em) {
    return Schedule{std::move(days), TimeOfDay{sh, sm}, TimeOfDay{eh, em}};
}

// Returns an optional so that an expected window compares directly with results that may be
// `nullopt`.
std::optional<DateInterval> interval(Date a, Date b) { return DateInterval{a, b}; }

} // namespace

// 2026-12-11 is a Friday (weekday 6), 2026-12-12 a Saturday.
TEST(Schedule, FridayNightWindowContainingAndNext) {
    // A listed day is the day on which a window starts. This one belongs to Friday although its
    // last two hours fall on Saturday, so a lookup on Saturday must also consider the day before.
    const Schedule friday = schedule({6}, 22, 0, 2, 0);
    const auto thisFriday = interval(local(berlin(), 2026, 12, 11, 22), local(berlin(), 2026, 12, 12, 2));
    const auto nextFriday = interval(local(berlin(), 2026, 12, 18, 22), local(berlin(), 2026, 12, 19, 2));
    struct Case {
        Date t;
        std::optional<DateInterval> containing, next;
    };
    // A window includes its start and excludes its end, and `nextWindow` wants a start strictly
    // later than the instant. At Friday 22:00 sharp the window is already running, so the next one
    // is a week away.
    const Case cases[] = {
        {local(berlin(), 2026, 12, 12, 1), thisFriday, nextFriday},   // Saturday 01:00
        {local(berlin(), 2026, 12, 11, 1), std::nullopt, thisFriday}, // Friday 01:00: Thursday not listed
        {local(berlin(), 2026, 12, 11, 22), thisFriday, nextFriday},  // exact start: inside, not next
        {local(berlin(), 2026, 12, 12, 2), std::nullopt, nextFriday}, // exact end: outside
        {local(berlin(), 2026, 12, 11, 21, 59, 59), std::nullopt, thisFriday},
        {local(berlin(), 2026, 12, 11, 23), thisFriday, nextFriday}, // running: next is a week on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(friday.windowContaining(c.t, berlin()), c.containing) << c.t.secondsSinceReferenceDate;
        EXPECT_EQ(friday.nextWindow(c.t, berlin()), c.next) << c.t.secondsSinceReferenceDate;
    }
}

TEST(Schedule, DerivedLengths) {
    struct Case {
        Schedule s;
        bool crosses;
        std::int64_t minutes;
    };
    // An end at or before the start belongs to the following day and gains 1440 minutes: 23:00 to
    // 01:00 is 60 - 1380 + 1440 = 120. Equal times therefore mean a full day, not an empty window.
    const Case cases[] = {
        {schedule({2}, 9, 0, 9, 0), true, 1440},
        {schedule({2}, 9, 0, 17, 0), false, 480},
        {schedule({2}, 23, 0, 1, 0), true, 120},
        {schedule({2}, 0, 0, 23, 59), false, 1439},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s.crossesMidnight(), c.crosses);
        EXPECT_EQ(c.s.durationMinutes(), c.minutes);
    }
    EXPECT_EQ(Schedule::everyDay(), (std::set<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(Schedule, FullDayAndDaytimeWindows) {
    // 09:00-09:00 on Monday and Tuesday (2026-12-14, 2026-12-15).
    const Schedule fullDay = schedule({2, 3}, 9, 0, 9, 0);
    // At 08:59 on Tuesday the window from Monday still has a minute to run, and Tuesday's own has
    // not begun.
    EXPECT_EQ(fullDay.windowContaining(local(newYork(), 2026, 12, 15, 8, 59), newYork()),
              interval(local(newYork(), 2026, 12, 14, 9), local(newYork(), 2026, 12, 15, 9)));
    EXPECT_EQ(fullDay.windowContaining(local(newYork(), 2026, 12, 14, 8, 59), newYork()),
              std::nullopt); // Sunday unlisted
    // Wednesday is not listed, but Tuesday's window reaches into its morning.
    EXPECT_EQ(fullDay.windowContaining(local(newYork(), 2026, 12, 16, 8, 59), newYork()),
              interval(local(newYork(), 2026, 12, 15, 9), local(newYork(), 2026, 12, 16, 9)));

    const Schedule office = schedule(Schedule::everyDay(), 9, 0, 17, 0);
    // At the exact end the window is over and today's 09:00 start has passed, so the search moves
    // on to tomorrow.
    const Date fivePm = local(newYork(), 2026, 12, 14, 17);
    EXPECT_EQ(office.windowContaining(fivePm, newYork()), std::nullopt);
    EXPECT_EQ(office.nextWindow(fivePm, newYork()),
              interval(local(newYork(), 2026, 12, 15, 9), local(newYork(), 2026, 12, 15, 17)));

    // 00:00 to 00:00 would be a full day, but with no day listed there is nothing to start it, and
    // the search has to end without a result.
    const Schedule none = schedule({}, 0, 0, 0, 0);
    EXPECT_EQ(none.windowContaining(fivePm, newYork()), std::nullopt);
    EXPECT_EQ(none.nextWindow(fivePm, newYork()), std::nullopt);
}

TEST(Schedule, WindowsAcrossDaylightSavingChanges) {
    // Sunday 2026-03-29: Berlin skips 02:00-03:00. Sunday 2026-10-25: 02:00-03:00 happens twice.
    EXPECT_EQ(schedule({1}, 2, 30, 4, 0).nextWindow(local(berlin(), 2026, 3, 28, 12), berlin()),
              interval(utc(2026, 3, 29, 1, 0), utc(2026, 3, 29, 2, 0)));
    // The first 02:30 counts, still on summer time (UTC+2), which is 00:30 UTC. The end at 03:30
    // is on winter time (UTC+1), 02:30 UTC, so one hour on the clock lasts two.
    EXPECT_EQ(schedule({1}, 2, 30, 3, 30).nextWindow(local(berlin(), 2026, 10, 24, 12), berlin()),
              interval(utc(2026, 10, 25, 0, 30), utc(2026, 10, 25, 2, 30)));
    // A Saturday-night window in a week whose Sunday skips its midnight (Santiago, 2026-09-06):
    // the end at 00:30 does not exist and moves to 01:00.
    const Schedule saturday = schedule({7}, 22, 0, 0, 30);
    // 22:00 at UTC-4 is 02:00 UTC; the moved end, 01:00 at UTC-3, is 04:00 UTC.
    EXPECT_EQ(saturday.nextWindow(local(santiago(), 2026, 9, 5, 12), santiago()),
              interval(utc(2026, 9, 6, 2, 0), utc(2026, 9, 6, 4, 0)));
    // After the skipped midnight, yesterday's window that runs past it is still found.
    const Schedule lateSaturday = schedule({7}, 23, 0, 2, 0);
    // 04:30 UTC is 01:30 on Sunday. Stepping back to Saturday must work even though Sunday has no
    // 00:00 to count from.
    EXPECT_EQ(lateSaturday.windowContaining(utc(2026, 9, 6, 4, 30), santiago()),
              interval(utc(2026, 9, 6, 3, 0), utc(2026, 9, 6, 5, 0)));
    // The 25-hour Saturday of 2026-04-04: a window over the repeated hour lasts two hours.
    const auto repeated = schedule({7}, 22, 30, 0, 30).nextWindow(local(santiago(), 2026, 4, 4, 12), santiago());
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(repeated);
    // Half an hour before 23:00, the hour from 23:00 twice and half an hour after midnight add up
    // to three hours elapsed, against two on the clock.
    EXPECT_EQ(repeated->duration(), 3 * 3600);
}

TEST(Schedule, JsonForm) {
    // Days form a set, so the repeated 2 collapses, and the unknown key `x` is skipped.
    const Schedule s = json::decodeText<Schedule>(
        R"({"days":[2,2,3],"start":{"hour":9,"minute":0},"end":{"hour":17,"minute":30},"x":1})");
    EXPECT_EQ(s, schedule({2, 3}, 9, 0, 17, 30));
    EXPECT_EQ(json::decodeText<Schedule>(json::encodeText(s)), s);
    // No range checks when reading.
    EXPECT_EQ(
        json::decodeText<Schedule>(R"({"days":[0,9],"start":{"hour":25,"minute":0},"end":{"hour":1,"minute":99}})"),
        schedule({0, 9}, 25, 0, 1, 99));
    // In turn: no end, a fractional day, a number in place of the day list, and a start without
    // its minute.
    for (const char* bad : {R"({"days":[2],"start":{"hour":9,"minute":0}})",
                            R"({"days":[2.5],"start":{"hour":9,"minute":0},"end":{"hour":9,"minute":0}})",
                            R"({"days":2,"start":{"hour":9,"minute":0},"end":{"hour":9,"minute":0}})",
                            R"({"days":[2],"start":{"hour":9},"end":{"hour":9,"minute":0}})"})
        EXPECT_THROW(json::decodeText<Schedule>(bad), DecodingError) << bad;
    // Equal schedules must hash alike, whatever order their days were given in.
    EXPECT_EQ(std::hash<Schedule>{}(s), std::hash<Schedule>{}(schedule({3, 2}, 9, 0, 17, 30)));
}

TEST(Schedule, OutOfRangeTimesGiveNoWindow) {
    // Reading accepts an hour of 25, so the lookups must cope with it: a time that cannot be
    // placed on a day yields no window.
    const Schedule odd = schedule(Schedule::everyDay(), 25, 0, 26, 0);
    EXPECT_EQ(odd.windowContaining(local(berlin(), 2026, 12, 14, 12), berlin()), std::nullopt);
    EXPECT_EQ(odd.nextWindow(local(berlin(), 2026, 12, 14, 12), berlin()), std::nullopt);
    // Signed overflow is undefined behaviour in C++, so converting such hours to minutes needs
    // guarding. The results are discarded because no particular value is expected.
    const Schedule huge = schedule({1}, INT64_MAX, INT64_MAX, 0, 0); // must not overflow
    (void)huge.durationMinutes();
    (void)huge.crossesMidnight();
}

TEST(TimeOfDay, EqualityByFieldsOrderByMinutes) {
    // Both are 60 minutes after midnight, so neither sorts before the other, yet they are unequal
    // because equality compares hour and minute separately. An ordered container would treat the
    // two as the same key.
    const TimeOfDay a{0, 60}, b{1, 0};
    EXPECT_NE(a, b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_LT((TimeOfDay{8, 59}), (TimeOfDay{9, 0}));
    EXPECT_EQ((TimeOfDay{9, 30}).minutes(), 570);
    EXPECT_THROW(json::decodeText<TimeOfDay>(R"({"hour":"9","minute":0})"), DecodingError);
}

TEST(DayKey, OrderingAndDayArithmetic) {
    EXPECT_LT((DayKey{2025, 12, 31}), (DayKey{2026, 1, 1}));
    EXPECT_LT((DayKey{2026, 1, 31}), (DayKey{2026, 2, 1}));
    struct Case {
        DayKey from;
        std::int64_t n;
        DayKey expected;
    };
    // Days are counted on the calendar, not as blocks of 24 hours: 48 hours after midnight on 24
    // October in Berlin is still 23:00 on the 25th. Adding 0 also normalises, so month 13 becomes
    // January of the next year and day 0 of March the last day of February.
    const Case cases[] = {
        {{2026, 3, 1}, -1, {2026, 2, 28}},   {{2024, 3, 1}, -1, {2024, 2, 29}}, {{2024, 2, 28}, 1, {2024, 2, 29}},
        {{2025, 12, 31}, 1, {2026, 1, 1}},   {{2026, 3, 28}, 1, {2026, 3, 29}}, // into a 23-hour day
        {{2026, 10, 24}, 2, {2026, 10, 26}},                                    // across a 25-hour day
        {{2026, 13, 1}, 0, {2027, 1, 1}},                                       // an unusual key comes back normalised
        {{2026, 3, 0}, 0, {2026, 2, 28}},
    };
    for (const Calendar& cal : {berlin(), santiago()})
        for (const auto& c : cases)
            EXPECT_EQ(c.from.adding(c.n, cal), c.expected)
                << cal.timeZoneId() << " " << c.from.month << "/" << c.from.day;
    EXPECT_EQ((DayKey{2026, 9, 5}).adding(1, santiago()), (DayKey{2026, 9, 6})); // midnight skipped
    // Starting from the day without a midnight must still advance by exactly one day.
    EXPECT_EQ((DayKey{2026, 9, 6}).adding(1, santiago()), (DayKey{2026, 9, 7}));
}

TEST(DayKey, FromInstantsAndBackToDates) {
    const Date t = utc(2026, 12, 14, 3, 0); // Monday 04:00 in Berlin, Sunday 22:00 in New York
    // One instant can fall on different days, so a key means something only together with the
    // calendar that made it.
    EXPECT_EQ(DayKey(t, berlin()), (DayKey{2026, 12, 14}));
    EXPECT_EQ(DayKey(t, newYork()), (DayKey{2026, 12, 13}));
    // A key turns back into the first moment of its day in the given zone; Berlin's midnight at
    // UTC+1 is 23:00 UTC the day before.
    EXPECT_EQ((DayKey{2026, 12, 14}).date(berlin()), utc(2026, 12, 13, 23, 0));
    EXPECT_EQ((DayKey{2026, 9, 6}).date(santiago()), utc(2026, 9, 6, 4, 0)); // 01:00, the day's first moment
    // Neither extreme throws: a year beyond what the calendar can handle gives `distantPast`, and
    // an instant that is not a number gives the key of zeros.
    EXPECT_EQ((DayKey{INT64_MAX, 1, 1}).date(berlin()), Date::distantPast());
    EXPECT_EQ(DayKey(Date{NAN}, berlin()), (DayKey{0, 0, 0}));
    // 29 February 2026 does not exist, but storing a key keeps its fields as they are; normalising
    // is left to `adding`.
    EXPECT_EQ(json::decodeText<DayKey>(json::encodeText(DayKey{2026, 2, 29})), (DayKey{2026, 2, 29}));
    EXPECT_THROW(json::decodeText<DayKey>(R"({"year":2026,"month":2})"), DecodingError);
}
