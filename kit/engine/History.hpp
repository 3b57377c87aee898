#pragma once

#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/DayKey.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace corve {

// Whether a day counts towards a streak of good days.
struct Streak {
    Streak() = delete;
    static constexpr double minimumFocus = 1500; // seconds

    // Nothing broken, and either minimumFocus of focus or a kept block.
    static bool counts(const Usage& day);
};

// A day's score from 0 to 100: focus (40), little distraction (30), blocks kept (30).
struct CorveScore {
    CorveScore() = delete;
    static constexpr double focusTarget = 7200;        // seconds
    static constexpr double distractionCeiling = 7200; // seconds

    static std::int64_t score(const Usage& day);
};

// The length of the streak running on a day.
struct StreakRun {
    std::int64_t length = 0;
    DayKey day;
    friend bool operator==(const StreakRun&, const StreakRun&) = default;
};

// The finished days of usage, one per calendar day, for the last retainedDays days. Today's record is
// not held while the day runs: operations that need it take it as an argument.
//
// Days are kept in day order, with a sorted index beside them so that per-second look-ups search
// instead of walking the list. A decoded file is kept exactly as read (the index still orders it);
// the first record() sorts, merges and trims it.
//
// The calendar day before and after each held day is worked out once per time zone and kept until
// the history changes, so the streak walks cost look-ups rather than calendar arithmetic. Like a
// Calendar, one value must therefore not be used from two threads at once (copies are independent).
class History {
public:
    static constexpr std::int64_t retainedDays = 120;
    static constexpr std::size_t usualWindow = 14;
    static constexpr std::size_t usualMinimumDays = 3;

    History() = default;
    // Records each day in order with the user's current calendar.
    explicit History(const std::vector<Usage>& days);
    History(const std::vector<Usage>& days, const Calendar& calendar);

    const std::vector<Usage>& days() const { return days_; }

    // Stores the day, replacing a record of the same day, keeps the list in day order and drops
    // the days on or before the day moved back by retainedDays.
    void record(const Usage& usage, const Calendar& calendar);

    // The record of a day, or null. The pointer lives until the next change of the history.
    const Usage* day(const DayKey& key) const;

    // Mean app time up to the time of day of `before` over the usable days before its day (the
    // most recent usualWindow days with any app time); none while fewer than usualMinimumDays exist.
    std::optional<double> usualScreenTime(Date before, const Calendar& calendar) const;
    // The usual screen time less today's, up to the same moment; none without a usual.
    std::optional<double> givenBack(const Usage& today, Date at, const Calendar& calendar) const;
    // How many more usable days are needed before a usual exists (0…usualMinimumDays).
    std::int64_t daysUntilUsual(const DayKey& today) const;

    // Good days back from today; vacation days are stepped over, a missing day ends the walk.
    std::int64_t currentStreak(const Usage& today, const Calendar& calendar) const;
    // The longest run over the history followed by today.
    std::int64_t bestStreak(const Usage& today, const Calendar& calendar) const;
    // The run on each counting day of days (ascending), in day order.
    static std::vector<StreakRun> streakRuns(const std::vector<Usage>& days, const Calendar& calendar);
    // The same over the history's days followed by `last` (today's record).
    std::vector<StreakRun> streakRuns(const Usage& last, const Calendar& calendar) const;

    // The seven records of the Monday-first week containing the moment; today's live record for
    // today, an empty record for a day the history lacks.
    std::vector<Usage> week(Date containing, const Usage& today, const Calendar& calendar) const;
    // The start of the Monday-first week containing the moment, whatever the calendar's first weekday.
    static Date weekStart(Date of, const Calendar& calendar);
    // Focus seconds of that week, today's live record included.
    double focus(Date inWeekOf, const Usage& today, const Calendar& calendar) const;
    // Today's focus plus that of every held day.
    double totalFocus(const Usage& today) const;

    // {"days": [Usage…]}; "days" is required; the array is kept as read.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("days", &History::days_),
                          json::afterDecoding<History>([](History& history) { history.reindex(); })};
    }

    friend bool operator==(const History& a, const History& b) { return a.days_ == b.days_; }

private:
    // Day arithmetic depends on the zone alone; positions follow days_.
    struct DaySteps {
        std::string zoneId;
        std::vector<DayKey> before, after;
    };

    void reindex();
    // Position in days_ of the first record of the day, in list order.
    std::optional<std::size_t> find(const DayKey& key) const;
    const DaySteps& steps(const Calendar& calendar) const;
    // Positions into days_ of the records before `key`, most recent first, visited until fn says stop.
    template <class Fn>
    void forEachBefore(const DayKey& key, Fn&& fn) const;

    std::vector<Usage> days_;
    std::vector<std::size_t> byDay_; // positions of days_, ordered by day, then by position
    mutable std::shared_ptr<const DaySteps> steps_;
};

} // namespace corve

template <>
struct std::hash<corve::History> {
    std::size_t operator()(const corve::History& history) const noexcept;
};
