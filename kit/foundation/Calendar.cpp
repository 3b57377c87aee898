/*
 * Turns instants into local calendar fields and back, and formats dates, for one zone and locale.
 * Questions about an instant add the zone's offset, split the result into a day number and time
 * within the day, and do the arithmetic on those; wall-clock results go back through one routine
 * that settles skipped and repeated times. ICU supplies offsets and texts, while the Gregorian day
 * arithmetic is done here. Offsets are cached per calendar and in one process-wide slot,
 * formatters per thread, and weekday names once per locale. A mutex-guarded state holds the user's
 * calendar and an optional pinned one that takes precedence.
 */
#include "kit/foundation/Calendar.hpp"

#include <unicode/basictz.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

namespace corve {

namespace {

// Holds for the local clock too, since a day with a clock change still has 24 wall-clock hours
// once the offset has been added.
constexpr double msPerDay = 86400000.0;
// Instants beyond about three million years from now are outside the calendar's range.
constexpr double maxAbsSeconds = 1e14;

// Guards the casts to integers further on, which would be undefined for infinite or huge values.
bool inRange(Date t) {
    return std::isfinite(t.secondsSinceReferenceDate) && std::fabs(t.secondsSinceReferenceDate) <= maxAbsSeconds;
}
// Date counts from its own reference date, ICU from 1970, and the constant shifts between the two.
double toMillis(Date t) { return (t.secondsSinceReferenceDate + Date::unixEpochOffset) * 1000.0; }
Date fromMillis(double ms) { return Date{ms / 1000.0 - Date::unixEpochOffset}; }

// C++ division rounds toward zero, which is wrong for dates before an epoch: -1 / 12 is 0, but
// month -1 lies in the previous year, so this gives -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
// The result has the sign of b: floorMod(-1, 12) is 11.
std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// Proleptic Gregorian day numbers, day 0 = 1970-01-01.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0, 31,
    // 61 and so on.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the distance from 1 March of year 0 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year, month, day;
};
// The inverse of daysFromCivil, by the same March-based years and 400-year eras.
Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that the last day of a leap year is not counted
    // into the next one.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp + (mp < 10 ? 3 : -9);
    // Moves January and February back into the ordinary calendar year.
    return {yoe + era * 400 + (m <= 2), m, d};
}

// 1970-01-01 was a Thursday (5).
std::int64_t weekdayOfDay(std::int64_t dayNumber) { return floorMod(dayNumber + 4, 7) + 1; }

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string normalizedLocaleId(std::string_view id) {
    // Cuts the encoding and modifier: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8" becomes "C",
    // which then falls back to US English.
    std::string out(id.substr(0, id.find_first_of(".@")));
    if (out.empty() || out == "C" || out == "POSIX") return "en_US";
    return out;
}

// ---- per-thread caches of ICU formatters (expensive to create, not safe to share) ----

struct FormatterCache {
    // Entries stay until the thread ends, one for each combination of key parts that was asked
    // for.
    std::unordered_map<std::string, std::unique_ptr<icu::DateFormat>> dateFormats;
    std::unordered_map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>> relativeFormats;
    std::unordered_map<std::string, std::unique_ptr<icu::GregorianCalendar>> calendars;
};
FormatterCache& formatterCache() {
    thread_local FormatterCache cache;
    return cache;
}

// The cache keeps ownership. The pointer is for the calling thread, and the calendar still holds
// whatever time its last user left, so set the time before use.
icu::GregorianCalendar* cachedCalendar(const std::string& zoneId, const std::string& localeId) {
    auto& slot = formatterCache().calendars[zoneId + '|' + localeId];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        auto cal = std::make_unique<icu::GregorianCalendar>(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)), icu::Locale(localeId.c_str()), status);
        // The slot stays empty on failure, so the next call tries again.
        if (U_FAILURE(status)) return nullptr;
        slot = std::move(cal);
    }
    return slot.get();
}

// key: "medium" for the medium date style, otherwise a skeleton.
icu::DateFormat* cachedDateFormat(const std::string& zoneId, const std::string& localeId, std::string_view key) {
    // Zone, locale and key are joined with "|". The format carries its own zone, so the zone has
    // to be part of the key.
    auto& slot = formatterCache().dateFormats[zoneId + '|' + localeId + '|' + std::string(key)];
    if (!slot) {
        const icu::Locale locale(localeId.c_str());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateFormat> format;
        if (key == "medium") {
            format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
        } else {
            format.reset(icu::DateFormat::createInstanceForSkeleton(
                icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size()))), locale,
                status));
        }
        if (!format || U_FAILURE(status)) return nullptr;
        // Always Gregorian, whatever calendar the locale prefers.
        auto* cal = new icu::GregorianCalendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)),
                                               locale, status);
        // The format has not taken over the calendar yet, so it must be deleted by hand here.
        if (U_FAILURE(status)) {
            delete cal;
            return nullptr;
        }
        // From here the format owns the calendar.
        format->adoptCalendar(cal);
        slot = std::move(format);
    }
    return slot.get();
}

icu::RelativeDateTimeFormatter* cachedRelativeFormat(const std::string& localeId) {
    auto& slot = formatterCache().relativeFormats[localeId];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // The null leaves the choice of number format to ICU.
        auto format = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale(localeId.c_str()), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) return nullptr;
        slot = std::move(format);
    }
    return slot.get();
}

// ---- weekday symbols: immutable, shared by all threads ----

struct WeekdaySymbols {
    std::vector<std::string> veryShort, shortForm, wide;
};

// Filled on first use under the lock. Entries are neither changed nor removed later, so the
// returned reference stays valid after the lock is released.
const WeekdaySymbols& weekdaySymbolsFor(const std::string& localeId) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const WeekdaySymbols>> table;
    const std::lock_guard lock(mutex);
    auto& slot = table[localeId];
    if (!slot) {
        auto symbols = std::make_unique<WeekdaySymbols>();
        UErrorCode status = U_ZERO_ERROR;
        const icu::DateFormatSymbols dfs(icu::Locale(localeId.c_str()), status);
        const auto take = [&](icu::DateFormatSymbols::DtWidthType width, std::vector<std::string>& out) {
            int32_t count = 0;
            // If ICU fails, the lists still get seven entries, all empty, so callers can index by
            // weekday number minus one.
            const icu::UnicodeString* names =
                U_SUCCESS(status) ? dfs.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width) : nullptr;
            // ICU's array is indexed by weekday number; slot 0 is unused.
            for (int32_t i = 1; i <= 7; ++i) out.push_back(names && i < count ? utf8(names[i]) : std::string());
        };
        take(icu::DateFormatSymbols::NARROW, symbols->veryShort);
        take(icu::DateFormatSymbols::ABBREVIATED, symbols->shortForm);
        take(icu::DateFormatSymbols::WIDE, symbols->wide);
        slot = std::move(symbols);
    }
    return *slot;
}

int localeFirstWeekday(const std::string& localeId) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::GregorianCalendar cal(icu::Locale(localeId.c_str()), status);
    // Falls back to 1, Sunday.
    return U_SUCCESS(status) ? static_cast<int>(cal.getFirstDayOfWeek(status)) : 1;
}

// ---- the user's zone and locale ----

std::string zoneFromPath(const std::string& path) {
    // Keeps what follows the nine characters of the marker: "/usr/share/zoneinfo/Europe/Berlin"
    // gives "Europe/Berlin".
    const auto at = path.find("zoneinfo/");
    return at == std::string::npos ? std::string() : path.substr(at + 9);
}

// Tries the TZ variable, the link behind /etc/localtime, the text in /etc/timezone, and finally
// UTC.
std::string hostZoneId() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string id(tz[0] == ':' ? tz + 1 : tz);
        // An absolute path without the marker becomes empty here, and the search goes on with the
        // next source.
        if (!id.empty() && id[0] == '/') id = zoneFromPath(id);
        if (!id.empty()) return id;
    }
    std::array<char, 512> buffer{};
    // readlink adds no terminating zero, so the string below is built from the returned length. It
    // fails if the path is a plain file, and the text file is tried next.
    const ssize_t n = ::readlink("/etc/localtime", buffer.data(), buffer.size() - 1);
    if (n > 0) {
        const std::string id = zoneFromPath(std::string(buffer.data(), static_cast<std::size_t>(n)));
        if (!id.empty()) return id;
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (std::getline(file, line) && !line.empty()) return line;
    return "UTC";
}

std::string hostLocaleId() {
    // The usual POSIX precedence. Empty variables count as unset, and an encoding suffix is cut
    // later by the calendar's constructor.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "en_US";
}

// The mutex guards both calendars. Pinned wins while set, and cached survives underneath it.
struct CurrentState {
    std::mutex mutex;
    std::optional<Calendar> cached;
    std::optional<Calendar> pinned;
};
// Created on first use, so it is ready even for calls made during static initialization.
CurrentState& currentState() {
    static CurrentState state;
    return state;
}

} // namespace

namespace {

// The span a zone last found, shared by every copy of every calendar: Calendar::current() hands out
// a fresh copy each time, whose first transition lookup would otherwise build ICU's transition rules
// again. A zone's transitions follow from its identifier alone.
struct SharedSpan {
    std::mutex mutex;
    std::string zoneId;
    // From above until makes an empty span, so the first lookup misses.
    double from = 1, until = 0;
    int32_t offset = 0;
};

SharedSpan& sharedSpan() {
    static SharedSpan span;
    return span;
}

std::string zoneIdOf(const icu::TimeZone& tz) {
    icu::UnicodeString id;
    std::string out;
    tz.getID(id).toUTF8String(out);
    return out;
}

} // namespace

// The ICU zone plus the span of instants [from, until) over which its offset was last seen constant,
// so that most lookups of one step cost a comparison.
struct Calendar::Zone {
    std::unique_ptr<icu::TimeZone> tz;
    // Null for a zone that cannot list its transitions. Spans are then not cached, and transitions
    // are found by bisection.
    const icu::BasicTimeZone* basic = nullptr;
    std::string id;
    // Const lookups write these without a lock, so one calendar object must not be used by two
    // threads at once; current() gives each caller a copy.
    mutable double spanFrom = 1, spanUntil = 0;
    mutable int32_t spanOffset = 0;

    explicit Zone(std::unique_ptr<icu::TimeZone> zone)
        : tz(std::move(zone)), basic(dynamic_cast<const icu::BasicTimeZone*>(tz.get())), id(zoneIdOf(*tz)) {}
    // basic has to point into the new clone, not the other zone. The span starts empty and is
    // refilled from the shared one where that fits.
    Zone(const Zone& other)
        : tz(other.tz->clone()), basic(dynamic_cast<const icu::BasicTimeZone*>(tz.get())), id(other.id) {}

    // Offset in milliseconds at an instant in milliseconds since 1970.
    int32_t offsetAt(double ms) const {
        if (ms >= spanFrom && ms < spanUntil) return spanOffset;
        if (basic) {
            SharedSpan& shared = sharedSpan();
            const std::lock_guard lock(shared.mutex);
            // Taking over the shared span makes later lookups on this copy skip the lock as well.
            if (shared.zoneId == id && ms >= shared.from && ms < shared.until) {
                spanFrom = shared.from;
                spanUntil = shared.until;
                spanOffset = shared.offset;
                return spanOffset;
            }
        }
        int32_t raw = 0, dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        tz->getOffset(ms, false, raw, dst, status);
        // A failure is answered as UTC and is not cached.
        if (U_FAILURE(status)) return 0;
        const int32_t offset = raw + dst;
        if (basic) {
            icu::TimeZoneTransition before, after;
            // The previous transition includes ms itself and the next one excludes it, because an
            // offset applies from its transition onward. With no transition on a side, the span is
            // open to infinity.
            spanFrom = basic->getPreviousTransition(ms, true, before) ? before.getTime()
                                                                      : -std::numeric_limits<double>::infinity();
            spanUntil =
                basic->getNextTransition(ms, false, after) ? after.getTime() : std::numeric_limits<double>::infinity();
            spanOffset = offset;
            SharedSpan& shared = sharedSpan();
            const std::lock_guard lock(shared.mutex);
            // One slot for the whole process: a lookup in another zone overwrites it, which costs
            // speed but not correctness, as readers compare the id.
            shared.zoneId = id;
            shared.from = spanFrom;
            shared.until = spanUntil;
            shared.offset = spanOffset;
        }
        return offset;
    }

    // The first instant at or after uLow whose offset is `target`, knowing it lies in (uLow, uHigh].
    double transitionBetween(double uLow, double uHigh, int32_t target) const {
        if (basic) {
            icu::TimeZoneTransition next;
            // A transition beyond uHigh is not the one wanted; the search below then narrows the
            // range.
            if (basic->getNextTransition(uLow, false, next) && next.getTime() <= uHigh) return next.getTime();
        }
        // Halves the range down to one millisecond. uHigh keeps the target offset and uLow lacks
        // it, so uHigh ends on the first instant that has it.
        while (uHigh - uLow > 1) {
            const double mid = std::floor((uLow + uHigh) / 2);
            (offsetAt(mid) == target ? uHigh : uLow) = mid;
        }
        return uHigh;
    }

    // The instant of a wall-clock time (milliseconds since 1970 on the local clock). A skipped time
    // gives the moment the clocks jumped (the next time that exists); a repeated time its first occurrence.
    std::optional<double> instantOfLocal(double local) const {
        // The wall time is read as if it were UTC. A day to either side is more than any zone's
        // offset, so the probes lie before and after the true instant.
        const int32_t early = offsetAt(local - msPerDay);
        const int32_t late = offsetAt(local + msPerDay);
        const double uEarly = local - early, uLate = local - late;
        const bool earlyValid = offsetAt(uEarly) == early;
        if (early == late) {
            if (earlyValid) return uEarly;
        } else {
            const bool lateValid = offsetAt(uLate) == late;
            // Berlin, 2026-10-25 02:30 occurs twice: at 00:30 UTC with +2 h and at 01:30 UTC with
            // +1 h. The smaller one is the first occurrence.
            if (earlyValid && lateValid) return std::min(uEarly, uLate);
            if (earlyValid) return uEarly;
            if (lateValid) return uLate;
            // Berlin, 2026-03-29 02:30 does not exist. The candidates are 00:30 and 01:30 UTC, and
            // the jump between them at 01:00 UTC, 03:00 local, is returned.
            if (late > early) return transitionBetween(uLate, uEarly, late);
        }
        // Two changes within a day of each other: settle on the offset in effect at the guess.
        const int32_t guess = offsetAt(uEarly);
        const double u = local - guess;
        if (offsetAt(u) == guess) return u;
        // No offset agrees with its own result, so the callers report that there is no such date.
        return std::nullopt;
    }
};

// ---- construction ----

Calendar::Calendar(std::string_view timeZoneId, std::string_view localeId) : localeId_(normalizedLocaleId(localeId)) {
    // ICU returns a zone even for an unknown name, namely its "unknown" zone with offset zero, so
    // the pointer is not null.
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneId.data(), static_cast<int32_t>(timeZoneId.size())))));
    icu::UnicodeString id;
    // Read before the zone is moved away on the next line.
    zoneId_ = utf8(tz->getID(id));
    zone_ = std::make_unique<Zone>(std::move(tz));
    firstWeekday_ = localeFirstWeekday(localeId_);
}

// Gives the copy its own ICU zone and span, so that copies can be used on different threads.
Calendar::Calendar(const Calendar& other)
    : zoneId_(other.zoneId_),
      localeId_(other.localeId_),
      firstWeekday_(other.firstWeekday_),
      zone_(std::make_unique<Zone>(*other.zone_)) {}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this != &other) {
        // The zone comes first because cloning can fail; the other members are then still those of
        // the old calendar.
        zone_ = std::make_unique<Zone>(*other.zone_);
        zoneId_ = other.zoneId_;
        localeId_ = other.localeId_;
        firstWeekday_ = other.firstWeekday_;
    }
    return *this;
}

// Defaulted here, where Zone is a complete type that can be destroyed. A moved-from calendar has
// no zone left and may just be assigned to or destroyed.
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

// The host's settings are read on the first call and then kept, so a change of zone shows up after
// refreshCurrent(). The copy is made under the lock.
Calendar Calendar::current() {
    auto& state = currentState();
    const std::lock_guard lock(state.mutex);
    if (state.pinned) return *state.pinned;
    if (!state.cached) state.cached.emplace(hostZoneId(), hostLocaleId());
    return *state.cached;
}

void Calendar::refreshCurrent() {
    auto& state = currentState();
    const std::lock_guard lock(state.mutex);
    // Leaves a pinned calendar in place.
    state.cached.reset();
}

void Calendar::pinCurrent(std::string_view timeZoneId, std::string_view localeId) {
    // Built before taking the lock, so that other threads do not wait for ICU.
    Calendar pinned(timeZoneId, localeId);
    auto& state = currentState();
    const std::lock_guard lock(state.mutex);
    state.pinned = std::move(pinned);
}

void Calendar::unpinCurrent() {
    auto& state = currentState();
    const std::lock_guard lock(state.mutex);
    state.pinned.reset();
}

// ---- fields and day arithmetic ----

namespace {
struct Local {
    std::int64_t dayNumber; // days since 1970-01-01 on the local clock
    double msInDay;         // 0 ≤ msInDay < 86,400,000
};
Local splitLocal(double localMs) {
    // Floor, not truncation: one millisecond before 1970 is day -1 with 86,399,999 ms, not day 0
    // with -1.
    const double day = std::floor(localMs / msPerDay);
    return {static_cast<std::int64_t>(day), localMs - day * msPerDay};
}
} // namespace

std::optional<DateComponents> Calendar::components(Date t) const {
    if (!inRange(t)) return std::nullopt;
    const double ms = toMillis(t);
    // Adding the offset gives milliseconds on the local clock, from which day and time can be
    // split as if there were no zone.
    const Local local = splitLocal(ms + zone_->offsetAt(ms));
    const Civil civil = civilFromDays(local.dayNumber);
    // Fractions are dropped. 39,723.9 s into the day gives 11:02:03.
    const auto seconds = static_cast<std::int64_t>(std::floor(local.msInDay / 1000.0));
    return DateComponents{civil.year,     civil.month,       civil.day,   weekdayOfDay(local.dayNumber),
                          seconds / 3600, seconds / 60 % 60, seconds % 60};
}

std::int64_t Calendar::weekday(Date t) const {
    // Zero is outside the weekday range of 1 to 7 and so marks an instant out of range.
    if (!inRange(t)) return 0;
    const double ms = toMillis(t);
    return weekdayOfDay(splitLocal(ms + zone_->offsetAt(ms)).dayNumber);
}

std::int64_t Calendar::secondsFromGMT(Date t) const {
    // Zero is also the offset of UTC, so callers cannot tell the two apart.
    if (!inRange(t)) return 0;
    return zone_->offsetAt(toMillis(t)) / 1000;
}

namespace {
// The way back from wall clock to instant shared by the methods below. The range is checked again
// because their arithmetic may have left it.
std::optional<Date> dateOfLocal(const Calendar::Zone& zone, double localMs) {
    const auto ms = zone.instantOfLocal(localMs);
    if (!ms) return std::nullopt;
    const Date d = fromMillis(*ms);
    if (!inRange(d)) return std::nullopt;
    return d;
}
} // namespace

std::optional<Date> Calendar::date(std::int64_t year, std::int64_t month, std::int64_t day) const {
    // Far beyond any real date; also keeps the arithmetic below from overflowing.
    constexpr std::int64_t limit = 100'000'000;
    if (year < -limit || year > limit || month < -limit || month > limit || day < -limit * 400 || day > limit * 400)
        return std::nullopt;
    // Months outside 1 to 12 carry into the year: month 0 of 2026 is December 2025, month 14 is
    // February 2027.
    const std::int64_t y = year + floorDiv(month - 1, 12);
    const std::int64_t m = floorMod(month - 1, 12) + 1;
    // Days are added to the first of the month, so day 0 is the last day of the month before.
    const std::int64_t dayNumber = daysFromCivil(y, m, 1) + (day - 1);
    return dateOfLocal(*zone_, static_cast<double>(dayNumber) * msPerDay);
}

std::optional<Date> Calendar::startOfDay(Date t) const {
    if (!inRange(t)) return std::nullopt;
    const double ms = toMillis(t);
    const Local local = splitLocal(ms + zone_->offsetAt(ms));
    // If midnight is skipped, the result is the first instant that exists on that day.
    return dateOfLocal(*zone_, static_cast<double>(local.dayNumber) * msPerDay);
}

std::optional<Date> Calendar::addingDays(std::int64_t n, Date t) const {
    // The bound on n keeps the sum of day numbers below from overflowing.
    if (!inRange(t) || n < -100'000'000'000 || n > 100'000'000'000) return std::nullopt;
    const double ms = toMillis(t);
    const Local local = splitLocal(ms + zone_->offsetAt(ms));
    // Keeps the wall-clock time, not the elapsed time: one day after noon before the spring change
    // is 23 hours later.
    return dateOfLocal(*zone_, static_cast<double>(local.dayNumber + n) * msPerDay + local.msInDay);
}

std::optional<Date> Calendar::settingTime(std::int64_t hour, std::int64_t minute, std::int64_t second, Date day) const {
    // Unlike months and days in date(), times do not carry over; hour 24 and second 60 are
    // refused.
    if (!inRange(day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const double ms = toMillis(day);
    const Local local = splitLocal(ms + zone_->offsetAt(ms));
    // Replaces the whole time within the day, fractions of a second included.
    const double wall = static_cast<double>(local.dayNumber) * msPerDay +
                        static_cast<double>((hour * 3600 + minute * 60 + second) * 1000);
    return dateOfLocal(*zone_, wall);
}

Date Calendar::endOfDay(Date t) const {
    // Returns its input when there is no answer, so a result equal to t is not a valid end of day.
    if (!inRange(t)) return t;
    const double ms = toMillis(t);
    const Local local = splitLocal(ms + zone_->offsetAt(ms));
    // The start of the next calendar day itself, not "start of day + 24 wall hours": where the
    // clocks skip midnight the day starts at 01:00, and the next one still begins at its own start.
    return dateOfLocal(*zone_, static_cast<double>(local.dayNumber + 1) * msPerDay).value_or(t);
}

std::optional<Date> Calendar::startOfWeek(Date t) const {
    if (!inRange(t)) return std::nullopt;
    const double ms = toMillis(t);
    const Local local = splitLocal(ms + zone_->offsetAt(ms));
    // Days since Monday: Monday is 2 and gives 0, Sunday is 1 and gives 6. The locale's first
    // weekday plays no part.
    const std::int64_t sinceMonday = (weekdayOfDay(local.dayNumber) + 5) % 7;
    return dateOfLocal(*zone_, static_cast<double>(local.dayNumber - sinceMonday) * msPerDay);
}

bool Calendar::isSameDay(Date a, Date b) const {
    // False even when both arguments are the same out-of-range instant.
    if (!inRange(a) || !inRange(b)) return false;
    const double ma = toMillis(a), mb = toMillis(b);
    // The offset is looked up for each instant, since the clocks may change between them.
    return splitLocal(ma + zone_->offsetAt(ma)).dayNumber == splitLocal(mb + zone_->offsetAt(mb)).dayNumber;
}

// ---- texts ----

std::vector<std::string> Calendar::veryShortWeekdaySymbols() const { return weekdaySymbolsFor(localeId_).veryShort; }
std::vector<std::string> Calendar::shortWeekdaySymbols() const { return weekdaySymbolsFor(localeId_).shortForm; }
std::vector<std::string> Calendar::weekdaySymbols() const { return weekdaySymbolsFor(localeId_).wide; }

namespace {
std::string formatWith(icu::DateFormat* format, Date t) {
    // A formatter that could not be created gives an empty text, which relativePhrase uses as its
    // sign to fall back.
    if (!format || !std::isfinite(t.secondsSinceReferenceDate)) return {};
    icu::UnicodeString out;
    format->format(toMillis(t), out);
    return utf8(out);
}
} // namespace

std::string Calendar::mediumDateString(Date t) const {
    return formatWith(cachedDateFormat(zoneId_, localeId_, "medium"), t);
}

std::string Calendar::formatted(Date t, std::string_view skeleton) const {
    // "medium" is the cache's own key for the date style and cannot double as a skeleton.
    if (skeleton.empty() || skeleton == "medium") return {};
    return formatWith(cachedDateFormat(zoneId_, localeId_, skeleton), t);
}

std::string Calendar::relativePhrase(Date target, Date now) const {
    if (!inRange(target) || !inRange(now)) return mediumDateString(target).empty() ? "later" : mediumDateString(target);
    icu::GregorianCalendar* cal = cachedCalendar(zoneId_, localeId_);
    icu::RelativeDateTimeFormatter* format = cachedRelativeFormat(localeId_);
    if (cal && format) {
        // Ordered from largest to smallest, because the loop stops at the first unit with a whole
        // difference.
        static constexpr std::pair<UCalendarDateFields, URelativeDateTimeUnit> units[] = {
            {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
            {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
            {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
            {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
        };
        UErrorCode status = U_ZERO_ERROR;
        // Needed on each call: the calendar is cached, and the last call left it moved.
        cal->setTime(toMillis(now), status);
        const double targetMs = toMillis(target);
        int32_t amount = 0;
        URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
        for (const auto& [field, relUnit] : units) {
            // fieldDifference moves the calendar on by the whole units it counted.
            amount = cal->fieldDifference(targetMs, field, status);
            unit = relUnit;
            // 90 minutes ahead gives no year, month, week or day but one hour, so the phrase is
            // about one hour and the rest is dropped. Past targets give negative amounts. Equal
            // instants run through to zero seconds.
            if (U_FAILURE(status) || amount != 0) break;
        }
        if (U_SUCCESS(status)) {
            icu::UnicodeString out;
            format->format(static_cast<double>(amount), unit, out, status);
            if (U_SUCCESS(status) && !out.isEmpty()) return utf8(out);
        }
    }
    // Reached when ICU failed at some step: the plain date, or "later" if even that is empty.
    const std::string fallback = mediumDateString(target);
    return fallback.empty() ? "later" : fallback;
}

} // namespace corve
