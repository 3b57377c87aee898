/*
 * Works out the onboarding's figures and writes them as text. yearsBack and daysBackPerYear both
 * start from the rounded daily cut of hoursBackPerDay, and yearsBackExplanation calls the same
 * functions, so the result it states is the one yearsBack returns. The functions depend only on
 * their arguments.
 */
#include "Corve/onboarding/OnboardingFigures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corve {

namespace {

constexpr double kThird = 0.3333333333333333;
constexpr double kWakingHours = 16;
constexpr double kLifeYears = 80;

// A whole double as an integer: not a number gives 0, values beyond the range stop at its ends.
std::int64_t saturated(double whole) {
    // Must come first: not a number fails both comparisons below, and casting it would be
    // undefined.
    if (std::isnan(whole)) return 0;
    constexpr double kMax = 9223372036854775807.0; // rounds up to 2^63
    if (whole >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (whole <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(whole);
}

// To the nearest integer, halves away from zero.
std::int64_t rounded(double value) { return saturated(std::round(value)); }

double yearsLeft(double age) { return std::max(kLifeYears - age, 0.0); }

} // namespace

double hoursBackPerDay(double hoursPerDay) {
    double x = hoursPerDay * kThird;
    // Doubling turns half hours into whole numbers for round. For 4 hours, 1.33 doubles to 2.67,
    // rounds to 3 and halves to 1.5.
    x = x + x;
    const double cut = std::round(x) * 0.5;
    return cut < 0.5 ? 0.5 : cut;
}

std::int64_t yearsBack(double hoursPerDay, double age) {
    const double factor = hoursBackPerDay(hoursPerDay) / kWakingHours;
    // 4 hours at age 34: 1.5 / 16 * 46 is 4.31, so 4.
    return rounded(factor * yearsLeft(age));
}

std::int64_t daysBackPerYear(double hoursPerDay) {
    // Rounded down: 1.5 * 365 / 24 is 22.8, so 22 days.
    return saturated(std::floor(hoursBackPerDay(hoursPerDay) * 365 / 24));
}

std::string yearsBackExplanation(double hoursPerDay, double age) {
    const double cut = hoursBackPerDay(hoursPerDay);
    const std::string cutText = numberText(cut);
    return "Cut " + cutText + " of your " + numberText(hoursPerDay) + " hours a day: " + cutText +
           " \u00F7 16 waking hours \u00D7 " + std::to_string(saturated(std::trunc(yearsLeft(age)))) +
           " years = " + std::to_string(yearsBack(hoursPerDay, age)) + " years.";
}

std::string numberText(double value) {
    char buffer[64];
    if (value == std::round(value)) {
        // The bound keeps the cast inside the 64-bit range.
        if (std::fabs(value) < 9.0e18) return std::to_string(static_cast<std::int64_t>(value));
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::vector<std::pair<std::string, std::string>> hoursParts(double hours) {
    // Rounding to minutes before splitting keeps "60 min" from appearing: 0.999 hours becomes 60
    // minutes, so "1 hr".
    const std::int64_t minutes = rounded(hours * 60);
    if (minutes >= -59 && minutes <= 59) return {{std::to_string(minutes), "min"}};
    const std::int64_t h = minutes / 60;
    const std::int64_t m = minutes % 60;
    if (m == 0) return {{std::to_string(h), "hr"}};
    return {{std::to_string(h), "hr"}, {std::to_string(m), "min"}};
}

std::string durationTextHours(double hours) {
    std::string text;
    for (const auto& [value, unit] : hoursParts(hours)) {
        if (!text.empty()) text += ' ';
        text += value + "\u00A0" + unit; // no line parts a number from its unit
    }
    return text;
}

std::vector<std::int64_t> rollValues(std::int64_t target, std::int64_t steps) {
    if (target <= 0) return {0};
    // Small targets take fewer steps, so no value repeats: 10 gives 0 to 10, while 46 with 24
    // steps gives 25 values starting 0, 2, 4.
    const std::int64_t n = std::min(std::max<std::int64_t>(steps, 1), target);
    std::vector<std::int64_t> values;
    values.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int64_t j = 0; j <= n; ++j)
        values.push_back(rounded(static_cast<double>(j) * static_cast<double>(target) / static_cast<double>(n)));
    return values;
}

} // namespace corve
