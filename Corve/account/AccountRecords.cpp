/*
 * Gives the account's values their behaviour: the user's text for each error, tagged JSON values
 * with comparison and coding, trimmed profiles, and dates to and from ISO 8601 text. An
 * AccountError works out its text once, when it is made, and what() then only hands it out.
 * JSONValue is decoded and encoded recursively through its Coder, with the kind choosing which
 * member counts. Date parsing checks the form, then the ranges, and only then computes seconds;
 * the Decoder variant turns a refusal into a decoding error.
 */
#include "Corve/account/AccountRecords.hpp"

#include "kit/foundation/Text.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace corve {

namespace {

// The message plays a different part for each kind: a fallback for server, the start of a sentence
// for notConfigured ("Sync" gives "Sync isn't set up yet."), and the full text for
// hardcoreBlockRunning. The remaining kinds ignore it.
std::string describe(AccountError::Kind kind, const std::string& code, const std::string& message) {
    using K = AccountError::Kind;
    switch (kind) {
    // The product's own text for a known code wins over the server's message, which is shown only
    // for unknown codes.
    case K::server: return AccountError::textForServerCode(code).value_or(message);
    case K::notConfigured: return message + " isn't set up yet.";
    case K::hardcoreBlockRunning: return message;
    case K::offline: return "Stillwend can't reach the internet. Check your connection and try again.";
    case K::unauthorized: return "You've been signed out. Sign in to continue.";
    case K::sessionUnavailable: return "Stillwend couldn't confirm your sign-in. Sign in again to continue.";
    case K::invalidResponse: return "Something went wrong on our side. Try again in a moment.";
    case K::cancelled: return {};
    }
    return {};
}

} // namespace

// describe() reads the members, not the parameters, which have been moved from by then. This
// relies on description_ being declared last in the class, because members are initialised in
// declaration order. Storing the text also lets what() return a pointer that lives as long as the
// error.
AccountError::AccountError(Kind kind, int status, std::string code, std::string message)
    : kind_(kind),
      status_(status),
      code_(std::move(code)),
      message_(std::move(message)),
      description_(describe(kind_, code_, message_)) {}

AccountError AccountError::server(int status, std::string code, std::string message) {
    return AccountError(Kind::server, status, std::move(code), std::move(message));
}
AccountError AccountError::notConfigured(std::string what) {
    return AccountError(Kind::notConfigured, 0, {}, std::move(what));
}
AccountError AccountError::hardcoreBlockRunning(std::string reason) {
    return AccountError(Kind::hardcoreBlockRunning, 0, {}, std::move(reason));
}

std::optional<std::string> AccountError::errorDescription() const {
    // what() can only give an empty string for a cancellation; here the caller gets nullopt and
    // can tell that there is nothing to show.
    if (kind_ == Kind::cancelled) return std::nullopt;
    return description_;
}

std::optional<std::string> AccountError::textForServerCode(std::string_view code) {
    if (code == "not_configured") return "Stillwend isn't set up for this yet.";
    if (code == "rate_limited") return "Too many tries. Wait a moment, then try again.";
    if (code == "internal_error") return "Something went wrong on our side. Try again in a moment.";
    if (code == "clerk_external_account_exists" || code == "clerk_form_identifier_exists")
        return "This email already has a Stillwend account. Sign in the way you did before.";
    return std::nullopt;
}

std::string AccountFailure::description() const {
    if (const auto* e = accountError()) return e->what();
    // The variant has two alternatives, so once accountError() is null the string is the one held.
    return std::get<std::string>(error);
}

// Every value but apple is written as "google", so a further provider needs a change here and in
// fromRawValue(), which must read back the same words.
std::string_view rawValue(SignInProvider provider) { return provider == SignInProvider::apple ? "apple" : "google"; }

// The unnamed tag parameter picks the overload by enum type, which a return type alone can't do.
// Matching is exact, so "Apple" gives none.
std::optional<SignInProvider> fromRawValue(std::string_view raw, std::type_identity<SignInProvider>) {
    if (raw == "apple") return SignInProvider::apple;
    if (raw == "google") return SignInProvider::google;
    return std::nullopt;
}

// Like the other factories, sets the kind and the one member that belongs to it; the rest keep
// their defaults. Reading a member of another kind therefore yields an empty or zero value, not an
// error.
JSONValue JSONValue::string(std::string value) {
    JSONValue v;
    v.kind_ = Kind::string;
    v.string_ = std::move(value);
    return v;
}
JSONValue JSONValue::number(double value) {
    JSONValue v;
    v.kind_ = Kind::number;
    v.number_ = value;
    return v;
}
JSONValue JSONValue::boolean(bool value) {
    JSONValue v;
    v.kind_ = Kind::boolean;
    v.bool_ = value;
    return v;
}
JSONValue JSONValue::array(Array value) {
    JSONValue v;
    v.kind_ = Kind::array;
    v.array_ = std::move(value);
    return v;
}
JSONValue JSONValue::object(Object value) {
    JSONValue v;
    v.kind_ = Kind::object;
    v.object_ = std::move(value);
    return v;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    // Values of different kinds are unequal, so the string "1" doesn't match the number 1. After
    // this test only the member named by the kind is compared; arrays and objects come back here
    // for each element.
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case JSONValue::Kind::string: return a.string_ == b.string_;
    case JSONValue::Kind::number: return a.number_ == b.number_;
    case JSONValue::Kind::boolean: return a.bool_ == b.bool_;
    case JSONValue::Kind::array: return a.array_ == b.array_;
    case JSONValue::Kind::object: return a.object_ == b.object_;
    case JSONValue::Kind::null: return true;
    }
    return false;
}

// Counts grapheme clusters, not bytes, so a letter with its accent or a joined emoji isn't split.
// With count 2, "né!" has boundaries at bytes 0, 1 and 3, and the first three bytes, "né", are
// kept. A count of 0 gives an empty string.
std::string prefixGraphemes(std::string_view utf8, std::size_t count) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts lengths in int32_t; longer texts than that are not names or goals.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) utf8 = utf8.substr(0, static_cast<std::size_t>(INT32_MAX));
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Starts as the full text, which is also the result when ICU fails or the text has fewer than
    // count characters.
    std::string result(utf8);
    if (U_SUCCESS(status) && breaks) {
        breaks->setText(text, status);
        int32_t boundary = breaks->first();
        std::size_t seen = 0;
        while (seen < count && boundary != icu::BreakIterator::DONE) {
            // DONE means the text ended before count was reached; it is not a position and must
            // not be used as a length.
            boundary = breaks->next();
            if (boundary != icu::BreakIterator::DONE) ++seen;
        }
        // The boundary is a byte offset into the UTF-8 text.
        if (boundary != icu::BreakIterator::DONE && U_SUCCESS(status))
            result = std::string(utf8.substr(0, static_cast<std::size_t>(boundary)));
    }
    utext_close(text);
    return result;
}

AccountProfile AccountProfile::sanitized() const {
    AccountProfile clean = *this;
    // Trimmed before cutting, so that white space at the start doesn't use up the 80 characters.
    if (clean.name) clean.name = prefixGraphemes(text::trimmed(*clean.name), 80);
    if (clean.goal) clean.goal = prefixGraphemes(text::trimmed(*clean.goal), 200);
    return clean;
}

AccountUser AccountUser::make(const MeResponse::User& user, const std::optional<AccountProfile>& profile) {
    AccountUser made{user.id, std::nullopt, user.email};
    std::optional<std::string> candidate = user.name;
    if (!candidate && profile) candidate = profile->name;
    if (candidate && !candidate->empty()) made.name = candidate;
    return made;
}

std::string encodeISO8601Date(Date date) {
    const double unixSeconds = date.unixTime();
    // A non-finite time can't be converted to time_t, so it gets a fixed text that still has the
    // usual form.
    if (!std::isfinite(unixSeconds)) return "0001-01-01T00:00:00.000Z";
    // floor() keeps the fraction positive before 1970 as well: -0.25 splits into -1 and 750 ms,
    // written as 1969-12-31T23:59:59.750Z.
    double whole = std::floor(unixSeconds);
    long long millis = std::llround((unixSeconds - whole) * 1000.0);
    // Rounding can reach a full second: 12.9996 gives 1000 ms, which would print four digits, so
    // it is carried over to 13.000.
    if (millis >= 1000) {
        whole += 1;
        millis -= 1000;
    }
    const auto seconds = static_cast<std::time_t>(whole);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return buffer;
}

namespace {

// Reads exactly count digits and refuses signs and spaces. out may hold a partial number after a
// failure, so use it only when the result is true.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
long long daysFromCivil(long long y, int m, int d) {
    // Counts years from March, which puts the leap day at the end. 1970-01-01 becomes year 1969,
    // with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

std::optional<Date> parseISO8601Date(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss, then an optional fraction of digits, then Z.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The shortest accepted text, with no fraction, has 20 characters. This length check also
    // makes the fixed positions up to text[19] readable.
    if (text.size() < 20 || !digits(text, 0, 4, year) || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || text[10] != 'T' || !digits(text, 11, 2, hour) ||
        text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (text[at] == '.') {
        ++at;
        double scale = 0.1;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A dot needs at least one digit after it, so "00.Z" is refused.
        if (at == start) return std::nullopt;
    }
    if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
    static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table. February passes with 29 days here and is
    // settled by the leap test below. Second 60 is accepted and simply added, so 23:59:60 becomes
    // midnight of the next day.
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    const long long days = daysFromCivil(year, month, day);
    const double unixSeconds = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second + fraction;
    return Date::fromUnix(unixSeconds);
}

Date decodeISO8601Date(const json::Decoder& decoder) {
    const auto text = decoder.get<std::string>();
    if (auto date = parseISO8601Date(text)) return *date;
    // fail() must not return, since no Date follows it.
    decoder.fail("Not an ISO 8601 date: " + text);
}

} // namespace corve

namespace corve::json {

JSONValue Coder<JSONValue>::decode(const Decoder& d) {
    const Json& j = d.json();
    if (j.is_null()) return JSONValue();
    if (j.is_boolean()) return JSONValue::boolean(j.get<bool>());
    // Integers and fractions both become double, so 1 and 1.0 compare equal once decoded.
    if (j.is_number()) return JSONValue::number(j.get<double>());
    if (j.is_string()) return JSONValue::string(j.get_ref<const std::string&>());
    if (j.is_array()) return JSONValue::array(d.elements<JSONValue>());
    JSONValue::Object members;
    d.forEachMember([&](std::string_view key, const Decoder& value) {
        members.insert_or_assign(std::string(key), value.get<JSONValue>());
    });
    return JSONValue::object(std::move(members));
}

Json Coder<JSONValue>::encode(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::string: return value.stringValue();
    // Goes through the double coder instead of straight into Json, so numbers here follow the same
    // rules as other encoded doubles.
    case JSONValue::Kind::number: return Coder<double>::encode(value.numberValue());
    case JSONValue::Kind::boolean: return value.boolValue();
    case JSONValue::Kind::array: return Coder<JSONValue::Array>::encode(value.arrayValue());
    case JSONValue::Kind::object: return Coder<JSONValue::Object>::encode(value.objectValue());
    case JSONValue::Kind::null: return nullptr;
    }
    return nullptr;
}

} // namespace corve::json
