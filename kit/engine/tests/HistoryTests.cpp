/*
 * Checks how day records are stored, ordered, trimmed and serialized, and which figures are
 * derived from them: usual screen time, streaks, weeks and the daily score. A history is filled by
 * recording days, from a list or from JSON, and the JSON path keeps the list as it was read.
 * Today's live record is passed into the queries separately instead of being looked up. The
 * calendar is also an argument of the calls that step between days, so one history may be asked in
 * several time zones.
 */
#include "kit/engine/History.hpp"
#include "kit/engine/tests/UsageFixtures.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::usagetest;

namespace {

std::vector<DayKey> keys(const History& h) {
    std::vector<DayKey> out;
    for (const auto& u : h.days()) out.push_back(u.day);
    return out;
}

// A day with app time: `perHour` seconds in every hour.
Usage used(DayKey key, double perHour) {
    // Fills the app total and the hourly values consistently: 600 per hour gives 14,400 for the
    // app over 24 hours.
    Usage u(key);
    u.apps["com.a"] = perHour * 24;
    u.hourly.fill(perHour);
    return u;
}

// Good (counting) day, bad day, vacation variants.
Usage good(DayKey k) { return day(k, 0, 1); }
Usage bad(DayKey k) { return day(k, 0, 0, 1); }
// Counts through 1500 of focus alone, the exact threshold, while the good day above counts through
// its third argument.
Usage goodVacation(DayKey k) { return day(k, 1500, 0, 0, true); }
Usage badVacation(DayKey k) { return day(k, 0, 0, 0, true); }

} // namespace

TEST(History, RecordReplacesSortsAndFinds) {
    History h;
    h.record(day({2026, 3, 5}, 100), berlin());
    h.record(day({2026, 3, 1}), berlin());
    h.record(day({2026, 3, 3}), berlin());
    h.record(day({2026, 3, 5}, 900), berlin()); // the newer record wins
    EXPECT_EQ(keys(h), (std::vector<DayKey>{{2026, 3, 1}, {2026, 3, 3}, {2026, 3, 5}}));
    ASSERT_NE(h.day({2026, 3, 5}), nullptr);
    EXPECT_EQ(h.day({2026, 3, 5})->focus, 900);
    // One missing day lies between stored days and the next lies after the last. Both lookups must
    // give null and not a neighbouring record.
    EXPECT_EQ(h.day({2026, 3, 4}), nullptr);
    EXPECT_EQ(h.day({2026, 3, 6}), nullptr);

    // The list is neither sorted nor free of repeats. The constructor orders it and lets the later
    // entry for 2 March win, as recording one after the other would.
    const History listed({day({2026, 3, 2}, 1), day({2026, 3, 1}), day({2026, 3, 2}, 2)}, berlin());
    EXPECT_EQ(keys(listed), (std::vector<DayKey>{{2026, 3, 1}, {2026, 3, 2}}));
    EXPECT_EQ(listed.day({2026, 3, 2})->focus, 2);
}

TEST(History, KeepsTheLast120Days) {
    History h;
    // January to April 2026 has 31 + 28 + 31 + 30 = 120 days, which fills the history exactly.
    // Recording 1 May then pushes out 1 January.
    for (DayKey k{2026, 1, 1}; k <= DayKey{2026, 4, 30}; k = k.adding(1, berlin())) h.record(Usage(k), berlin());
    ASSERT_EQ(h.days().size(), 120u);
    h.record(Usage({2026, 5, 1}), berlin());
    EXPECT_EQ(h.days().size(), 120u);
    EXPECT_EQ(h.days().front().day, (DayKey{2026, 1, 2}));

    // A day long before the oldest: kept, and nothing newer goes.
    h.record(Usage({2025, 6, 16}), berlin());
    // The size may exceed 120: recording an old day does not trim by count, so 121 records remain.
    EXPECT_EQ(h.days().size(), 121u);
    EXPECT_EQ(h.days().front().day, (DayKey{2025, 6, 16}));
}

TEST(History, AbsurdDayKeysNeitherWipeNorWalkForward) {
    History h;
    for (DayKey k{2026, 1, 1}; k <= DayKey{2026, 3, 31}; k = k.adding(1, berlin())) h.record(good(k), berlin());
    // {2026, 1, 200} is read as 19 July: moved back 120 days it lands on 21 March, after the key itself.
    h.record(Usage({2026, 1, 200}), berlin());
    // January to March gives 31 + 28 + 31 = 90 records, and the odd key adds one. A cut at 21
    // March would have removed most of them.
    EXPECT_EQ(h.days().size(), 91u);

    // {2026, 2, 31} is read as 3 March: its day before is 2 March, not a day before it.
    EXPECT_EQ(h.currentStreak(good({2026, 2, 31}), berlin()), 1);
}

TEST(History, JsonKeepsTheArrayAsRead) {
    const std::string text =
        R"({"days":[{"day":{"year":2026,"month":3,"day":5},"focus":5},)"
        R"({"day":{"year":2026,"month":3,"day":1}},{"day":{"year":2026,"month":3,"day":5},"focus":7}]})";
    const History h = json::decodeText<History>(text);
    EXPECT_EQ(keys(h), (std::vector<DayKey>{{2026, 3, 5}, {2026, 3, 1}, {2026, 3, 5}}));
    // The list is out of order here, with 1 March between two records of the 5th, so a lookup may
    // not assume sorted days.
    ASSERT_NE(h.day({2026, 3, 1}), nullptr);
    EXPECT_EQ(h.day({2026, 3, 5})->focus, 5); // the first of two in list order
    EXPECT_EQ(json::decode<History>(json::encode(h)), h);

    // The first record sorts and merges.
    History merged = h;
    merged.record(Usage({2026, 3, 2}), berlin());
    // Both records of 5 March survive: recording the 2nd puts the list in order but does not
    // remove repeats of another day.
    EXPECT_EQ(keys(merged), (std::vector<DayKey>{{2026, 3, 1}, {2026, 3, 2}, {2026, 3, 5}, {2026, 3, 5}}));

    EXPECT_EQ(json::encode(History()), json::parse(R"({"days":[]})"));
    Usage spoiled(DayKey{2026, 3, 7});
    // JSON has no way to write infinity, so turning this history into text must throw instead of
    // producing text that cannot be read back.
    spoiled.hourly[3] = std::numeric_limits<double>::infinity();
    merged.record(spoiled, berlin());
    EXPECT_THROW(json::encodeText(merged), EncodingError);
    // The list of days is required, and so is the day of each record. One entry without it fails
    // the whole decode instead of being skipped.
    EXPECT_THROW(json::decodeText<History>(R"({})"), DecodingError);
    EXPECT_THROW(json::decodeText<History>(R"({"days":[{"day":{"year":2026,"month":3,"day":5}},{}]})"), DecodingError);
}

TEST(History, UsualScreenTimeNeedsThreeUsableDays) {
    const Date at = local(berlin(), 2026, 12, 14, 10, 30); // 10.5 hours into the day
    struct Case {
        int usableDays;
        std::optional<double> usual;
        std::int64_t daysUntil;
    };
    // Usable day i (1 = yesterday) has i seconds per hour; the mean of the most recent n is (n+1)/2 per hour.
    const std::vector<Case> cases = {
        {0, std::nullopt, 3}, {2, std::nullopt, 1}, {3, 10.5 * 2, 0}, {14, 10.5 * 7.5, 0}, {20, 10.5 * 7.5, 0},
    };
    for (const Case& c : cases) {
        History h;
        // Places the usable days at odd distances, 1, 3, 5 and so on before today, which leaves
        // the even ones for the records without app time.
        for (int i = 1; i <= c.usableDays; ++i)
            h.record(used(DayKey{2026, 12, 14}.adding(-2 * i + 1, berlin()), i), berlin());
        // Days without app time between them, today and after today do not count.
        for (int i = 1; i <= c.usableDays + 1; ++i)
            h.record(Usage(DayKey{2026, 12, 14}.adding(-2 * i, berlin())), berlin());
        // The value of 1000 per hour is far above the others, so counting today or the later day
        // would clearly shift the mean.
        h.record(used({2026, 12, 14}, 1000), berlin());
        h.record(used({2026, 12, 20}, 1000), berlin());

        // By 10:30 the expected value is 10.5 times the hourly mean. With 3 usable days that is
        // 10.5 × 2 = 21. With 20 it stays at 10.5 × 7.5 = 78.75, the same as with 14, because just
        // the latest 14 usable days enter the mean.
        const auto usual = h.usualScreenTime(at, berlin());
        if (c.usual) {
            ASSERT_TRUE(usual) << c.usableDays;
            EXPECT_DOUBLE_EQ(*usual, *c.usual) << c.usableDays;
        } else {
            EXPECT_FALSE(usual) << c.usableDays;
        }
        // Counts down from 3 with each usable day and stops at 0.
        EXPECT_EQ(h.daysUntilUsual({2026, 12, 14}), c.daysUntil) << c.usableDays;
    }
}

TEST(History, GivenBackIsTheUsualLessToday) {
    History h;
    for (int i = 1; i <= 3; ++i) h.record(used(DayKey{2026, 12, 14}.adding(-i, berlin()), 600), berlin());
    const Date at = local(berlin(), 2026, 12, 14, 10, 30);
    // The usual by 10:30 is 10.5 × 600 = 6300 and today has 10.5 × 200 = 2100, leaving 4200. A
    // heavier day gives a negative result, which is not clamped to 0, and without a usual there is
    // no value.
    EXPECT_EQ(h.givenBack(used({2026, 12, 14}, 200), at, berlin()), 10.5 * 400);
    EXPECT_EQ(h.givenBack(used({2026, 12, 14}, 1000), at, berlin()), -10.5 * 400);
    EXPECT_EQ(History().givenBack(used({2026, 12, 14}, 200), at, berlin()), std::nullopt);
}

TEST(Streak, WhichDaysCount) {
    struct Case {
        Usage u;
        bool counts;
    };
    // A day counts when nothing was broken and it has either at least 1500 of focus or a positive
    // third argument. The focus is not rounded up, so 1499.9 fails, and 5000 of focus does not
    // make up for one broken.
    const std::vector<Case> cases = {
        {day({2026, 1, 1}), false},           {day({2026, 1, 1}, 1500), true},
        {day({2026, 1, 1}, 1499.9), false},   {day({2026, 1, 1}, 0, 1), true},
        {day({2026, 1, 1}, 0, 1, 1), false},  {day({2026, 1, 1}, 5000, 0, 1), false},
        {day({2026, 1, 1}, 0, 0, -1), false}, // anything but 0 broken
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Streak::counts(cases[i].u), cases[i].counts) << i;
}

TEST(History, CurrentAndBestStreaks) {
    const DayKey today{2026, 12, 14};
    const auto back = [&](int n) { return today.adding(-n, berlin()); };
    struct Case {
        const char* what;
        std::vector<Usage> history;
        Usage today;
        std::int64_t current, best;
    };
    // An open today does not end the run; the count then starts from yesterday. A vacation inside
    // a run is passed over without adding to it. The two results can differ: a counting vacation
    // today raises the current streak to 4 but leaves the best at 3. After a gap, a counting
    // vacation begins a run for the best streak, so the good day following it makes 2, while the
    // current streak is 1.
    const std::vector<Case> cases = {
        {"today, yesterday, broken before", {bad(back(2)), good(back(1))}, good(today), 2, 2},
        {"today open, two before", {good(back(2)), good(back(1))}, day(today), 2, 2},
        {"yesterday missing", {good(back(3)), good(back(2))}, good(today), 1, 2},
        {"yesterday missing, today open", {good(back(2))}, day(today), 0, 1},
        {"vacation between", {good(back(3)), badVacation(back(2)), good(back(1))}, day(today), 2, 2},
        {"counting vacation adds nothing", {good(back(2)), goodVacation(back(1))}, good(today), 2, 2},
        {"vacation today", {good(back(3)), good(back(2)), good(back(1))}, goodVacation(today), 4, 3},
        {"vacation after a gap", {good(back(4)), goodVacation(back(2)), good(back(1))}, day(today), 1, 2},
        {"empty history", {}, good(today), 1, 1},
        {"nothing counts", {}, day(today), 0, 0},
    };
    for (const Case& c : cases) {
        const History h(c.history, berlin());
        EXPECT_EQ(h.currentStreak(c.today, berlin()), c.current) << c.what;
        EXPECT_EQ(h.bestStreak(c.today, berlin()), c.best) << c.what;
    }
}

TEST(History, StreakRunsRestartAfterGapsAndSkipVacations) {
    const auto d = [](int n) { return DayKey{2026, 12, 1}.adding(n, berlin()); };
    // Days 0 to 2 give 1, 2, 3. Day 3 is missing, so day 4 starts again at 1. The vacation on day
    // 6 has no entry of its own but keeps the run alive, so day 7 gives 3. Day 8 is broken and has
    // no entry either, and the counting vacation on day 10 starts a new run at 1.
    const std::vector<Usage> days = {good(d(0)),        good(d(1)), good(d(2)), good(d(4)),         good(d(5)),
                                     badVacation(d(6)), good(d(7)), bad(d(8)),  goodVacation(d(10))};
    EXPECT_EQ(History::streakRuns(days, berlin()),
              (std::vector<StreakRun>{{1, d(0)}, {2, d(1)}, {3, d(2)}, {1, d(4)}, {2, d(5)}, {3, d(7)}, {1, d(10)}}));
    // A repeated day restarts the run, like a gap.
    EXPECT_EQ(History::streakRuns({good(d(0)), good(d(1)), good(d(1))}, berlin()),
              (std::vector<StreakRun>{{1, d(0)}, {2, d(1)}, {1, d(1)}}));
}

TEST(CorveScore, Formula) {
    struct Case {
        Usage u;
        std::int64_t score;
    };
    Usage distracted = day({2026, 1, 1}, 9000);
    distracted.distracting = 8000; // f and d above 1: 40 + 0 + 30
    Usage mixed = day({2026, 1, 1}, 3600, 1, 1);
    mixed.distracting = 3600; // 20 + 15 + 15
    // The score is 40 × focus / 7200, plus 30 × (1 - distracting / 7200), plus 30 × the unbroken
    // share, with both quotients capped at 1. With nothing kept or broken the last part is full,
    // so an empty day gets 0 + 30 + 30 = 60.
    const std::vector<Case> cases = {
        {day({2026, 1, 1}), 60},
        {day({2026, 1, 1}, 7200), 100},
        {distracted, 70},
        {day({2026, 1, 1}, 0, 0, 2), 30}, // blocks part 0
        {mixed, 50},
        {day({2026, 1, 1}, 2250), 73},    // 12.5 + 30 + 30 = 72.5: halves round up
        {day({2026, 1, 1}, 0, 3, 1), 53}, // 0 + 30 + 30 × 3/4 = 52.5
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(CorveScore::score(cases[i].u), cases[i].score) << i;
    Usage damaged = day({2026, 1, 1});
    // NaN passes through arithmetic, and converting it to an integer is undefined in C++, so it
    // has to be caught before rounding; the score is then 0.
    damaged.focus = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CorveScore::score(damaged), 0);
}

TEST(History, WeeksStartOnMondayWhateverTheCalendarSays) {
    // This locale begins its weeks on Sunday and the next calendar on Saturday. Either setting
    // would move the start for 13 December away from Monday the 7th if it were used.
    Calendar sundayFirst("Europe/Berlin", "en_US");
    Calendar saturdayFirst("Europe/Berlin", "de_DE");
    saturdayFirst.setFirstWeekday(7);
    for (const Calendar* cal : std::vector<const Calendar*>{&sundayFirst, &saturdayFirst, &santiago()}) {
        // 2026-12-13 is a Sunday; 2026-03-29 (Berlin) and 2026-09-06 (Santiago) change the clocks.
        EXPECT_EQ(History::weekStart(local(*cal, 2026, 12, 13, 18), *cal), local(*cal, 2026, 12, 7));
        EXPECT_EQ(History::weekStart(local(*cal, 2026, 12, 7, 0), *cal), local(*cal, 2026, 12, 7));
        EXPECT_EQ(DayKey(History::weekStart(local(*cal, 2026, 9, 6, 12), *cal), *cal), (DayKey{2026, 8, 31}));
        EXPECT_EQ(DayKey(History::weekStart(local(*cal, 2026, 3, 29, 12), *cal), *cal), (DayKey{2026, 3, 23}));
    }

    History h;
    h.record(day({2026, 12, 7}, 100), berlin());
    h.record(day({2026, 12, 9}, 200), berlin());
    h.record(day({2026, 12, 13}, 999), berlin());  // a stale copy of today: the live record wins
    h.record(day({2026, 12, 14}, 5000), berlin()); // the next week
    const Usage today = day({2026, 12, 13}, 50);
    // An instant inside the week selects it, here Thursday noon. The result has one entry per day
    // from Monday to Sunday, with an empty record where none is stored, as on the 8th.
    const auto week = h.week(local(berlin(), 2026, 12, 10, 12), today, berlin());
    ASSERT_EQ(week.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(week[static_cast<std::size_t>(i)].day, (DayKey{2026, 12, 7 + i}));
    EXPECT_EQ(week[0].focus, 100);
    EXPECT_EQ(week[1], Usage(DayKey{2026, 12, 8}));
    EXPECT_EQ(week[6], today);
    // 100 + 200 + 50 = 350: the live 50 replaces the stored 999, and the 14th belongs to the next
    // week.
    EXPECT_EQ(h.focus(local(berlin(), 2026, 12, 13, 23), today, berlin()), 350);
    // Adds the passed day on top of the stored records, including the one stored for the same
    // date, which gives 6349.
    EXPECT_EQ(h.totalFocus(today), 100 + 200 + 999 + 5000 + 50);
}

TEST(History, StreakWalksFollowTheCalendarOfEachCall) {
    // Samoa skipped 30 December 2011: there the 29th and the 31st are neighbouring days.
    const Calendar apia("Pacific/Apia");
    const History h({good({2011, 12, 29}), good({2011, 12, 31})}, apia);
    const Usage today = good({2012, 1, 1});
    // In Berlin the 30th is missing, so the best run is the 31st and 1 January, 2 days. In Apia
    // all three days adjoin, giving 3. Asking twice in alternation shows that a result for one
    // calendar is not reused for the other.
    for (int round = 0; round < 2; ++round) { // alternating zones on one value
        EXPECT_EQ(h.bestStreak(today, berlin()), 2);
        EXPECT_EQ(h.bestStreak(today, apia), 3);
        EXPECT_EQ(h.currentStreak(today, berlin()), 2);
    }
    // Stepping back from the 31st lands on the 31st again: the walk stops instead of looping.
    EXPECT_EQ(h.currentStreak(today, apia), 2);
    // A copy made after these calls must answer for the calendar it is given, just as the source
    // does.
    const History copy = h;
    EXPECT_EQ(copy.bestStreak(today, apia), 3);
}
