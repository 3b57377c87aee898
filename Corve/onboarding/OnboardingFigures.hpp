#pragma once
// The onboarding's arithmetic: the daily cut, days back a year, years back before 80, how the
// figures are written, and the values a rolling number passes through. Halves round away from
// zero; a third is a multiplication by 0.3333333333333333.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corve {

// A third of the hours, to the nearest half hour, at least 0.5.
double hoursBackPerDay(double hoursPerDay);
std::int64_t yearsBack(double hoursPerDay, double age);
std::int64_t daysBackPerYear(double hoursPerDay);
// "Cut 1.5 of your 4 hours a day: 1.5 ÷ 16 waking hours × 46 years = 4 years."
std::string yearsBackExplanation(double hoursPerDay, double age);
// A whole value as an integer ("2"), any other with one decimal ("1.5").
std::string numberText(double value);
// (value, unit) parts: ("15", "min"); ("1", "hr"), ("15", "min").
std::vector<std::pair<std::string, std::string>> hoursParts(double hours);
// "1 hr 30 min".
std::string durationTextHours(double hours);
// 0 … target in at most `steps` steps.
std::vector<std::int64_t> rollValues(std::int64_t target, std::int64_t steps = 24);

} // namespace corve
