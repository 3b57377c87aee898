#pragma once

#include "kit/foundation/Date.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// Calendar fields of an instant. weekday: 1 = Sunday … 7 = Saturday.
struct DateComponents {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t weekday = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// The Gregorian calendar in one time zone and locale, backed by ICU's time-zone rules and locale
// data. A value: copies are independent (each holds its own clone of the ICU zone). One value must
// not be used from two threads at once; give each thread its own copy.
//
// Day arithmetic follows wall-clock days, never fixed 86,400-second steps. Turning a wall-clock time
// into an instant: a time skipped by a daylight-saving change moves forward to the next time that
// exists (02:30 on a 02:00→03:00 night gives 03:00); a time that occurs twice takes its first
// occurrence. Operations that can fail (an instant that is not finite or beyond the zone's range,
// absurd field values) return nothing.
class Calendar {
public:
    // An IANA zone id ("Europe/Berlin") and an ICU/POSIX locale id ("en_US", "de_DE.UTF-8").
    // An unknown zone id gives UTC with the id "Etc/Unknown".
    explicit Calendar(std::string_view timeZoneId, std::string_view localeId = "en_US");
    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    // The user's calendar: the zone of TZ or /etc/localtime, the locale of LC_ALL / LC_TIME / LANG.
    // Read once and kept; refreshCurrent() re-reads them after the system reports a change.
    static Calendar current();
    static void refreshCurrent();
    // For tests: current() answers this zone and locale until unpinCurrent().
    static void pinCurrent(std::string_view timeZoneId, std::string_view localeId);
    static void unpinCurrent();

    const std::string& timeZoneId() const { return zoneId_; }
    const std::string& localeId() const { return localeId_; }
    // First day of the week of the locale (1 = Sunday … 7 = Saturday); settable.
    int firstWeekday() const { return firstWeekday_; }
    void setFirstWeekday(int weekday) { firstWeekday_ = weekday; }

    // The fields of an instant in this zone; nothing when the instant is outside the calendar's range.
    std::optional<DateComponents> components(Date t) const;
    // 1 = Sunday … 7 = Saturday; 0 when the instant is outside the calendar's range.
    std::int64_t weekday(Date t) const;
    // Seconds east of UTC in effect at an instant (0 outside the range).
    std::int64_t secondsFromGMT(Date t) const;

    // The first moment of a day given by year, month and day; out-of-range fields roll over
    // (month 13 is January of the next year, day 0 the last day of the previous month).
    std::optional<Date> date(std::int64_t year, std::int64_t month, std::int64_t day) const;
    // The first moment of the day of t (01:00 where the clocks skip midnight).
    std::optional<Date> startOfDay(Date t) const;
    // t moved by n calendar days, keeping its wall-clock time where it exists that day.
    std::optional<Date> addingDays(std::int64_t n, Date t) const;
    // The instant at hour:minute:second on the day of t. Fields out of range (hour 0-23,
    // minute and second 0-59) give nothing.
    std::optional<Date> settingTime(std::int64_t hour, std::int64_t minute, std::int64_t second, Date day) const;
    // The start of the day after t's day (23 or 25 hours after its start on daylight-saving days);
    // t itself when that day cannot be computed.
    Date endOfDay(Date t) const;
    // The start of the Monday-first week that contains t, whatever firstWeekday() says.
    std::optional<Date> startOfWeek(Date t) const;
    bool isSameDay(Date a, Date b) const;

    // The locale's weekday names, seven of them, Sunday first: "S", "Sun", "Sunday" in English.
    std::vector<std::string> veryShortWeekdaySymbols() const;
    std::vector<std::string> shortWeekdaySymbols() const;
    std::vector<std::string> weekdaySymbols() const;
    // The locale's medium date style without time: "Dec 14, 2026" in US English.
    std::string mediumDateString(Date t) const;
    // The locale's form of a date-field skeleton ("EEEE", "MMMMd", "yMMMd"), in this zone.
    std::string formatted(Date t, std::string_view skeleton) const;
    // The relative phrase of target seen from now, in the largest whole unit (years, months, weeks,
    // days, hours, minutes, seconds) and with named forms where the locale has them: "tomorrow",
    // "in 3 days", "in 5 hours", "now". Never empty.
    std::string relativePhrase(Date target, Date now) const;

    friend bool operator==(const Calendar& a, const Calendar& b) {
        return a.zoneId_ == b.zoneId_ && a.localeId_ == b.localeId_ && a.firstWeekday_ == b.firstWeekday_;
    }

    struct Zone; // implementation: the ICU zone and a cache of its last offset span

private:
    std::string zoneId_;
    std::string localeId_;
    int firstWeekday_ = 1;
    std::unique_ptr<Zone> zone_;
};

} // namespace corve
