#pragma once
// The figures of one insights span (the current week or calendar month): its days, the same number
// of days before it, the usual daily app time measured before it, the day being recorded and the
// user's first recorded days; the figures derived from them and the four sentences the screen
// prints. Built anew on every render, nothing cached.

#include "kit/engine/History.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/DayKey.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corve {

class MacModel;

// One run of a composed sentence: plain, or the bold duration of the headline.
struct SentenceRun {
    std::string text;
    bool bold = false;
    friend bool operator==(const SentenceRun&, const SentenceRun&) = default;
};

struct InsightsData {
    enum class Span { week, month };
    static constexpr std::array<Span, 2> allSpans{Span::week, Span::month};

    std::vector<Usage> days;     // the span's days in order, days after today empty
    std::vector<Usage> previous; // as many days before the span, nearest first
    std::optional<double> usual; // mean app time of the last 14 recorded days before the span (3 at least)
    DayKey today;                // the day the model records
    std::vector<Usage> first;    // the earliest recorded days of the history, at most 7

    InsightsData() = default;
    // From the model's now, usage and history, in the user's current calendar.
    InsightsData(const MacModel& model, Span span);
    // The same from plain values.
    static InsightsData make(Date now, const Usage& usage, const History& history, Span span, const Calendar& calendar);

    // The days up to today with app time, in span order.
    std::vector<Usage> recordedDays() const;
    // Over the recorded days: the usual less the day's app time where that is positive; 0 without a usual.
    double givenBack() const;
    double focusTotal() const;
    double previousFocusTotal() const;
    // Mean daily score by whole division; none without days to average.
    std::optional<std::int64_t> averageScore() const;
    std::optional<std::int64_t> previousAverageScore() const;
    // "6 to October 12" in the user's current calendar and locale; "" without days.
    std::string rangeText() const;
    std::string rangeText(const Calendar& calendar) const;

    // The headline; the duration under the usual is the bold run.
    std::vector<SentenceRun> headline(Span span, const std::optional<std::string>& goal) const;
    std::vector<SentenceRun> headline(Span span, const std::optional<std::string>& goal,
                                      const Calendar& calendar) const;
    std::string givenBackNote(const std::string& goalPhrase) const;
    std::string focusNote(Span span) const;
    std::string scoreNote() const;
    std::string scoreNote(const Calendar& calendar) const;
};

// " Tuesday was 78." — the day's wide weekday name and score, after one space.
std::string scoreDayClause(const Usage& day);
std::string scoreDayClause(const Usage& day, const Calendar& calendar);

// "Week", "Month": the picker's labels.
std::string_view rawValue(InsightsData::Span span);
std::optional<InsightsData::Span> fromRawValue(std::string_view raw, std::type_identity<InsightsData::Span>);
// "week", "month": the word inside sentences.
std::string_view spanWord(InsightsData::Span span);

// The plain text of composed runs.
std::string plainText(const std::vector<SentenceRun>& runs);

} // namespace corve

template <>
struct std::hash<corve::InsightsData::Span> {
    std::size_t operator()(corve::InsightsData::Span span) const noexcept { return static_cast<std::size_t>(span); }
};
