#pragma once

#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/DayKey.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corve {

struct Rule;

// One calendar day of measured use. The caller passes every moment and calendar; the record never
// reads the clock.
struct Usage {
    // A name (bundle identifier or host) and its seconds, as the dashboard lists them.
    struct Entry {
        std::string name;
        double seconds = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    DayKey day;
    std::unordered_map<std::string, double> apps;    // seconds per bundle identifier, keyed as given
    std::unordered_map<std::string, double> domains; // seconds per host, keyed as given (case kept)
    std::unordered_map<UUID, double> baselines;      // seconds to subtract from a rule's use
    std::array<double, 24> hourly{};                 // app seconds per hour of the day
    double distracting = 0;
    double focus = 0;
    std::int64_t blocksKept = 0;
    std::int64_t blocksBroken = 0;
    bool onVacation = false;

    Usage() = default;
    explicit Usage(DayKey key) : day(key) {}

    // Adds seconds of use to the app, to the host when given, to the hour of `at` in the calendar,
    // and to the distracting time when flagged. The moment is not checked against `day`.
    void add(double seconds, const std::string& app, const std::optional<std::string>& host, bool distracting, Date at,
             const Calendar& calendar);

    // Seconds the rule's block/limit apps and whole-site hosts used this day, less its baseline,
    // never below 0.
    double used(const Rule& rule) const;
    // From now on used(rule) counts from 0.
    void resetBaseline(const Rule& rule);

    // The day's screen time: the sum of apps.
    double total() const;
    // App seconds from the start of the day up to the time of day of `before` (current hour prorated).
    double screenTime(Date before, const Calendar& calendar) const;
    // The same for a time of day already taken apart.
    double screenTime(std::int64_t hour, std::int64_t minute, std::int64_t second) const;

    // This day's most-used apps and sites (see totals and mostUsed below).
    std::vector<Entry> mostUsed(std::size_t limit, const std::unordered_set<std::string>& browsers) const;

    // Seconds per app and host over the days; each browser gives up its share of the day's site
    // time; entries under 60 s are dropped.
    static std::unordered_map<std::string, double> totals(const std::vector<Usage>& days,
                                                          const std::unordered_set<std::string>& browsers);
    // Entries by seconds, largest first, ties by name in byte order; at most `limit` of them.
    static std::vector<Entry> mostUsed(const std::unordered_map<std::string, double>& totals, std::size_t limit);

    // "day" is required; every other key may be missing or null (its default then) and all ten are
    // written. "hourly" of any length but 24 reads as 24 zeros.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("day", &Usage::day),
                          json::defaulted("apps", &Usage::apps),
                          json::defaulted("domains", &Usage::domains),
                          json::defaulted("baselines", &Usage::baselines),
                          json::defaulted<HourSlots>("hourly", &Usage::hourly),
                          json::defaulted("distracting", &Usage::distracting),
                          json::defaulted("focus", &Usage::focus),
                          json::defaulted("blocksKept", &Usage::blocksKept),
                          json::defaulted("blocksBroken", &Usage::blocksBroken),
                          json::defaulted("onVacation", &Usage::onVacation)};
    }

    friend bool operator==(const Usage&, const Usage&) = default;

private:
    // The hour slots as an array; one of another length cannot be placed and reads as zeros.
    struct HourSlots {
        static std::array<double, 24> decode(const json::Decoder& d);
        static json::Json encode(const std::array<double, 24>& hours);
    };
};

} // namespace corve

template <>
struct std::hash<corve::Usage> {
    std::size_t operator()(const corve::Usage& usage) const noexcept;
};
