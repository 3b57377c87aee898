#include "kit/engine/History.hpp"

#include "kit/foundation/Json.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corve {

bool Streak::counts(const Usage& day) {
    if (day.blocksBroken != 0) return false;
    return day.focus >= minimumFocus || day.blocksKept > 0;
}

std::int64_t CorveScore::score(const Usage& day) {
    const double f = day.focus / focusTarget;
    const double d = day.distracting / distractionCeiling;
    const double k = static_cast<double>(day.blocksKept);
    const double b = static_cast<double>(day.blocksBroken);
    const double focusPart = f > 1 ? 40 : 40 * f;
    const double distractionPart = d > 1 ? 0 : 30 * (1 - d);
    const double blocksPart = k + b == 0 ? 30 : 30 * k / (k + b);
    // std::round takes halves away from zero; a non-finite sum (from a damaged record) reads as 0.
    return json::saturatingCast<std::int64_t>(std::round(focusPart + distractionPart + blocksPart));
}

History::History(const std::vector<Usage>& days) : History(days, Calendar::current()) {}

History::History(const std::vector<Usage>& days, const Calendar& calendar) {
    for (const Usage& u : days) record(u, calendar);
}

void History::reindex() {
    steps_.reset();
    byDay_.resize(days_.size());
    std::iota(byDay_.begin(), byDay_.end(), std::size_t{0});
    std::stable_sort(byDay_.begin(), byDay_.end(),
                     [&](std::size_t a, std::size_t b) { return days_[a].day < days_[b].day; });
}

void History::record(const Usage& usage, const Calendar& calendar) {
    std::erase_if(days_, [&](const Usage& u) { return u.day == usage.day; });
    days_.push_back(usage);
    std::stable_sort(days_.begin(), days_.end(), [](const Usage& a, const Usage& b) { return a.day < b.day; });
    const DayKey cutoff = usage.day.adding(-retainedDays, calendar);
    // A key the calendar cannot move back (an absurd day from an edited file) must not wipe the
    // history: trim only below a cut-off that really lies before the recorded day.
    if (cutoff < usage.day) {
        const auto keep = std::find_if(days_.begin(), days_.end(), [&](const Usage& u) { return cutoff < u.day; });
        days_.erase(days_.begin(), keep);
    }
    reindex();
}

std::optional<std::size_t> History::find(const DayKey& key) const {
    const auto it = std::lower_bound(byDay_.begin(), byDay_.end(), key,
                                     [&](std::size_t pos, const DayKey& k) { return days_[pos].day < k; });
    if (it == byDay_.end() || days_[*it].day != key) return std::nullopt;
    return *it;
}

const Usage* History::day(const DayKey& key) const {
    const auto pos = find(key);
    return pos ? &days_[*pos] : nullptr;
}

const History::DaySteps& History::steps(const Calendar& calendar) const {
    if (!steps_ || steps_->zoneId != calendar.timeZoneId()) {
        auto fresh = std::make_shared<DaySteps>();
        fresh->zoneId = calendar.timeZoneId();
        fresh->before.reserve(days_.size());
        fresh->after.reserve(days_.size());
        for (const Usage& u : days_) {
            fresh->before.push_back(u.day.adding(-1, calendar));
            fresh->after.push_back(u.day.adding(1, calendar));
        }
        steps_ = std::move(fresh);
    }
    return *steps_;
}

template <class Fn>
void History::forEachBefore(const DayKey& key, Fn&& fn) const {
    auto it = std::lower_bound(byDay_.begin(), byDay_.end(), key,
                               [&](std::size_t pos, const DayKey& k) { return days_[pos].day < k; });
    while (it != byDay_.begin()) {
        --it;
        if (!fn(days_[*it])) return;
    }
}

std::optional<double> History::usualScreenTime(Date before, const Calendar& calendar) const {
    const auto c = calendar.components(before);
    if (!c) return std::nullopt;
    std::size_t count = 0;
    double sum = 0;
    forEachBefore(DayKey(c->year, c->month, c->day), [&](const Usage& u) {
        if (u.total() > 0) {
            sum += u.screenTime(c->hour, c->minute, c->second);
            ++count;
        }
        return count < usualWindow;
    });
    if (count < usualMinimumDays) return std::nullopt;
    return sum / static_cast<double>(count);
}

std::optional<double> History::givenBack(const Usage& today, Date at, const Calendar& calendar) const {
    const auto usual = usualScreenTime(at, calendar);
    if (!usual) return std::nullopt;
    return *usual - today.screenTime(at, calendar);
}

std::int64_t History::daysUntilUsual(const DayKey& today) const {
    std::size_t count = 0;
    forEachBefore(today, [&](const Usage& u) {
        if (u.total() > 0) ++count;
        return count < usualMinimumDays;
    });
    return static_cast<std::int64_t>(usualMinimumDays - count);
}

std::int64_t History::currentStreak(const Usage& today, const Calendar& calendar) const {
    std::int64_t count = Streak::counts(today) ? 1 : 0;
    DayKey current = today.day;
    DayKey previous = current.adding(-1, calendar);
    const DaySteps* held = nullptr;
    for (;;) {
        // A key the calendar cannot step back from ends the walk rather than looping on it.
        if (!(previous < current)) break;
        const auto pos = find(previous);
        if (!pos) break;
        const Usage& record = days_[*pos];
        if (Streak::counts(record)) {
            if (!record.onVacation) ++count;
        } else if (!record.onVacation) {
            break;
        }
        if (!held) held = &steps(calendar);
        current = previous;
        previous = held->before[*pos];
    }
    return count;
}

namespace {

// Walks records in the given order and reports the run after each one that was not a stepped-over
// vacation day. `at(i)` gives the i-th record, `dayAfter(i)` the calendar day after it.
template <class At, class DayAfter, class Emit>
void walkRuns(std::size_t n, At&& at, DayAfter&& dayAfter, Emit&& emit) {
    std::int64_t length = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Usage& u = at(i);
        const bool counts = Streak::counts(u);
        if (i > 0 && u.day == dayAfter(i - 1)) {
            if (u.onVacation) continue;
            length = counts ? length + 1 : 0;
        } else {
            length = counts ? 1 : 0;
        }
        if (length >= 1) emit(StreakRun{length, u.day});
    }
}

} // namespace

std::vector<StreakRun> History::streakRuns(const std::vector<Usage>& days, const Calendar& calendar) {
    std::vector<StreakRun> runs;
    walkRuns(
        days.size(), [&](std::size_t i) -> const Usage& { return days[i]; },
        [&](std::size_t i) { return days[i].day.adding(1, calendar); },
        [&](const StreakRun& run) { runs.push_back(run); });
    return runs;
}

std::vector<StreakRun> History::streakRuns(const Usage& last, const Calendar& calendar) const {
    std::vector<StreakRun> runs;
    const DaySteps& held = steps(calendar);
    walkRuns(
        days_.size() + 1, [&](std::size_t i) -> const Usage& { return i < days_.size() ? days_[i] : last; },
        [&](std::size_t i) { return held.after[i]; }, // never asked for `last`
        [&](const StreakRun& run) { runs.push_back(run); });
    return runs;
}

std::int64_t History::bestStreak(const Usage& today, const Calendar& calendar) const {
    std::int64_t best = 0;
    const DaySteps& held = steps(calendar);
    walkRuns(
        days_.size() + 1, [&](std::size_t i) -> const Usage& { return i < days_.size() ? days_[i] : today; },
        [&](std::size_t i) { return held.after[i]; }, // never asked for `today`
        [&](const StreakRun& run) { best = std::max(best, run.length); });
    return best;
}

Date History::weekStart(Date of, const Calendar& calendar) {
    if (const auto start = calendar.startOfWeek(of)) return *start;
    return calendar.startOfDay(of).value_or(of);
}

std::vector<Usage> History::week(Date containing, const Usage& today, const Calendar& calendar) const {
    const DayKey first(weekStart(containing, calendar), calendar);
    std::vector<Usage> out;
    out.reserve(7);
    for (std::int64_t i = 0; i < 7; ++i) {
        const DayKey key = first.adding(i, calendar);
        if (key == today.day) {
            out.push_back(today);
        } else if (const Usage* held = day(key)) {
            out.push_back(*held);
        } else {
            out.emplace_back(key);
        }
    }
    return out;
}

double History::focus(Date inWeekOf, const Usage& today, const Calendar& calendar) const {
    const DayKey first(weekStart(inWeekOf, calendar), calendar);
    double sum = 0;
    for (std::int64_t i = 0; i < 7; ++i) {
        const DayKey key = first.adding(i, calendar);
        if (key == today.day) {
            sum += today.focus;
        } else if (const Usage* held = day(key)) {
            sum += held->focus;
        }
    }
    return sum;
}

double History::totalFocus(const Usage& today) const {
    double sum = today.focus;
    for (const Usage& u : days_) sum += u.focus;
    return sum;
}

} // namespace corve

std::size_t std::hash<corve::History>::operator()(const corve::History& history) const noexcept {
    std::size_t seed = history.days().size();
    for (const auto& u : history.days())
        seed ^= std::hash<corve::Usage>{}(u) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    return seed;
}
