#pragma once

// Calendars, instants, ids, URLs and small states shared by the kit's tests.

#include "kit/engine/Engine.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

namespace corve::kittest {

inline const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin", "en_US");
    return calendar;
}

inline const Calendar& newYork() {
    static const Calendar calendar("America/New_York", "en_US");
    return calendar;
}

// Clocks change at midnight: 2026-09-06 starts at 01:00, 2026-04-04 runs 23:00-24:00 twice.
inline const Calendar& santiago() {
    static const Calendar calendar("America/Santiago", "en_US");
    return calendar;
}

// The engine on Berlin time.
inline const Engine& engine() {
    static const Engine instance(berlin());
    return instance;
}

// A wall-clock time of the calendar.
inline Date local(const Calendar& cal, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return cal.settingTime(h, mi, s, cal.date(y, mo, d).value()).value();
}

// An instant given in UTC, computed without the code under test.
inline Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return Date::fromUnix(static_cast<double>(timegm(&tm)));
}

// 00000000-0000-0000-0000-0000000000nn.
inline UUID ruleId(int n) {
    UUID id;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return id;
}

inline AppState stateWith(std::vector<Rule> rules) {
    AppState s;
    s.rules = std::move(rules);
    return s;
}

// A URL the test spells correctly; a failed parse fails the test.
inline URL url(std::string_view text) {
    auto parsed = URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : URL::fileURL("/unparsable");
}

} // namespace corve::kittest
