// The insights figures on small histories, in Berlin with US English: spans, the usual, the first
// days, the derived figures and the four sentences.
#include "Corve/dashboard/InsightsData.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corve;

namespace {

using Span = InsightsData::Span;

// Built once on first use and shared by reference, so each helper here that turns a date into a
// day key uses the same time zone and the same first weekday.
const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin", "en_US");
    return calendar;
}

// Callers must pass a date that exists, because both calendar results are dereferenced unchecked.
// Noon, the default, keeps a day well clear of midnight.
Date at(std::int64_t y, std::int64_t m, std::int64_t d, std::int64_t hour = 12, std::int64_t minute = 0) {
    return *berlin().settingTime(hour, minute, 0, *berlin().date(y, m, d));
}

// A day with app time, focus and distraction in seconds.
Usage day(DayKey key, double apps, double focus = 0, double distracting = 0) {
    Usage u(key);
    // A day without app time gets no app entry at all rather than one of zero seconds, yet it may
    // still carry focus. The tests use this to tell recorded days from empty ones.
    if (apps > 0) u.apps["com.example.editor"] = apps;
    u.focus = focus;
    u.distracting = distracting;
    return u;
}

// Consecutive days from `first`, one per app time given.
std::vector<Usage> run(DayKey first, const std::vector<double>& apps) {
    std::vector<Usage> days;
    // The index is also the offset in days, so a zero keeps its place on the calendar: {100, 0,
    // 200} from 3 December gives 3 and 5 December their time and leaves the 4th empty.
    for (std::size_t i = 0; i < apps.size(); ++i)
        days.push_back(day(first.adding(static_cast<std::int64_t>(i), berlin()), apps[i]));
    return days;
}

// Goes through InsightsData::make, as opposed to week() below, which fills the fields by hand.
// Without `live`, today is passed as an empty day.
InsightsData build(Date now, const std::vector<Usage>& history, Span span = Span::week,
                   std::optional<Usage> live = std::nullopt) {
    // The key is taken in Berlin time, the zone used for the history too, so 23:30 on 31 March
    // still counts as 31 March.
    const DayKey today(now, berlin());
    return InsightsData::make(now, live.value_or(Usage(today)), History(history, berlin()), span, berlin());
}

// A week (Monday 7 December 2026 to Sunday 13) with today on the given day and explicit days.
InsightsData week(std::int64_t todayDay, std::vector<Usage> days, std::optional<double> usual = std::nullopt) {
    // Only days, today and usual are set. The previous and first days stay empty, and a test that
    // needs them assigns them itself.
    InsightsData data;
    // A given day outside 7 to 13 December is dropped without notice, and of two for the same date
    // the later one wins.
    for (std::int64_t d = 7; d <= 13; ++d) {
        Usage u(DayKey(2026, 12, d));
        for (const Usage& given : days)
            if (given.day == u.day) u = given;
        data.days.push_back(u);
    }
    data.today = DayKey(2026, 12, todayDay);
    data.usual = usual;
    return data;
}

} // namespace

TEST(InsightsSpans, WeeksRunMondayToSundayAndMonthsByTheCalendarWithTheDaysBeforeNearestFirst) {
    const struct {
        const char* name;
        Date now;
        Span span;
        // The length of the span and also of the stretch before it. February 2026 has 28 days, so
        // the days before it run from 31 January back to 4 January; March reaches 31 days back, to
        // 29 January.
        std::size_t count;
        DayKey first, last, previousNearest, previousFarthest;
    } cases[] = {
        {"Sunday evening",
         at(2026, 12, 13, 21),
         Span::week,
         7,
         {2026, 12, 7},
         {2026, 12, 13},
         {2026, 12, 6},
         {2026, 11, 30}},
        {"Monday morning",
         at(2026, 12, 14, 7),
         Span::week,
         7,
         {2026, 12, 14},
         {2026, 12, 20},
         {2026, 12, 13},
         {2026, 12, 7}},
        {"February of a common year",
         at(2026, 2, 10),
         Span::month,
         28,
         {2026, 2, 1},
         {2026, 2, 28},
         {2026, 1, 31},
         {2026, 1, 4}},
        {"March", at(2026, 3, 31, 23, 30), Span::month, 31, {2026, 3, 1}, {2026, 3, 31}, {2026, 2, 28}, {2026, 1, 29}},
    };
    for (const auto& c : cases) {
        // The history is empty, so this also shows that each date of the span gets an entry
        // whether or not anything was recorded.
        const InsightsData data = build(c.now, {}, c.span);
        // The sizes are asserted, not just expected, because front() and back() below need lists
        // that are not empty.
        ASSERT_EQ(data.days.size(), c.count) << c.name;
        ASSERT_EQ(data.previous.size(), c.count) << c.name;
        EXPECT_EQ(data.days.front().day, c.first) << c.name;
        EXPECT_EQ(data.days.back().day, c.last) << c.name;
        EXPECT_EQ(data.previous.front().day, c.previousNearest) << c.name;
        EXPECT_EQ(data.previous.back().day, c.previousFarthest) << c.name;
    }
}

TEST(InsightsSpans, TheDayBeingRecordedComesFromTheLiveUsageEvenWhenTheHistoryHoldsIt) {
    const Date now = at(2026, 12, 9);
    const DayKey today(now, berlin());
    // Today is given twice with different totals, 100 s in the history and 900 s live, so the
    // result shows which source was used.
    const InsightsData data = build(now, {day(today, 100), day({2026, 12, 8}, 200)}, Span::week, day(today, 900));
    EXPECT_EQ(data.today, today);
    // 9 December 2026 is a Wednesday and the week starts on Monday, so today is index 2, the 8th
    // is index 1 and the 10th, still to come, is index 3.
    EXPECT_EQ(data.days[2].total(), 900);
    EXPECT_EQ(data.days[1].total(), 200);
    EXPECT_EQ(data.days[3].total(), 0) << "a day without history is empty";
}

TEST(InsightsSpans, UsualIsTheMeanOfTheLastFourteenRecordedDaysBeforeTheSpanAndThreeAtLeast) {
    const Date now = at(2026, 12, 9); // the week starts on 7 December
    const struct {
        const char* name;
        std::vector<Usage> history;
        std::optional<double> usual;
    } cases[] = {
        {"two earlier days", run({2026, 12, 5}, {100, 200}), std::nullopt},
        {"three earlier days", run({2026, 12, 4}, {100, 200, 600}), 300.0},
        // Twenty days of 1…20 × 60 s ending on the 6th: the latest fourteen are 7…20 × 60 s.
        {"twenty earlier days",
         run({2026, 11, 17},
             [] {
                 std::vector<double> v;
                 // Value i falls on the i-th day from 17 November, so the six oldest days, 60 to
                 // 360 s, must drop out. Counting all twenty would give 630 s instead of 810 s.
                 for (int i = 1; i <= 20; ++i) v.push_back(60.0 * i);
                 return v;
             }()),
         60.0 * (7 + 20) / 2},
        // Days of the span and days without app time never count.
        {"span and empty days",
         [] {
             // Four dates, 3 to 6 December, but only the 3rd and the 5th have app time. Two
             // recorded days are one short of the three a usual needs.
             auto days = run({2026, 12, 3}, {100, 0, 200, 0});
             // The 7th and 8th lie in the week being shown. If they counted, there would be four
             // recorded days and a usual.
             for (const Usage& u : run({2026, 12, 7}, {5000, 5000})) days.push_back(u);
             return days;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases) {
        const InsightsData data = build(now, c.history);
        // Comparing doubles exactly works here because both means are whole numbers: 900 / 3 = 300
        // and 60 × 189 / 14 = 810.
        EXPECT_EQ(data.usual, c.usual) << c.name;
    }
}

TEST(InsightsSpans, FirstHoldsTheEarliestSevenRecordedDaysOfTheWholeHistory) {
    // The week of the 20th starts on 14 December, so the days expected below all lie before the
    // span and can only come from the whole history.
    const Date now = at(2026, 12, 20);
    // Six dates with one of them empty, hence five first days: the 2nd is skipped and does not use
    // up a place.
    std::vector<Usage> five = run({2026, 12, 1}, {10, 0, 20, 30, 40, 50});
    const InsightsData fromFive = build(now, five);
    ASSERT_EQ(fromFive.first.size(), 5u);
    EXPECT_EQ(fromFive.first.front().day, DayKey(2026, 12, 1));
    const InsightsData fromNine = build(now, run({2026, 12, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(fromNine.first.size(), 7u);
    // Nine days are recorded and the earliest seven are kept, so the 8th and 9th are cut off.
    EXPECT_EQ(fromNine.first.back().day, DayKey(2026, 12, 7));
}

TEST(InsightsFigures, GivenBackCountsRecordedDaysUpToTodayAndNeverSubtracts) {
    // Usual 3000 s; Monday 1000 (gives 2000), Tuesday 4000 (above: 0), Wednesday empty, Thursday
    // (today, still running) 2500 (gives 500), Friday after today 100 (ignored).
    const InsightsData data = week(
        10, {day({2026, 12, 7}, 1000), day({2026, 12, 8}, 4000), day({2026, 12, 10}, 2500), day({2026, 12, 11}, 100)},
        3000);
    EXPECT_EQ(data.recordedDays().size(), 3u);
    // 2000 + 0 + 500. If Tuesday's 1000 s above the usual were subtracted, the sum would be 1500.
    EXPECT_DOUBLE_EQ(data.givenBack(), 2500);
    InsightsData noUsual = data;
    noUsual.usual.reset();
    EXPECT_EQ(noUsual.givenBack(), 0);
}

TEST(InsightsFigures, AveragesDropTheRemainderAndAreNoneWithoutDays) {
    // No blocks and no distraction: 60 + 40 × focus / 7200, so 1800 s scores 70 and 1980 s 71.
    InsightsData data =
        week(13, {day({2026, 12, 7}, 60, 1800), day({2026, 12, 8}, 60, 1980), day({2026, 12, 9}, 60, 1980)});
    // The scores are 70, 71 and 71. Their mean of 70.67 becomes 70, where rounding to the nearest
    // would give 71.
    EXPECT_EQ(data.averageScore(), 70);
    // week() leaves the previous days empty, and an average over no days is none rather than 0.
    EXPECT_EQ(data.previousAverageScore(), std::nullopt);
    data.previous = {day({2026, 12, 6}, 0, 7200), day({2026, 12, 5}, 60, 7200)};
    EXPECT_EQ(data.previousAverageScore(), 100) << "previous days without app time are left out";
    EXPECT_EQ(week(13, {}).averageScore(), std::nullopt);
}

TEST(InsightsFigures, RangeTextNamesTheFirstDayAndTheLastWithItsMonth) {
    // A week may cross a month boundary: the one around 1 October 2025 starts on 29 September, yet
    // only the last day's month is written, which gives "29 to October 5".
    const struct {
        Date now;
        Span span;
        const char* text;
    } cases[] = {
        {at(2025, 10, 8), Span::week, "6 to October 12"},
        {at(2025, 10, 1), Span::week, "29 to October 5"},
        {at(2025, 10, 20), Span::month, "1 to October 31"},
        {at(2026, 2, 1), Span::month, "1 to February 28"},
    };
    for (const auto& c : cases) EXPECT_EQ(build(c.now, {}, c.span).rangeText(berlin()), c.text);
    // Data without any days has no first or last day to name, so the text is empty.
    EXPECT_EQ(InsightsData{}.rangeText(berlin()), "");
}

TEST(InsightsSentences, HeadlineNamesTheLightestPastDayOnlyBelowTheUsual) {
    const std::string learningWeek =
        "Stillwend is still learning your usual. This fills in with a sentence about your week.";
    // The headline does not repeat this goal word for word; it appears there as "your thesis".
    const std::optional<std::string> thesis = "Finish my thesis";
    // The 1 hr 5 min in these texts is 5100 − 1200 = 3900 s. Today is left out of the search for
    // the lightest day, and a tie in app time or in focus goes to the earlier day. The focus
    // sentence needs some focus, and the sentence about the goal follows only where the focus
    // sentence does.
    const struct {
        const char* name;
        InsightsData data;
        std::optional<std::string> goal;
        std::string text;
    } cases[] = {
        {"only today recorded", week(9, {day({2026, 12, 9}, 100)}, 3600), thesis, learningWeek},
        {"no usual", week(10, {day({2026, 12, 7}, 100)}), thesis, learningWeek},
        {"lightest exactly at the usual", week(10, {day({2026, 12, 7}, 3600), day({2026, 12, 8}, 4000)}, 3600), thesis,
         learningWeek},
        {"ties name the earlier day",
         week(10, {day({2026, 12, 7}, 4000), day({2026, 12, 8}, 1200), day({2026, 12, 9}, 1200)}, 5100), std::nullopt,
         "Tuesday was your lightest day, 1\u00A0hr 5\u00A0min under your usual."},
        {"also the most focus, with a goal",
         week(10, {day({2026, 12, 7}, 4000, 600), day({2026, 12, 8}, 1200, 1500), day({2026, 12, 9}, 3000, 1500)},
              5100),
         thesis,
         "Tuesday was your lightest day, 1\u00A0hr 5\u00A0min under your usual. It was also your longest day of focus. "
         "Tuesdays might be your best day for your thesis."},
        {"most focus without a goal", week(10, {day({2026, 12, 7}, 4000, 600), day({2026, 12, 8}, 1200, 1500)}, 5100),
         std::nullopt,
         "Tuesday was your lightest day, 1\u00A0hr 5\u00A0min under your usual. It was also your longest day of "
         "focus."},
        {"another day has more focus", week(10, {day({2026, 12, 7}, 4000, 900), day({2026, 12, 8}, 1200, 600)}, 5100),
         thesis, "Tuesday was your lightest day, 1\u00A0hr 5\u00A0min under your usual."},
        {"no focus at all", week(10, {day({2026, 12, 8}, 1200)}, 5100), thesis,
         "Tuesday was your lightest day, 1\u00A0hr 5\u00A0min under your usual."},
    };
    for (const auto& c : cases) EXPECT_EQ(plainText(c.data.headline(Span::week, c.goal, berlin())), c.text) << c.name;

    // Index 3 is the case about ties, so reordering the table breaks this check. Its single
    // sentence splits into the text before the duration, the duration and the text after it.
    const auto runs = cases[3].data.headline(Span::week, std::nullopt, berlin());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1], (SentenceRun{"1\u00A0hr 5\u00A0min", true})) << "only the duration is bold";
    // Index 1 is the case without a usual. Only the last word of the learning text depends on the
    // span.
    EXPECT_EQ(plainText(cases[1].data.headline(Span::month, thesis, berlin())),
              "Stillwend is still learning your usual. This fills in with a sentence about your month.");
}

TEST(InsightsSentences, GivenBackNoteCountsWholeNinetyMinuteSessions) {
    // A session is 5400 s and only whole ones count: 6000 − 601 = 5399 s is none, 6000 − 600 =
    // 5400 s is one and 12000 − 1200 = 10800 s is two, which also switches to the plural.
    const struct {
        std::optional<double> usual;
        double dayTime;
        std::string phrase, note;
    } cases[] = {
        {std::nullopt, 100, "your goal", "Stillwend learns your usual over your first 3 days."},
        {6000, 601, "your goal", "Every minute back counts."}, // 5399 s
        {6000, 600, "your goal", "Room for 1 more 90\u00A0min session on your goal."},
        {12000, 1200, "your thesis", "Room for 2 more 90\u00A0min sessions on your thesis."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(week(10, {day({2026, 12, 8}, c.dayTime)}, c.usual).givenBackNote(c.phrase), c.note);
}

// More focus than before is not enough for "best": the 3600 s after a week with none gets only the
// plain comparison, so the earlier focus must be above zero too.
TEST(InsightsSentences, FocusNoteIsBestOnlyAbovePreviousFocus) {
    const struct {
        double now, before;
        std::string note;
    } cases[] = {
        {3600, 0, "Last week: 0\u00A0min."},
        {3600, 3600, "Last week: 1\u00A0hr."},
        {3600, 12000, "Last week: 3\u00A0hr 20\u00A0min."},
        {14000, 12000, "Best week yet. Last week: 3\u00A0hr 20\u00A0min."},
    };
    for (const auto& c : cases) {
        InsightsData data = week(10, {day({2026, 12, 8}, 60, c.now)});
        // This day has no app time, and its focus is still counted, unlike in
        // previousAverageScore(), which leaves such days out.
        data.previous = {day({2026, 12, 6}, 0, c.before)};
        EXPECT_EQ(data.focusNote(Span::week), c.note);
    }
    InsightsData data = week(10, {day({2026, 12, 8}, 60, 14000)});
    data.previous = {day({2026, 12, 6}, 0, 12000)};
    EXPECT_EQ(data.focusNote(Span::month), "Best month yet. Last month: 3\u00A0hr 20\u00A0min.");
}

TEST(InsightsSentences, ScoreNoteComparesAveragesAndNamesTheEarliestBestDay) {
    // Tuesday 8 and Wednesday 9 both score 78 (focus 3240 s); Monday 7 scores 70.
    const InsightsData span =
        week(10, {day({2026, 12, 7}, 60, 1800), day({2026, 12, 8}, 60, 3240), day({2026, 12, 9}, 60, 3240)});
    // 70, 78 and 78 average 75.33, cut to 75. The notes below compare against this figure, so the
    // test stops here if it is off.
    ASSERT_EQ(span.averageScore(), 75);
    const struct {
        const char* name;
        // The focus of the single earlier day sets the figure to compare with: 0 s scores 60, 2700
        // s scores 60 + 15 = 75 and 7200 s scores 100.
        std::vector<Usage> previous;
        std::string note;
    } cases[] = {
        {"up", {day({2026, 12, 6}, 60, 0)}, "Up from 60. Tuesday was 78."},
        {"down", {day({2026, 12, 6}, 60, 7200)}, "Down from 100. Tuesday was 78."},
        {"same", {day({2026, 12, 6}, 60, 2700)}, "Same as before. Tuesday was 78."},
        {"no recorded day before", {day({2026, 12, 6}, 0, 7200)}, "Tuesday was 78."},
    };
    for (const auto& c : cases) {
        InsightsData data = span;
        data.previous = c.previous;
        EXPECT_EQ(data.scoreNote(berlin()), c.note) << c.name;
    }
    // Without a recorded day of its own the span gets no note, even though there is an earlier
    // score to compare with.
    InsightsData empty = week(10, {});
    empty.previous = {day({2026, 12, 6}, 60, 0)};
    EXPECT_EQ(empty.scoreNote(berlin()), "");
    // The clause brings its own leading space, so it can be appended straight after a comparison
    // sentence.
    EXPECT_EQ(scoreDayClause(day({2026, 12, 8}, 60, 3240), berlin()), " Tuesday was 78.");
}

TEST(InsightsSpans, RawValuesAndWords) {
    EXPECT_EQ(rawValue(Span::week), "Week");
    EXPECT_EQ(rawValue(Span::month), "Month");
    // The second argument carries no value; its type says which enum the text is read into.
    EXPECT_EQ(fromRawValue("Month", std::type_identity<Span>{}), Span::month);
    // Reading is case-sensitive, so the lower-case spanWord() of a span is not accepted as its raw
    // value.
    EXPECT_EQ(fromRawValue("month", std::type_identity<Span>{}), std::nullopt);
    EXPECT_EQ(spanWord(Span::month), "month");
}
