/*
 * Turns the live usage record and the stored history into the figures and sentences for one week
 * or month. `make` does all the reading: it copies the span's days, an equally long stretch before
 * it, the usual daily time and the first recorded days into one value. The totals, averages and
 * notes are then worked out from that value alone, so they agree with each other even if the model
 * moves on. The overloads without a calendar pass on `Calendar::current()`.
 */
#include "Corve/dashboard/InsightsData.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/shell/MacModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corve {

namespace {

constexpr std::int64_t kWeekDays = 7;
// Used when the calendar can't name the month's last day.
constexpr std::int64_t kMonthFallbackDays = 30;
constexpr std::size_t kFirstDays = 7;
constexpr double kSessionSeconds = 5400; // one 90-minute session

// Days without any time are placeholders from `usageOf`, and counting them would drag the averages
// and the usual toward zero.
bool recorded(const Usage& day) { return day.total() > 0; }

// The usage of a day: the live record for the day being recorded, else the history's, else empty.
Usage usageOf(const DayKey& key, const Usage& live, const History& history) {
    // Tested first, so a history entry for the same day can't hide the live record.
    if (live.day == key) return live;
    if (const Usage* stored = history.day(key)) return *stored;
    return Usage(key);
}

// The mean of the scores by whole division; none for no days.
std::optional<std::int64_t> meanScore(const std::vector<const Usage*>& days) {
    if (days.empty()) return std::nullopt;
    // Scores 70 and 75 sum to 145 and give 72, as the division drops the remainder.
    std::int64_t sum = 0;
    for (const Usage* day : days) sum += CorveScore::score(*day);
    return sum / static_cast<std::int64_t>(days.size());
}

std::string weekdayName(const DayKey& key, const Calendar& calendar) {
    return calendar.formatted(key.date(calendar), "EEEE");
}

// Whole 90-minute sessions in the seconds; never converts an unbounded or non-finite value unchecked.
std::int64_t wholeSessions(double seconds) {
    // 13000 seconds are 2.4 sessions and give 2.
    const double sessions = std::floor(seconds / kSessionSeconds);
    // Negated so that NaN, for which every ordering comparison is false, also ends up as 0.
    if (!(sessions >= 0)) return 0;
    // The cap lies just under the largest 64-bit value; converting a larger double, infinity
    // included, would be undefined.
    return sessions >= 9.0e18 ? static_cast<std::int64_t>(9.0e18) : static_cast<std::int64_t>(sessions);
}

} // namespace

std::string_view rawValue(InsightsData::Span span) { return span == InsightsData::Span::week ? "Week" : "Month"; }

// The `type_identity` argument carries no data: it picks the overload, which a return type alone
// can't do.
std::optional<InsightsData::Span> fromRawValue(std::string_view raw, std::type_identity<InsightsData::Span>) {
    if (raw == "Week") return InsightsData::Span::week;
    if (raw == "Month") return InsightsData::Span::month;
    return std::nullopt;
}

std::string_view spanWord(InsightsData::Span span) { return span == InsightsData::Span::week ? "week" : "month"; }

std::string plainText(const std::vector<SentenceRun>& runs) {
    std::string text;
    for (const SentenceRun& run : runs) text += run.text;
    return text;
}

InsightsData::InsightsData(const MacModel& model, Span span)
    : InsightsData(make(model.now(), model.usage(), model.history(), span, Calendar::current())) {}

InsightsData InsightsData::make(Date now, const Usage& usage, const History& history, Span span,
                                const Calendar& calendar) {
    // The span's first date and length.
    Date first = now;
    std::int64_t count = kWeekDays;
    if (span == Span::week) {
        first = History::weekStart(now, calendar);
    } else {
        // Without calendar parts the span starts at `now` and runs this many days.
        count = kMonthFallbackDays;
        // In December the second lookup asks for month 13, so it relies on `calendar.date`
        // carrying over into January.
        if (const auto parts = calendar.components(now)) {
            if (const auto start = calendar.date(parts->year, parts->month, 1)) first = *start;
            // Day 0 of the next month is this month's last day.
            if (const auto last = calendar.date(parts->year, parts->month + 1, 0))
                if (const auto lastParts = calendar.components(*last); lastParts && lastParts->day > 0)
                    count = lastParts->day;
        }
    }
    const DayKey start(first, calendar);

    InsightsData data;
    data.days.reserve(static_cast<std::size_t>(count));
    data.previous.reserve(static_cast<std::size_t>(count));
    // Runs oldest first and covers the whole span, days still to come included, which is why later
    // methods compare with `today`.
    for (std::int64_t i = 0; i < count; ++i) data.days.push_back(usageOf(start.adding(i, calendar), usage, history));
    // Runs backward from the day before the span. It matches the span in length, not the calendar
    // month: for a 31-day March after a 28-day February it reaches back to January 29.
    for (std::int64_t k = 1; k <= count; ++k)
        data.previous.push_back(usageOf(start.adding(-k, calendar), usage, history));

    // The usual: the last 14 recorded days of the history before the span, 3 at least.
    std::vector<double> before;
    // Only days before the span count, so the span is never measured against itself.
    for (const Usage& day : history.days())
        if (day.day < start && recorded(day)) before.push_back(day.total());
    // Erasing from the front keeps the newest days, provided the history runs oldest first: of 20
    // days the first 6 go.
    if (before.size() > History::usualWindow)
        before.erase(before.begin(), before.end() - static_cast<std::ptrdiff_t>(History::usualWindow));
    // With too few days `usual` stays empty, and `givenBack`, `headline` and `givenBackNote` each
    // handle that case.
    if (before.size() >= History::usualMinimumDays) {
        double sum = 0;
        for (double seconds : before) sum += seconds;
        data.usual = sum / static_cast<double>(before.size());
    }

    // Taken from the live record, not from `now`, so "today" is the day being recorded.
    data.today = usage.day;
    for (const Usage& day : history.days()) {
        if (data.first.size() == kFirstDays) break;
        if (recorded(day)) data.first.push_back(day);
    }
    return data;
}

std::vector<Usage> InsightsData::recordedDays() const {
    std::vector<Usage> out;
    for (const Usage& day : days)
        if (day.day <= today && recorded(day)) out.push_back(day);
    return out;
}

// Each day is held at zero before adding, so a heavy day doesn't cancel a light one: with a usual
// of 7200, days of 3600 and 10800 seconds give 3600, not 0. Today counts with its time so far, so
// its share can shrink as the day goes on.
double InsightsData::givenBack() const {
    if (!usual) return 0;
    double sum = 0;
    for (const Usage& day : days)
        if (day.day <= today && recorded(day)) sum += std::max(*usual - day.total(), 0.0);
    return sum;
}

// Unlike the averages, this takes focus from every day of the span, with no `recorded` test.
double InsightsData::focusTotal() const {
    double sum = 0;
    for (const Usage& day : days) sum += day.focus;
    return sum;
}

double InsightsData::previousFocusTotal() const {
    double sum = 0;
    for (const Usage& day : previous) sum += day.focus;
    return sum;
}

// The pointers refer into `days` and last only for this call.
std::optional<std::int64_t> InsightsData::averageScore() const {
    std::vector<const Usage*> list;
    for (const Usage& day : days)
        if (day.day <= today && recorded(day)) list.push_back(&day);
    return meanScore(list);
}

std::optional<std::int64_t> InsightsData::previousAverageScore() const {
    std::vector<const Usage*> list;
    for (const Usage& day : previous)
        if (recorded(day)) list.push_back(&day);
    return meanScore(list);
}

std::string InsightsData::rangeText() const { return rangeText(Calendar::current()); }

std::string InsightsData::rangeText(const Calendar& calendar) const {
    if (days.empty()) return "";
    return calendar.formatted(days.front().day.date(calendar), "d") + " to " +
           calendar.formatted(days.back().day.date(calendar), "MMMMd");
}

std::vector<SentenceRun> InsightsData::headline(Span span, const std::optional<std::string>& goal) const {
    return headline(span, goal, Calendar::current());
}

std::vector<SentenceRun> InsightsData::headline(Span span, const std::optional<std::string>& goal,
                                                const Calendar& calendar) const {
    const std::vector<SentenceRun> learning{
        {"Stillwend is still learning your usual. This fills in with a sentence about your " +
             std::string(spanWord(span)) + ".",
         false}};
    // Today is left out: an unfinished day would look light merely because it is not over.
    std::vector<const Usage*> past;
    for (const Usage& day : days)
        if (day.day < today && recorded(day)) past.push_back(&day);
    if (!usual || past.empty()) return learning;

    // Ties go to the earliest day: only a strictly smaller time replaces.
    const Usage* lightest = past.front();
    for (const Usage* day : past)
        if (day->total() < lightest->total()) lightest = day;
    // Past this point the difference below is positive, so the sentence can't announce zero or
    // negative time.
    if (!(lightest->total() < *usual)) return learning;

    const std::string weekday = weekdayName(lightest->day, calendar);
    std::vector<SentenceRun> runs{{weekday + " was your lightest day, ", false},
                                  {durationText(*usual - lightest->total()), true},
                                  {" under your usual.", false}};
    // If no day has focus, this stays on the first day, which may also be the lightest; hence the
    // `focus > 0` test below.
    const Usage* longest = past.front();
    for (const Usage* day : past)
        if (day->focus > longest->focus) longest = day;
    if (longest->day == lightest->day && longest->focus > 0) {
        runs.push_back({" It was also your longest day of focus.", false});
        if (goal) runs.push_back({" " + weekday + "s might be your best day for " + goalPhrase(goal) + ".", false});
    }
    return runs;
}

// The parameter hides the `goalPhrase` function, so callers pass the finished wording, not the raw
// goal.
std::string InsightsData::givenBackNote(const std::string& goalPhrase) const {
    if (!usual) return "Stillwend learns your usual over your first 3 days.";
    const std::int64_t sessions = wholeSessions(givenBack());
    if (sessions < 1) return "Every minute back counts.";
    // 12000 seconds given back make 2 "sessions"; 5400 make 1 "session".
    return "Room for " + std::to_string(sessions) + " more " + minutesText(90) + " session" +
           (sessions == 1 ? "" : "s") + " on " + goalPhrase + ".";
}

std::string InsightsData::focusNote(Span span) const {
    const double before = previousFocusTotal();
    const std::string last = "Last " + std::string(spanWord(span)) + ": " + durationText(before) + ".";
    // With no earlier focus there is nothing to beat, so the praise is withheld.
    if (before > 0 && before < focusTotal()) return "Best " + std::string(spanWord(span)) + " yet. " + last;
    return last;
}

std::string InsightsData::scoreNote() const { return scoreNote(Calendar::current()); }

std::string InsightsData::scoreNote(const Calendar& calendar) const {
    const Usage* best = nullptr;
    std::int64_t bestScore = 0;
    for (const Usage& day : days) {
        if (!(day.day <= today && recorded(day))) continue;
        const std::int64_t score = CorveScore::score(day);
        // The null test lets the first recorded day in whatever its score; after that only a
        // higher score replaces it, so ties keep the earliest day.
        if (!best || score > bestScore) {
            best = &day;
            bestScore = score;
        }
    }
    const std::string clause = best ? scoreDayClause(*best, calendar) : "";
    const auto avg = averageScore();
    const auto prev = previousAverageScore();
    // Averages of 72 now and 68 before, with a best Tuesday of 80, read "Up from 68. Tuesday was
    // 80."
    if (avg && prev) {
        if (*prev < *avg) return "Up from " + std::to_string(*prev) + "." + clause;
        if (*prev > *avg) return "Down from " + std::to_string(*prev) + "." + clause;
        return "Same as before." + clause;
    }
    // Standing alone, the clause loses its leading space. The empty case is returned first because
    // `substr(1)` throws on an empty string.
    return clause.empty() ? clause : clause.substr(1);
}

std::string scoreDayClause(const Usage& day) { return scoreDayClause(day, Calendar::current()); }

// The leading space lets the clause follow another sentence directly; `scoreNote` relies on it
// being exactly one character.
std::string scoreDayClause(const Usage& day, const Calendar& calendar) {
    return " " + weekdayName(day.day, calendar) + " was " + std::to_string(CorveScore::score(day)) + ".";
}

} // namespace corve
